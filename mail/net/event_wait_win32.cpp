// SPDX-License-Identifier: MIT
// A nested wait on Windows: the thread's window messages, the socket notices among them.

#include <windows.h>

#include "mail/net/event_wait.h"

namespace hikyaku {

namespace {

// A WM_QUIT taken from the queue inside a wait, held until the wait ends: posted again at
// once it would come straight back (it outranks timer messages) and the wait would spin.
thread_local bool quitHeld = false;
thread_local int quitCode = 0;

}  // namespace

void WaitForEvents() {
    // Sleeps until a message is there (MWMO_INPUTAVAILABLE: also one that was already
    // waiting), then handles everything waiting.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitHeld = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void EndNestedWait() {
    if (!quitHeld) return;
    quitHeld = false;
    PostQuitMessage(quitCode);
}

}  // namespace hikyaku
