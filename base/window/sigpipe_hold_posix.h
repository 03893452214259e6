// SPDX-License-Identifier: MIT
#pragma once
// Holds SIGPIPE back on the calling thread for a scope: a write to a pipe or socket whose
// reader has gone then fails with EPIPE instead of ending the process. A library must not
// change its host's disposition of the signal (a host that keeps the default would die of
// a write it never made), so the signal is blocked, and one that the scope's own writes
// raised is taken out of the pending set before the old mask comes back. POSIX only.

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace tansaku::ui {

class HoldSigpipe {
  public:
    HoldSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~HoldSigpipe() {
        if (!pendingBefore_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec none{0, 0};
                while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    HoldSigpipe(const HoldSigpipe&) = delete;
    HoldSigpipe& operator=(const HoldSigpipe&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool pendingBefore_ = false;
};

}  // namespace tansaku::ui
