// SPDX-License-Identifier: MIT
#include "app/frm_system/mail_component.h"

#include "base/text/file_names.h"
#include "mail/component/component_client.h"
#include "mail/component/component_registry.h"

#ifndef TANSAKU_INSTALL_LIBDIR
// Used when the build names no library folder. With "lib" the second path in
// DefaultComponentSearch equals the first and is left out.
#define TANSAKU_INSTALL_LIBDIR "lib"
#endif

namespace tansaku {

namespace fs = std::filesystem;

namespace {

// The registered clsSendEmail behind MailComponent.
class RegisteredComponent final : public MailComponent {
  public:
    // Takes over a pointer that must not be null, since the methods below use it unchecked.
    // CreateSendEmailComponent turns a null one into an error before it gets here.
    explicit RegisteredComponent(std::unique_ptr<hikyaku::client::SendEmailComponent> component)
        : component_(std::move(component)) {}

    void put_Security(std::u16string security) override {
        component_->put_Security(std::move(security));
    }
    void put_UserName(std::u16string user) override { component_->put_UserName(std::move(user)); }
    void put_Password(std::u16string password) override {
        component_->put_Password(std::move(password));
    }
    void put_CAFile(std::u16string file) override { component_->put_CAFile(std::move(file)); }
    void put_Charset(std::u16string charset) override {
        // The classic form needs no call, so that a library from before the option works
        // on as it did.
        if (charset != u"iso-2022-jp") component_->put_Charset(std::move(charset));
    }
    void put_StatusLines(std::u16string value) override {
        component_->put_StatusLines(std::move(value));
    }
    std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                           std::u16string SmtpTo, std::u16string SmtpSubject,
                           std::u16string SmtpMessage, std::u16string SmtpFile,
                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                           std::u16string AutoExit, std::u16string TimedOut) override {
        return component_->SendEmail(SmtpServer, SmtpPort, SmtpFrom, SmtpFromName, SmtpTo,
                                     SmtpSubject, SmtpMessage, SmtpFile, PopupMessageFlag, AutoRun,
                                     AutoExit, TimedOut);
    }

  private:
    std::unique_ptr<hikyaku::client::SendEmailComponent> component_;
};

}  // namespace

// For a program folder /opt/t/bin the prefix is /opt/t, so the library is sought at /opt/t/lib
// and, when the build sets lib64, at /opt/t/lib64 as well. The folder must come without a trailing
// slash, because parent_path of "/opt/t/bin/" is /opt/t/bin itself.
ComponentSearch DefaultComponentSearch(const fs::path& programFolder) {
    ComponentSearch search;
    search.registryDirs = hikyaku::registry::searchDirs();
    const fs::path prefix = programFolder.parent_path();
    search.ownLibraries.push_back(prefix / "lib" / "libhikyaku.so.1");
    const fs::path installed = prefix / TANSAKU_INSTALL_LIBDIR / "libhikyaku.so.1";
    // The paths are compared as text, without a look at the disk.
    if (installed != search.ownLibraries.front()) search.ownLibraries.push_back(installed);
    return search;
}

// `error` is written only on failure, so a caller must go by the returned pointer.
std::unique_ptr<MailComponent> CreateSendEmailComponent(const ComponentSearch& search,
                                                        std::u16string& error) {
    using hikyaku::client::SendEmailComponent;
    std::string why;
    std::unique_ptr<SendEmailComponent> component;
    const auto entry = hikyaku::registry::findEntry(SendEmailClassId, search.registryDirs);
    if (entry) {
        // A registered component is the one to use; when it does not load, say so rather
        // than quietly taking another copy.
        component = SendEmailComponent::create(SendEmailClassId, &why, search.registryDirs);
    } else {
        // This reason stands if no library file is found below. Once one is found, fromLibrary has
        // `why` to report its own failure.
        why = "component " + std::string(SendEmailClassId) + " is not registered";
        for (const fs::path& library : search.ownLibraries) {
            // With an error code a folder that cannot be read counts as a missing file, where the
            // other form of exists would throw.
            std::error_code ec;
            if (!fs::exists(library, ec)) continue;
            component = SendEmailComponent::fromLibrary(library, &why);
            // The first file that exists decides. If it does not load, the later paths are not
            // tried and the user gets the reason for that file.
            break;
        }
    }
    if (!component) {
        error = std::u16string(ComponentFailureText) + u"\r\n" + hikyaku::fileNameText(why);
        return nullptr;
    }
    return std::make_unique<RegisteredComponent>(std::move(component));
}

}  // namespace tansaku
