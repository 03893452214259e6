// SPDX-License-Identifier: MIT
#include "mail/net/lookup_workers.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hikyaku::lookups {

namespace {

struct Workers {
    std::mutex mutex;
    std::vector<std::thread> threads;

    // At the end of the process (or of the library, on Windows under the loader's lock,
    // where no thread can be waited for) a worker still running is let go; the jobs have
    // joined theirs before.
    ~Workers() {
        for (std::thread& t : threads) {
            if (t.joinable()) t.detach();
        }
    }
};

Workers& workers() {
    static Workers w;
    return w;
}

}  // namespace

bool startWorker(std::function<void()> work) {
    Workers& w = workers();
    std::lock_guard lock(w.mutex);
    try {
        w.threads.emplace_back(std::move(work));
    } catch (...) {
        return false;
    }
    return true;
}

void joinWorkers() {
    Workers& w = workers();
    std::vector<std::thread> running;
    {
        std::lock_guard lock(w.mutex);
        running.swap(w.threads);
    }
    // Outside the lock: a worker that ends does not need it, but one started meanwhile
    // (by another job's thread) must not wait for these.
    for (std::thread& t : running) {
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    }
}

}  // namespace hikyaku::lookups
