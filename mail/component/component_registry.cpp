// SPDX-License-Identifier: MIT
#include "mail/component/component_registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef HIKYAKU_REGISTRY_FROM_BINDIR
// Stores component registrations as small text files and finds them again by program or class
// identifier. formatEntry and parseEntry are the two directions of one format, and writeEntry runs
// both before touching the disk, so an entry that would not read back is refused. Lookups go
// through the folders in order, the user's first, and pass over files that cannot be read or
// parsed. parseEntry accepts only valid identifiers and rewrites them in one form, which is why
// later code uses parseGuid on an entry's class without testing the result.
#define HIKYAKU_REGISTRY_FROM_BINDIR "../share/hikyaku/components"
#endif

// The identifiers live here, beside the registry, so that a host program that only
// finds and loads the component has them without linking the library.
extern "C" {

const HikyakuGuid HIKYAKU_CLSID_clsSendEmail = {
    0x8104580d, 0x1fb8, 0x456d, {0x82, 0xb8, 0x97, 0x65, 0x5d, 0x34, 0x29, 0x7f}};
const HikyakuGuid HIKYAKU_IID_clsSendEmailInterface = {
    0xfdc48782, 0xbaa7, 0x4070, {0x98, 0xb0, 0x96, 0x44, 0x12, 0x49, 0x20, 0x0c}};
const HikyakuGuid HIKYAKU_LIBID_Hikyaku = {
    0x43548688, 0x0584, 0x4b3e, {0x8a, 0x36, 0x9b, 0x7a, 0x93, 0x92, 0xd2, 0xc4}};
// This and the next are the standard COM identifiers, so their values are fixed by convention and
// must not change.
const HikyakuGuid HIKYAKU_IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const HikyakuGuid HIKYAKU_IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // extern "C"

namespace hikyaku::registry {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGroup = "[Hikyaku Component]";
// entryFile appends this and isComponentFile tests for it, so files written here are found again.
constexpr std::string_view kSuffix = ".component";
// An entry is a handful of short lines; anything much larger is not one.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024;

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Gives -1 for anything that is not a hexadecimal digit, so callers need only test the sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xe3 would otherwise be negative and
// count as below 0x20. A tab inside the line is a control character too.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return is removed at the end only, which lets files with CRLF line ends parse.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A variable that is unset and one that is empty give the same empty text.
std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

fs::path homeDir() {
    std::string home = envText("HOME");
    if (!home.empty()) return home;
    // The password database is asked only when HOME is unset or empty. The path is copied on
    // return, as the record is storage that a later call may overwrite.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::optional<std::string> readSmallFile(const fs::path& file) {
    std::error_code ec;
    // Missing files, folders and pipes stop here; opening a pipe could block the lookup.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    // The size is tested before reading: 16384 bytes pass and 16385 do not.
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isComponentFile(const fs::path& file) {
    const std::string name = file.filename().string();
    // The name must be longer than the suffix, so ".component" alone does not count. Names with a
    // leading dot are left out, as are the temporary files of writeEntry.
    return name.size() > kSuffix.size() && name.ends_with(kSuffix) && name.front() != '.';
}

std::vector<fs::path> componentFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms keep a missing folder from throwing; it simply gives an empty list. An
    // error partway ends the walk with the files found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (isComponentFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());  // a stable order when two files name one class
    return files;
}

}  // namespace

ComponentEntry sendEmailEntry(const fs::path& library) {
    // The values are matched to the members by position, so this order must follow that of
    // ComponentEntry.
    return ComponentEntry{HIKYAKU_PROGID,     HIKYAKU_CLSID_TEXT,      HIKYAKU_IID_TEXT,
                          HIKYAKU_LIBID_TEXT, HIKYAKU_TYPELIB_VERSION, library};
}

std::optional<HikyakuGuid> parseGuid(std::string_view text) {
    // Braces are optional but must come as a pair: 38 characters with both become the 36 inside.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::uint8_t bytes[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Steps of two land exactly on these positions: 0 to 8, then 9 to 13, 14 to 18, 19 to 23
        // and 24 to 36. That makes 4+2+2+2+6 = 16 bytes, so the array is filled and never overrun.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        const int lo = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    HikyakuGuid guid{};
    // The text has the highest byte first, so 12 34 56 78 becomes 0x12345678 on any machine.
    // Widening to unsigned before the shift avoids overflowing a signed int when the top bit is
    // set.
    guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                 (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

std::string formatGuid(const HikyakuGuid& g) {
    // 32 digits, 4 dashes and the terminator make 37. The digits come out in lower case without
    // braces, so for HIKYAKU_IID_IUnknown the text is 00000000-0000-0000-c000-000000000046.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool sameGuid(const HikyakuGuid& a, const HikyakuGuid& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}

// Values go in as they are, without escaping. A line break inside one would start a new line,
// which the read-back in writeEntry is there to catch.
std::string formatEntry(const ComponentEntry& e) {
    std::string text;
    text += "# Hikyaku component registration. Data only: nothing in this file is run.\n";
    text += kGroup;
    text += "\nProgId=" + e.ProgId;
    text += "\nClassId=" + e.ClassId;
    text += "\nInterfaceId=" + e.InterfaceId;
    text += "\nTypeLibraryId=" + e.TypeLibraryId;
    text += "\nTypeLibraryVersion=" + e.TypeLibraryVersion;
    text += "\nLibrary=" + e.Library.string();
    text += "\n";
    return text;
}

std::optional<ComponentEntry> parseEntry(std::string_view text, std::string* error) {
    ComponentEntry entry;
    bool inGroup = false;
    std::vector<std::string> seen;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On a last line without a line break, end is npos and substr takes all that remains.
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (hasControlCharacter(line)) {
            setError(error, where + "control character");
            return std::nullopt;
        }
        if (line.front() == '[') {
            // The group must match exactly and appear once; a second one is refused even when it
            // has the same name.
            if (line != kGroup || inGroup) {
                setError(error, where + "unexpected group " + std::string(line));
                return std::nullopt;
            }
            inGroup = true;
            continue;
        }
        if (!inGroup) {
            setError(error, where + "entry before the [Hikyaku Component] group");
            return std::nullopt;
        }
        // Only the first "=" separates, so "Library=/opt/a=b/x.so" keeps "/opt/a=b/x.so" as its
        // value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            setError(error, where + "no \"=\"");
            return std::nullopt;
        }
        const std::string key(trimmed(line.substr(0, eq)));
        const std::string value(trimmed(line.substr(eq + 1)));
        // Unknown keys are recorded as well, so a repeated one is refused even though its value
        // would be skipped.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            setError(error, where + "key " + key + " given twice");
            return std::nullopt;
        }
        seen.push_back(key);
        if (key == "ProgId")
            entry.ProgId = value;
        else if (key == "ClassId")
            entry.ClassId = value;
        else if (key == "InterfaceId")
            entry.InterfaceId = value;
        else if (key == "TypeLibraryId")
            entry.TypeLibraryId = value;
        else if (key == "TypeLibraryVersion")
            entry.TypeLibraryVersion = value;
        else if (key == "Library")
            entry.Library = value;
        // Other keys belong to later versions and are skipped.
    }
    if (!inGroup) {
        setError(error, "no [Hikyaku Component] group");
        return std::nullopt;
    }
    if (entry.ProgId.empty()) {
        setError(error, "no ProgId");
        return std::nullopt;
    }
    // The pairs hold pointers into entry, so the loop rewrites the identifiers in place. A key
    // that was absent left an empty text, which parseGuid refuses, so all three are required.
    for (auto [name, value] :
         {std::pair{"ClassId", &entry.ClassId}, std::pair{"InterfaceId", &entry.InterfaceId},
          std::pair{"TypeLibraryId", &entry.TypeLibraryId}}) {
        const auto guid = parseGuid(*value);
        if (!guid) {
            setError(error, std::string(name) + " is not an identifier");
            return std::nullopt;
        }
        *value = formatGuid(*guid);
    }
    // A relative path would mean a different file in each working folder, and the client refuses
    // to load one.
    if (entry.Library.empty() || !entry.Library.is_absolute()) {
        setError(error, "Library is not an absolute path");
        return std::nullopt;
    }
    return entry;
}

fs::path userRegistryDir() {
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    fs::path base = envText("XDG_DATA_HOME");
    if (base.empty() || !base.is_absolute()) {
        const fs::path home = homeDir();
        // With no home folder the result is empty, and callers must test for that before using it.
        if (home.empty()) return {};
        base = home / ".local" / "share";
    }
    return base / "hikyaku" / "components";
}

std::vector<fs::path> systemRegistryDirs() {
    std::vector<fs::path> dirs;
    auto add = [&dirs](fs::path dir) {
        // Normalizing first lets different spellings of one folder compare equal. A program in
        // /usr/bin gives /usr/bin/../share/hikyaku/components by default, which becomes the same
        // folder as the one under /usr/share and is listed once.
        dir = dir.lexically_normal();
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    // The prefix this program was installed into: <prefix>/bin/program.
    std::error_code ec;
    // The link names the running program, which is the host when this code is used from within
    // another program.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) add(self.parent_path() / HIKYAKU_REGISTRY_FROM_BINDIR);

    std::string dataDirs = envText("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // An empty element, as in "/a::/b", gives an empty path, which is not absolute and is
        // dropped with the relative ones.
        const fs::path dir(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.is_absolute()) add(dir / "hikyaku" / "components");
    }
    return dirs;
}

std::vector<fs::path> searchDirs() {
    std::vector<fs::path> dirs;
    // Coming first, the user's folder wins over the system ones, because findEntry stops at the
    // first match.
    if (fs::path user = userRegistryDir(); !user.empty()) dirs.push_back(user);
    for (auto& dir : systemRegistryDirs()) dirs.push_back(dir);
    return dirs;
}

fs::path entryFile(const fs::path& dir, std::string_view progId) {
    // Slashes are not allowed, so a name such as "../x" cannot lead out of dir. A leading dot is
    // refused because isComponentFile would never list the file.
    const bool plain = !progId.empty() && progId.front() != '.' &&
                       std::all_of(progId.begin(), progId.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                       });
    if (!plain) return {};
    return dir / (std::string(progId) + std::string(kSuffix));
}

bool writeEntry(const fs::path& dir, const ComponentEntry& entry, std::string* error) {
    const fs::path file = entryFile(dir, entry.ProgId);
    if (file.empty()) {
        setError(error, "program identifier is not a plain name");
        return false;
    }
    const std::string text = formatEntry(entry);
    // Whatever is written must read back as the same entry (no line breaks smuggled in).
    const auto check = parseEntry(text, error);
    // A break in ProgId or Library could still leave text that parses, so success alone is not
    // enough and these two are compared with the original.
    if (!check || check->ProgId != entry.ProgId || check->Library != entry.Library) {
        if (check) setError(error, "entry does not read back unchanged");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        setError(error, "cannot create " + dir.string() + ": " + ec.message());
        return false;
    }
    // The temporary file sits in the target folder so that the rename stays on one file system and
    // replaces the old entry in one step. Readers see the old file or the new one, never half of
    // it. mkstemp replaces the six X in this string.
    std::string temp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        setError(error, "cannot write in " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    // mkstemp makes the file accessible to its owner alone; this lets other users read it as well.
    fchmod(fd, 0644);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        // A write may take only part of the text. Of 300 bytes with 120 written, the next round
        // offers the remaining 180; an interrupted call is simply repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Closing can report a write error that was held back until now, so it counts as well before
    // the rename.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), file.c_str()) == 0) return true;
    setError(error, "cannot write " + file.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
}

bool removeEntries(const fs::path& dir, std::string_view classId, std::string* error) {
    const auto wanted = parseGuid(classId);
    if (!wanted) {
        setError(error, "not an identifier");
        return false;
    }
    bool ok = true;
    // The list is complete before the first removal, so deleting files does not disturb the walk
    // through the folder.
    for (const fs::path& file : componentFiles(dir)) {
        const auto text = readSmallFile(file);
        if (!text) continue;
        const auto entry = parseEntry(*text);
        if (!entry || !sameGuid(*parseGuid(entry->ClassId), *wanted)) continue;
        std::error_code ec;
        // When the file is already gone, remove returns false without an error, and that counts as
        // done. A real failure is recorded, but the other files are still tried.
        if (!fs::remove(file, ec) && ec) {
            setError(error, "cannot remove " + file.string() + ": " + ec.message());
            ok = false;
        }
    }
    return ok;
}

std::optional<ComponentEntry> findEntry(std::string_view name, const std::vector<fs::path>& dirs) {
    // Empty when the name is not an identifier, which leaves only the comparison with ProgId.
    const auto wantedClass = parseGuid(name);
    for (const fs::path& dir : dirs) {
        for (const fs::path& file : componentFiles(dir)) {
            const auto text = readSmallFile(file);
            if (!text) continue;
            auto entry = parseEntry(*text);
            if (!entry) continue;
            // ProgId has to match exactly, including case. The class is compared by value, so
            // braces or capital letters in the name make no difference. Among several matches the
            // earliest folder wins, then the first file name in sorted order.
            if (entry->ProgId == name) return entry;
            if (wantedClass && sameGuid(*parseGuid(entry->ClassId), *wantedClass)) return entry;
        }
    }
    return std::nullopt;
}

}  // namespace hikyaku::registry
