// SPDX-License-Identifier: MIT
// A host of libhikyaku for the tests of how the library behaves in its host's process:
// with or without the host's own QCoreApplication, called from the main thread or from a
// worker thread, linked or loaded with dlopen and unloaded after the call.
//
//   pkg_library_host [--app] [--thread] [--status-lines] SERVER PORT TIMEOUT [SECURITY CAFILE]
//   pkg_library_loader --dlopen LIBRARY [the same]
//
// The first is linked with the library, the second loads it and unloads it after the
// call. Prints "outcome N" on standard output, the loader then "unloaded" (or "still
// loaded") and "survived" once it has outlived what a lookup left behind could do. This
// program's getaddrinfo stands in for the resolver's: names under ".slow.test" take three
// seconds, then do not resolve; names under ".invalid" do not resolve, at once.

#include <dlfcn.h>
#include <netdb.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mail/component/hikyaku.h"

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    const std::string_view name = node ? node : "";
    const auto endsWith = [&name](std::string_view tail) {
        return name.size() > tail.size() && name.substr(name.size() - tail.size()) == tail;
    };
    if (endsWith(".slow.test")) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return EAI_NONAME;
    }
    if (endsWith(".invalid")) return EAI_NONAME;  // at once, whatever name server there is
    return real(node, service, hints, result);
}

namespace {

using SendEmailEx = int32_t (*)(const char*, const char*, const char*, const char*, const char*,
                                const char*, const char*, const char*, const char*, const char*,
                                const char*, const char*, const HikyakuSendOptions*);

struct Call {
    std::string server, port, timeout, security, caFile;
    bool statusLines = false;
};

int32_t send(SendEmailEx sendEmail, const Call& c) {
    HikyakuSendOptions options{};
    options.size = sizeof options;
    options.Security = c.security.c_str();
    options.CAFile = c.caFile.c_str();
    options.StatusLines = c.statusLines ? "1" : "";
    return sendEmail(c.server.c_str(), c.port.c_str(), "host@example.jp", "", "rcpt@example.jp",
                     "\xE4\xBB\xB6\xE5\x90\x8D",                         /* 件名 */
                     "\xE6\x9C\xAC\xE6\x96\x87\xE3\x81\xA7\xE3\x81\x99", /* 本文です */
                     "", "0", "1", "1", c.timeout.c_str(), &options);
}

}  // namespace

int main(int argc, char** argv) {
    bool app = false, thread = false;
    std::string library;
    Call call;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--app") {
            app = true;
        } else if (a == "--thread") {
            thread = true;
        } else if (a == "--status-lines") {
            call.statusLines = true;
        } else if (a == "--dlopen" && i + 1 < argc) {
            library = argv[++i];
        } else {
            rest.emplace_back(a);
        }
    }
    if (rest.size() != 3 && rest.size() != 5) {
        std::fprintf(stderr,
                     "usage: %s [--app] [--thread] [--dlopen LIBRARY] [--status-lines] "
                     "SERVER PORT TIMEOUT [SECURITY CAFILE]\n",
                     argv[0]);
        return 2;
    }
    call.server = rest[0];
    call.port = rest[1];
    call.timeout = rest[2];
    if (rest.size() == 5) {
        call.security = rest[3];
        call.caFile = rest[4];
    }

    std::unique_ptr<QCoreApplication> application;
    if (app) application = std::make_unique<QCoreApplication>(argc, argv);

    void* handle = nullptr;
#ifdef PKG_HOST_LINKED
    SendEmailEx sendEmail = HikyakuSendEmailEx;
#else
    SendEmailEx sendEmail = nullptr;
    if (library.empty()) return 2;  // this host only loads the library
#endif
    if (!library.empty()) {
        handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
            return 2;
        }
        sendEmail = reinterpret_cast<SendEmailEx>(::dlsym(handle, "HikyakuSendEmailEx"));
        if (!sendEmail) return 2;
    }

    int32_t outcome = -1;
    if (thread) {
        std::thread worker([&] { outcome = send(sendEmail, call); });
        worker.join();
    } else {
        outcome = send(sendEmail, call);
    }
    std::printf("outcome %d\n", static_cast<int>(outcome));
    std::fflush(stdout);
    if (handle) {
        ::dlclose(handle);
        // Whether the library really left the process (else nothing here is tested).
        void* again = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        std::printf("%s\n", again ? "still loaded" : "unloaded");
        std::fflush(stdout);
        if (again) ::dlclose(again);
        // Long enough for a lookup that the job left behind to come back into the
        // library's code, were it still running.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        std::printf("survived\n");
    }
    return 0;
}
