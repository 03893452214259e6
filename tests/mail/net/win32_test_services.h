#pragma once
// The window services for the Windows socket tests, until the Win32 services come to this
// build: message boxes are recorded, pending messages are the thread's window messages.

#include <vector>

#include "app/ui/window_services.h"

namespace testsupport {

struct Win32TestServices : tansaku::ui::WindowServices {
    std::vector<tansaku::ui::MessageBoxCall> boxes;
    std::vector<bool> busyBeforeBox;
    bool busy = false;
    int pendingPasses = 0;

    void messageBox(const tansaku::ui::MessageBoxCall& box) override;
    void setBusyPointer(bool value) override { busy = value; }
    bool busyPointer() const override { return busy; }
    void processPendingMessages() override;
    void showModal(QDialog&) override {}
    std::unique_ptr<tansaku::ui::Timer> createTimer() override { return nullptr; }
    bool hasDisplay() const override { return false; }
};

// The instance tansaku::ui::services() answers with in these tests.
Win32TestServices& testServices();

}  // namespace testsupport
