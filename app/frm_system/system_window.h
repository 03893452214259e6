// SPDX-License-Identifier: MIT
#pragma once
// SystemWindow, Tansaku's main window, as logic: its load (caption, place, mail fields, the
// information panel, the drive list, the status text), the send of the PC information
// report (with the secure-mail options of the settings on every send), the settings button, the
// menu, the mail boxes' focus and the closing that ends the program. It talks to the window only
// through SystemWindowView.
//
//   SystemWindow window([](SystemWindowEvents& e) { return std::make_unique<SystemWindowQt>(e); });
//   window.Show();   // loads, then shows the window without waiting

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/frm_system/mail_component.h"
#include "app/frm_system/system_window_view.h"
#include "probes/cls_system.h"
#include "probes/drives/drive_list.h"
#include "settings/dialogs.h"
#include "settings/secret_store.h"

namespace tansaku {

class SystemWindow final : public SystemWindowEvents, public MailFieldsTarget {
  public:
    using ViewFactory = std::function<std::unique_ptr<SystemWindowView>(SystemWindowEvents&)>;
    using ComponentFactory = std::function<std::unique_ptr<MailComponent>(std::u16string& error)>;

    // The information panel as read on another thread while the window was being made:
    // the system that answered, and the label texts in the order its load gave them.
    struct LoadedPanel {
        std::unique_ptr<probes::clsSystem> system;
        std::vector<std::pair<panel::Label, std::u16string>> texts;
    };

    // What the window reads and calls; each has the real machine's as its default.
    struct Parts {
        std::function<std::unique_ptr<probes::clsSystem>()> makeSystem;
        // The panel read ahead; by default the load asks makeSystem's system itself.
        std::function<LoadedPanel()> loadPanel;
        std::function<std::vector<DriveInfo>()> readDrives;
        ComponentFactory makeComponent;  // called on the first send
        // The desktop's secret store, made at the first send that logs in.
        std::function<std::unique_ptr<SecretStore>()> makeSecretStore;
        std::function<void()> endProgram;  // after the window has unloaded
    };

    explicit SystemWindow(const ViewFactory& makeView);
    SystemWindow(const ViewFactory& makeView, Parts parts);
    ~SystemWindow() override;

    // Load, then show modeless.
    void Show();
    // The drive list into txtDrive.
    void Drives();

    SystemWindowView& view() { return *view_; }

    void onButton(int index) override;
    void onMenuItem(int index) override;
    void onMailFieldFocus(MailField field) override;
    void onUnload() override;
    void setMailFields(const MailSettingsRecord& settings) override;

  private:
    void load();
    void send();
    // The help call and the memory figure, for the settings dialog and the about box.
    DialogsHost dialogsHost();

    Parts parts_;
    std::unique_ptr<SystemWindowView> view_;
    std::unique_ptr<probes::clsSystem> system_;
    std::unique_ptr<MailComponent> mail_;
    std::unique_ptr<SecretStore> secrets_;
    bool unloaded_ = false;
};

// The send status texts.
inline constexpr char16_t StatusLoaded[] = u"PCの情報を表示しました。";
inline constexpr char16_t StatusSent[] = u"PC情報のメール送信を完了しました。";
inline constexpr char16_t StatusNotSent[] = u"PC情報のメール送信に失敗しました。";

}  // namespace tansaku
