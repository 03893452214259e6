// SPDX-License-Identifier: MIT
#pragma once
// The test double of the window-system services. It answers every message box at once
// and records it (text, caption, icon), records the busy pointer, and otherwise does
// the real thing: pending messages and timers run on the platform's event loop (Qt's, or
// the Win32 message queue), and modal display runs the dialog's own nested loop when a
// QApplication exists.
//
//   tansaku::ui::RecordingServices fake;
//   tansaku::ui::ScopedServices scope(fake);
//   ... run the code under test ...
//   EXPECT_EQ(fake.boxes.at(0).caption, "メール送信");

#include <optional>
#include <vector>

#include "base/window/window_services.h"

namespace tansaku::ui {

class RecordingServices final : public WindowServices {
  public:
    // display: what hasDisplay() answers (and so which send window form is made);
    // by default whether a QApplication with a screen is running.
    RecordingServices();
    explicit RecordingServices(bool display);

    void messageBox(const MessageBoxCall& box) override;
    void setBusyPointer(bool busy) override;
    bool busyPointer() const override;
    void processPendingMessages() override;
    void showModal(NativeWindow dialog) override;
    std::unique_ptr<Timer> createTimer() override;
    bool hasDisplay() const override;
    // Records the prompt and answers with `passwordAnswer` (no answer: cancelled).
    bool askPassword(const PasswordPrompt& prompt, std::u16string& password) override;

    // Every message box, in the order asked for.
    std::vector<MessageBoxCall> boxes;
    // Whether the busy pointer was showing when each box was asked for (it must not be:
    // messageBox restores it first, so callers see false here unless they misbehave).
    std::vector<bool> busyBeforeBox;
    // Every setBusyPointer argument, in order.
    std::vector<bool> pointerChanges;
    int pendingPasses = 0;  // processPendingMessages calls
    int modalShows = 0;     // showModal calls
    // Every password prompt, in order, and what the "user" types into each.
    std::vector<PasswordPrompt> passwordPrompts;
    std::optional<std::u16string> passwordAnswer;

    // Runs while a box is "up", after it has been recorded: a test can act as the user
    // would meanwhile (close a window, let time pass).
    std::function<void(const MessageBoxCall&)> onMessageBox;

  private:
    bool display_;
    bool busy_ = false;
};

}  // namespace tansaku::ui
