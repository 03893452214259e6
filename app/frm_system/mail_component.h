#pragma once
// Where the main window gets its mail component: clsSendEmail created by its class
// identifier through the component registry (per-user entries, then system-wide ones),
// and, when no entry names it, from the library of this program's own build or install
// tree (<program folder>/../lib/libhikyaku.so.1), so that a build runs without a
// registration.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mail/job/component_client.h"

namespace tansaku {

inline constexpr char SendEmailClassId[] = "8104580d-1fb8-456d-82b8-97655d34297f";
inline constexpr char SendEmailInterfaceId[] = "fdc48782-baa7-4070-98b0-96441249200c";

struct ComponentSearch {
    std::vector<std::filesystem::path> registryDirs;  // looked through in this order
    std::vector<std::filesystem::path> ownLibraries;  // tried in this order afterwards
};

// The registry's folders and the library beside this program's own tree.
ComponentSearch DefaultComponentSearch(const std::filesystem::path& programFolder);

// The component, or empty with the reason (Japanese, for a message box) in `error`.
std::unique_ptr<hikyaku::client::SendEmailComponent> CreateSendEmailComponent(
    const ComponentSearch& search, std::u16string& error);

}  // namespace tansaku
