// SPDX-License-Identifier: MIT
#include "mail/job/bas_send_email.h"

#include "base/window/window_services.h"
#include "mail/job/send_job.h"
#include "mail/net/bas_wsock.h"

namespace hikyaku {

// Opens the modal window only once the component's folder has been entered; otherwise the job ends
// without a window, its outcome still the 1 set by Begin.
void RunSendJob() {
    SendJob& job = TheSendJob();
    const std::u16string failure = EnterComponentFolder();
    if (failure.empty()) {
        job.ShowWindow();
        return;
    }
    tansaku::ui::services().setBusyPointer(false);
    if (PopupsOn(job.Request.PopupMessageFlag)) ShowApplicationError(failure);
}

}  // namespace hikyaku
