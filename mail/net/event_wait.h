#pragma once
// The component's nested waits: keep handling events (socket notices, timers, the close
// box) until `keepWaiting` says the wait is over. Blocks while nothing happens.

#include <QCoreApplication>
#include <QEventLoop>

namespace hikyaku {

template <typename Predicate>
void WaitWhile(Predicate keepWaiting) {
    while (keepWaiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace hikyaku
