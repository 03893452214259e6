// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QEventLoop>

#include "mail/net/event_wait.h"

namespace hikyaku {

void WaitForEvents() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

// Qt keeps a quit request for the outer loop by itself.
void EndNestedWait() {}

}  // namespace hikyaku
