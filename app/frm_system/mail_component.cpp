#include "app/frm_system/mail_component.h"

#include <QString>

#include "mail/job/component_registry.h"

#ifndef TANSAKU_INSTALL_LIBDIR
#define TANSAKU_INSTALL_LIBDIR "lib"
#endif

namespace tansaku {

namespace fs = std::filesystem;

ComponentSearch DefaultComponentSearch(const fs::path& programFolder) {
    ComponentSearch search;
    search.registryDirs = hikyaku::registry::searchDirs();
    const fs::path prefix = programFolder.parent_path();
    search.ownLibraries.push_back(prefix / "lib" / "libhikyaku.so.1");
    const fs::path installed = prefix / TANSAKU_INSTALL_LIBDIR / "libhikyaku.so.1";
    if (installed != search.ownLibraries.front()) search.ownLibraries.push_back(installed);
    return search;
}

std::unique_ptr<hikyaku::client::SendEmailComponent> CreateSendEmailComponent(
    const ComponentSearch& search, std::u16string& error) {
    using hikyaku::client::SendEmailComponent;
    std::string why;
    std::unique_ptr<SendEmailComponent> component;
    const auto entry = hikyaku::registry::findEntry(SendEmailClassId, search.registryDirs);
    if (entry) {
        // A registered component is the one to use; when it does not load, say so rather
        // than quietly taking another copy.
        component = SendEmailComponent::create(SendEmailClassId, &why, search.registryDirs);
    } else {
        why = "component " + std::string(SendEmailClassId) + " is not registered";
        for (const fs::path& library : search.ownLibraries) {
            std::error_code ec;
            if (!fs::exists(library, ec)) continue;
            component = SendEmailComponent::fromLibrary(library, &why);
            break;
        }
    }
    if (!component) {
        error = (QStringLiteral(
                     "メール送信コンポーネント (Hikyaku.clsSendEmail) を作成できません。\r\n") +
                 QString::fromStdString(why))
                    .toStdU16String();
    }
    return component;
}

}  // namespace tansaku
