// SPDX-License-Identifier: MIT
// The mail component's creation on Windows, under Wine: the apartment it needs, the reason
// when it cannot be had, and that the thread's apartment is left as it was found. These
// hold whether or not Hikyaku.dll is registered in the prefix at the moment (the program
// tests register it and take it away again).

// windows.h first: the OLE headers build on its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "app/frm_system/mail_component.h"

namespace {

using tansaku::ComponentFailureText;
using tansaku::CreateSendEmailComponent;
using tansaku::DefaultComponentSearch;

// Runs `body` on a thread of its own, so that each case starts outside any apartment.
template <typename Body>
void OnFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

std::unique_ptr<tansaku::MailComponent> Create(std::u16string& error) {
    return CreateSendEmailComponent(DefaultComponentSearch({}), error);
}

}  // namespace

TEST(MailComponentWin32, AThreadInTheMultithreadedApartmentGetsTheSystemsReason) {
    OnFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::u16string error;
        EXPECT_EQ(Create(error), nullptr);
        const std::u16string first = std::u16string(ComponentFailureText) + u"\r\n";
        ASSERT_EQ(error.substr(0, first.size()), first);
        const std::u16string reason = error.substr(first.size());
        // RPC_E_CHANGED_MODE: the system's text and the code, or (where the system has no
        // text for it, as Wine has none) the code alone.
        const std::u16string code = u" (0x80010106)";
        if (reason != u"エラー 0x80010106") {
            ASSERT_GT(reason.size(), code.size()) << "the system's text comes before the code";
            EXPECT_EQ(reason.substr(reason.size() - code.size()), code);
        }
        EXPECT_EQ(reason.find(u"\r\n"), std::u16string::npos) << "one line, no line end";
        CoUninitialize();
    });
}

TEST(MailComponentWin32, TheApartmentIsLeftOnceTheComponentIsGone) {
    OnFreshThread([] {
        {
            std::u16string error;
            auto component = Create(error);  // made or not, as the prefix stands
            EXPECT_EQ(component == nullptr, !error.empty());
        }
        // Nothing of this thread is left in a single-threaded apartment: it may enter the
        // other kind.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    });
}

TEST(MailComponentWin32, ACallersOwnApartmentStays) {
    OnFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        {
            std::u16string error;
            auto component = Create(error);
            EXPECT_EQ(component == nullptr, !error.empty());
        }
        // Still in the caller's apartment: entering it again only counts once more.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    });
}
