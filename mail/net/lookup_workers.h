// SPDX-License-Identifier: MIT
#pragma once
// The threads that run name lookups, so that the job's thread keeps handling its events
// (the watchdog, the close box) while a name server is slow. None of them may outlive the
// call that started it: the host may unload the library as soon as SendEmail has returned
// (dlclose, CoFreeUnusedLibraries), and a thread still inside the library's code would then
// run code that is gone. So every worker is joined when the job ends, on both platforms.
// Internal to the socket layer; the job reaches it through WaitForNameLookups (bas_wsock.h).

#include <functional>

namespace hikyaku::lookups {

// Runs `work` on a thread of its own; false (and nothing started) when no thread can be had.
bool startWorker(std::function<void()> work);

// Waits until every worker started so far has ended.
void joinWorkers();

}  // namespace hikyaku::lookups
