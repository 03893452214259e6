// SPDX-License-Identifier: MIT
#pragma once
// The component's nested waits: keep handling events (socket notices, timers, the close
// box) until `keepWaiting` says the wait is over. Blocks while nothing happens.
//
//   WaitForEvents   blocks until at least one event or window message has been handled
//                   (event_wait_qt.cpp: Qt's event loop; event_wait_win32.cpp: the
//                   thread's window messages)
//   EndNestedWait   after the wait: hands back to the host what the wait had to hold
//                   (on Windows a quit request seen meanwhile, so the host's loop still
//                   ends)

namespace hikyaku {

void WaitForEvents();
void EndNestedWait();

template <typename Predicate>
void WaitWhile(Predicate keepWaiting) {
    while (keepWaiting()) WaitForEvents();
    EndNestedWait();
}

}  // namespace hikyaku
