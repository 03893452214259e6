// SPDX-License-Identifier: MIT
#pragma once
// Where the main window gets its mail component: clsSendEmail created by its class
// identifier through the component registry (per-user entries, then system-wide ones),
// and, when no entry names it, from the library of this program's own build or install
// tree (<program folder>/../lib/libhikyaku.so.1), so that a build runs without a
// registration (mail_component.cpp).
//
// On Windows (mail_component_win32.cpp) the class is COM's: CoCreateInstance of
// Hikyaku.clsSendEmail (registered by regsvr32 Hikyaku.dll) through its interface
// _clsSendEmail, on a thread of a single-threaded apartment; the search is not used.
// The reason of a failure is then the system's text of the error (FormatMessageW) with
// its code.
//
// The program holds it as a MailComponent: clsSendEmail's secure-mail options, set
// before each send, and its one call.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tansaku {

inline constexpr char SendEmailClassId[] = "8104580d-1fb8-456d-82b8-97655d34297f";
inline constexpr char SendEmailInterfaceId[] = "fdc48782-baa7-4070-98b0-96441249200c";

// The first line of the reason when the component cannot be created; the next says why.
inline constexpr char16_t ComponentFailureText[] =
    u"メール送信コンポーネント (Hikyaku.clsSendEmail) を作成できません。";

class MailComponent {
  public:
    virtual ~MailComponent() = default;
    // "none", "starttls", "tls"; then the login (an empty user: none) and an extra
    // certificate authority file (empty: the system's store only).
    virtual void put_Security(std::u16string security) = 0;
    virtual void put_UserName(std::u16string user) = 0;
    virtual void put_Password(std::u16string password) = 0;
    virtual void put_CAFile(std::u16string file) = 0;
    // "iso-2022-jp" or "utf-8" (the form of the mail).
    virtual void put_Charset(std::u16string charset) = 0;
    // "1": without a display the send window's lines go to standard error even when that
    // is no terminal (tansaku --send); the window itself never needs it.
    virtual void put_StatusLines(std::u16string value) { (void)value; }
    // Whether the component can write those lines at all (Windows' COM class cannot: its
    // send window is always a window); the terminal face then says the outcome itself.
    virtual bool writesStatusLines() const { return true; }
    virtual std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                                   std::u16string SmtpFrom, std::u16string SmtpFromName,
                                   std::u16string SmtpTo, std::u16string SmtpSubject,
                                   std::u16string SmtpMessage, std::u16string SmtpFile,
                                   std::u16string PopupMessageFlag, std::u16string AutoRun,
                                   std::u16string AutoExit, std::u16string TimedOut) = 0;
};

struct ComponentSearch {
    std::vector<std::filesystem::path> registryDirs;  // looked through in this order
    std::vector<std::filesystem::path> ownLibraries;  // tried in this order afterwards
};

// The registry's folders and the library beside this program's own tree.
ComponentSearch DefaultComponentSearch(const std::filesystem::path& programFolder);

// The component, or empty with the reason (Japanese, for a message box) in `error`.
std::unique_ptr<MailComponent> CreateSendEmailComponent(const ComponentSearch& search,
                                                        std::u16string& error);

}  // namespace tansaku
