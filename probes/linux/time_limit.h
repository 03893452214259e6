// SPDX-License-Identifier: MIT
#pragma once
// Running a call that may wait on the network (the user database through NSS can be LDAP
// or SSSD) with a time limit: the call runs on a helper thread, and the caller waits for
// it at most `limit`. A call that overruns is left to finish on its own; its answer is
// dropped.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tansaku::probes::linuxfs {

// The call's answer, or nullopt when it did not come within the limit.
template <typename T>
std::optional<T> runWithTimeLimit(std::function<T()> call, std::chrono::milliseconds limit) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> answer;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, call = std::move(call)] {
            T answer = call();
            const std::lock_guard lock(shared->mutex);
            shared->answer = std::move(answer);
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to spare: no answer rather than an unbounded wait
    }
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, limit, [&] { return shared->answer.has_value(); });
    return shared->answer;
}

}  // namespace tansaku::probes::linuxfs
