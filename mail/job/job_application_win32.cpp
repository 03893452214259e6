// SPDX-License-Identifier: MIT
#include "mail/job/job_application.h"

namespace hikyaku {

// The Win32 send window and the socket layer's sink windows register what they need
// themselves; the host's thread and its message queue are all a job needs.
struct JobApplication::State {};

JobApplication::JobApplication() = default;

JobApplication::~JobApplication() = default;

}  // namespace hikyaku
