/*
 * Backs the code under test with one shared recorder, reached through services(), whose boxes and
 * counters accumulate across tests in a process.
 */
#include "tests/mail/net/win32_test_services.h"

#include <windows.h>

namespace testsupport {

void Win32TestServices::messageBox(const tansaku::ui::MessageBoxCall& box) {
    // Pushed together with the box, so busyBeforeBox[i] belongs to boxes[i].
    busyBeforeBox.push_back(busy);
    boxes.push_back(box);
}

void Win32TestServices::processPendingMessages() {
    ++pendingPasses;
    MSG msg;
    // PeekMessageW never waits, so the loop ends once the queue is empty.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

Win32TestServices& testServices() {
    static Win32TestServices services;
    return services;
}

}  // namespace testsupport

namespace tansaku::ui {

WindowServices& services() { return testsupport::testServices(); }

bool WindowServices::askPassword(const PasswordPrompt&, std::u16string&) { return false; }

}  // namespace tansaku::ui
