// SPDX-License-Identifier: MIT
#pragma once
// Creating clsSendEmail at run time, the way a host program (Tansaku) does it: find the
// component in the registry (per-user first, then system), load its library, ask it for
// the object through DllGetClassObject and call SendEmail through the object's table.
//
//   std::string why;
//   auto mail = hikyaku::client::SendEmailComponent::create("Hikyaku.clsSendEmail", &why);
//   if (mail) outcome = mail->SendEmail(server, port, ...);   // twelve texts
//
// The library stays loaded for the rest of the process, as a component does once used.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/component/component_registry.h"
#include "mail/component/hikyaku.h"

namespace hikyaku::client {

class SendEmailComponent {
  public:
    // By program identifier or class identifier, looked up in `dirs` (the registry's
    // search folders by default). Empty, with the reason in `error`, when the component
    // is not registered, its library does not load or does not give the object.
    static std::unique_ptr<SendEmailComponent> create(
        std::string_view name, std::string* error = nullptr,
        const std::vector<std::filesystem::path>& dirs = registry::searchDirs());

    // Straight from a library file, bypassing the registry.
    static std::unique_ptr<SendEmailComponent> fromLibrary(const std::filesystem::path& library,
                                                           std::string* error = nullptr);

    ~SendEmailComponent();
    SendEmailComponent(const SendEmailComponent&) = delete;
    SendEmailComponent& operator=(const SendEmailComponent&) = delete;

    // The twelve texts in argument order; the outcome (0-12). A table call that fails
    // (it never does for valid texts) counts as "not sent", 1.
    std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                           std::u16string SmtpTo, std::u16string SmtpSubject,
                           std::u16string SmtpMessage, std::u16string SmtpFile,
                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                           std::u16string AutoExit, std::u16string TimedOut);

    // The object's options for the following SendEmail calls (see hikyaku.h): "none",
    // "starttls" or "tls"; the login name and password; an extra authority file.
    void put_Security(std::u16string value);
    void put_UserName(std::u16string value);
    void put_Password(std::u16string value);  // the caller's copy is wiped
    void put_CAFile(std::u16string value);
    // "iso-2022-jp" or "utf-8"; the classic form (the default) needs no call.
    void put_Charset(std::u16string value);
    // "1": the terminal form's lines go to standard error even when it is no terminal.
    void put_StatusLines(std::u16string value);

    const std::filesystem::path& library() const { return library_; }
    // The library's DllCanUnloadNow (HIKYAKU_S_OK or HIKYAKU_S_FALSE).
    std::int32_t canUnloadNow() const;

  private:
    SendEmailComponent(std::filesystem::path library, void* handle, Hikyaku_clsSendEmail* object);

    std::filesystem::path library_;
    void* handle_;
    Hikyaku_clsSendEmail* object_;
};

}  // namespace hikyaku::client
