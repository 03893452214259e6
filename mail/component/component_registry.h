// SPDX-License-Identifier: MIT
#pragma once
// The component registry: where a program finds the library that implements a class.
//
// One plain-text file per component, named after its program identifier, in
//   per-user  $XDG_DATA_HOME/hikyaku/components/   (default ~/.local/share/...)
//   system    <prefix>/share/hikyaku/components/   (written by the install step), then
//             each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + the same
// Lookup takes the per-user folder first. The file holds data only: "Key=Value" lines
// under one "[Hikyaku Component]" group; the library path must be absolute and is only
// ever handed to dlopen, never to a shell. docs/hikyaku.md describes the format.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/component/hikyaku.h"

namespace hikyaku::registry {

struct ComponentEntry {
    std::string ProgId;   // "Hikyaku.clsSendEmail"
    std::string ClassId;  // lower-case identifier text without braces
    std::string InterfaceId;
    std::string TypeLibraryId;
    std::string TypeLibraryVersion;  // "10.0"
    std::filesystem::path Library;   // absolute path of the shared library
};

// The entry of clsSendEmail for a library at `library`.
ComponentEntry sendEmailEntry(const std::filesystem::path& library);

// Identifier texts: "8104580d-1fb8-456d-82b8-97655d34297f", braces and upper case accepted
// when reading; written in lower case without braces.
std::optional<HikyakuGuid> parseGuid(std::string_view text);
std::string formatGuid(const HikyakuGuid& guid);
bool sameGuid(const HikyakuGuid& a, const HikyakuGuid& b);

// The file text of an entry, and back. parseEntry gives an empty optional and a reason
// in `error` for a file that does not follow the format.
std::string formatEntry(const ComponentEntry& entry);
std::optional<ComponentEntry> parseEntry(std::string_view text, std::string* error = nullptr);

// The registry folders: per-user, and the system folders in lookup order.
std::filesystem::path userRegistryDir();
std::vector<std::filesystem::path> systemRegistryDirs();
// Per-user first, then the system folders.
std::vector<std::filesystem::path> searchDirs();

// The file an entry with this program identifier has in `dir`; empty when the identifier
// is not a plain name (letters, digits, ".", "_", "-").
std::filesystem::path entryFile(const std::filesystem::path& dir, std::string_view progId);

// Writes the entry into `dir` (created when missing), replacing the file atomically.
bool writeEntry(const std::filesystem::path& dir, const ComponentEntry& entry,
                std::string* error = nullptr);

// Removes every entry of `dir` whose class identifier is `classId`. True when none is left,
// also when there was none.
bool removeEntries(const std::filesystem::path& dir, std::string_view classId,
                   std::string* error = nullptr);

// The first entry in `dirs` whose program identifier (exact) or class identifier (any
// spelling) is `name`. Files that do not parse are skipped.
std::optional<ComponentEntry> findEntry(std::string_view name,
                                        const std::vector<std::filesystem::path>& dirs);

}  // namespace hikyaku::registry
