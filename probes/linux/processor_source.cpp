// SPDX-License-Identifier: MIT
#include "probes/linux/processor_source.h"

#include <sys/utsname.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "probes/hardware_texts.h"
#include "probes/linux/checked_math.h"
#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// Fills the processor count, active mask, type, level and revision of a SYSTEM_INFO record, and
// finds the processor's name, maker and clock, from text files under the given proc and sys roots.
// The public functions read their files afresh and share no state, so their order does not matter.
// A source that is absent or unreadable leads to the next one, and a number that cannot be found
// becomes 0. The record's fields are chosen by the architecture's name, the identity by which keys
// cpuinfo has. Reading 4096 bytes is meant to cover the first processor's block.
constexpr std::size_t kFirstBlockBytes = 4096;

// The file is preferred because it follows the roots; uname() describes the running machine
// whatever the roots are. The result is empty when both fail.
std::string architecture(const LinuxRoots& roots) {
    if (auto arch = readFirstLine(roots.proc + "/sys/kernel/arch")) {
        const auto name = trimSpace(*arch);
        if (!name.empty()) return std::string(name);
    }
    utsname u{};
    if (::uname(&u) == 0) return u.machine;
    return {};
}

// "0-3,8,10-11": the count and the mask of the first 32 CPUs.
bool parseCpuList(std::string_view list, std::uint32_t& count, std::uint32_t& mask) {
    // For "0-3,8,10-11" the count ends as 4 + 1 + 2 = 7 and the mask as 0xF | 0x100 | 0xC00 =
    // 0xD0F. A failure midway leaves partial values here, so the caller must replace both on
    // false.
    count = 0;
    mask = 0;
    list = trimSpace(list);
    if (list.empty()) return false;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const auto dash = item.find('-');
        const auto first = parseUnsigned(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : parseUnsigned(item.substr(dash + 1));
        // The span limit also bounds the sum below, so last - first + 1 cannot wrap.
        if (!first || !last || *last < *first || *last - *first > 65536) return false;
        count = clampTo<std::uint32_t>(saturatingAdd(std::uint64_t{count}, *last - *first + 1));
        // CPUs from 32 up are counted but get no bit; shifting a 32-bit value that far would be
        // undefined.
        for (std::uint64_t cpu = *first; cpu <= *last && cpu < 32; ++cpu) mask |= 1u << cpu;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

// The value of "key : value" in the first processor block.
std::optional<std::string> cpuinfoValue(std::string_view cpuinfo, std::string_view key) {
    // Without a blank line find() gives npos, and substr() then keeps the whole text.
    const auto blockEnd = cpuinfo.find("\n\n");
    return keyValue(cpuinfo.substr(0, blockEnd), key, ':');
}

// Reads decimal or "0x" hexadecimal, so "0x41" gives 65. A missing key and an unreadable value
// both give 0, which callers cannot tell from a real 0.
std::uint32_t cpuinfoNumber(std::string_view cpuinfo, std::string_view key) {
    const auto value = cpuinfoValue(cpuinfo, key);
    if (!value) return 0;
    const bool hex = value->starts_with("0x");
    const auto number =
        parseUnsigned(hex ? std::string_view(*value).substr(2) : *value, hex ? 16 : 10);
    return number ? static_cast<std::uint32_t>(*number) : 0;
}

// The key must equal "processor" exactly after trimming, case included. This needs the whole
// cpuinfo, not the first block.
std::uint32_t countProcessorEntries(std::string_view cpuinfo) {
    std::uint32_t count = 0;
    for (std::string_view line : splitLines(cpuinfo)) {
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && trimSpace(line.substr(0, colon)) == "processor")
            ++count;
    }
    return count;
}
}  // namespace

void readSystemInfo(const LinuxRoots& roots, win::SYSTEM_INFO& record) {
    // The first processor's block is all that is needed; the kernel writes the rest only
    // when it is read, so reading less saves time on machines with many processors.
    std::string cpuinfo =
        readFile(roots.proc + "/cpuinfo", kFirstBlockBytes).value_or(std::string());

    std::uint32_t count = 0, mask = 0;
    const auto online = readFirstLine(roots.sys + "/devices/system/cpu/online");
    if (!online || !parseCpuList(*online, count, mask)) {
        // Counting entries needs every block, so the short text is replaced by the full file.
        // Later lookups still see the first block alone.
        cpuinfo = readFile(roots.proc + "/cpuinfo").value_or(std::string());
        count = countProcessorEntries(cpuinfo);
        // Assumes the CPUs are numbered from 0 without gaps: 4 entries give 0xF. The case of 32 or
        // more is separate because 1u << 32 is undefined.
        mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    }
    record.dwNumberOfProcessors = count;
    record.dwActiveProcessorMask = mask;

    const std::string arch = architecture(roots);
    // The second test takes the four-letter names i386 to i686.
    const bool x86 =
        arch == "x86_64" || (arch.size() == 4 && arch[0] == 'i' && arch.ends_with("86"));
    if (x86) {
        const std::uint32_t family = cpuinfoNumber(cpuinfo, "cpu family");
        const std::uint32_t model = cpuinfoNumber(cpuinfo, "model");
        const std::uint32_t stepping = cpuinfoNumber(cpuinfo, "stepping");
        // 32-bit x86 gets no type of the old table either: on a 32-bit system Win32 says
        // "Pentium" of every processor since.
        record.dwProcessorType = arch == "x86_64" ? 8664 : 0;
        record.wProcessorLevel = static_cast<std::uint16_t>(family);
        // Model 158 (0x9E) with stepping 10 gives 0x9E0A. The masks keep a large stepping from
        // spilling into the model's byte.
        record.wProcessorRevision =
            static_cast<std::uint16_t>(((model & 0xFF) << 8) | (stepping & 0xFF));
    } else {
        // Other architectures report their level and revision in their own words.
        record.dwProcessorType = 0;
        record.wProcessorLevel =
            static_cast<std::uint16_t>(cpuinfoNumber(cpuinfo, "CPU architecture"));
        const std::uint32_t variant = cpuinfoNumber(cpuinfo, "CPU variant");
        const std::uint32_t revision = cpuinfoNumber(cpuinfo, "CPU revision");
        record.wProcessorRevision =
            static_cast<std::uint16_t>(((variant & 0xFF) << 8) | (revision & 0xFF));
    }
}

namespace {

// Keep the array size equal to the number of rows: a larger size adds rows of 0 with an empty
// name, and those would match the 0 that cpuinfoNumber() gives for a missing value.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 13> armImplementers = {{
    {0x41, "ARM"},
    {0x42, "Broadcom"},
    {0x43, "Cavium"},
    {0x46, "Fujitsu"},
    {0x48, "HiSilicon"},
    {0x4E, "NVIDIA"},
    {0x50, "APM"},
    {0x51, "Qualcomm"},
    {0x53, "Samsung"},
    {0x56, "Marvell"},
    {0x61, "Apple"},
    {0x69, "Intel"},
    {0xC0, "Ampere"},
}};

// The cores of ARM's own designs, by "CPU part".
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 25> armCores = {{
    {0xC07, "Cortex-A7"},   {0xC09, "Cortex-A9"},   {0xC0F, "Cortex-A15"}, {0xD03, "Cortex-A53"},
    {0xD04, "Cortex-A35"},  {0xD05, "Cortex-A55"},  {0xD07, "Cortex-A57"}, {0xD08, "Cortex-A72"},
    {0xD09, "Cortex-A73"},  {0xD0A, "Cortex-A75"},  {0xD0B, "Cortex-A76"}, {0xD0C, "Neoverse-N1"},
    {0xD0D, "Cortex-A77"},  {0xD40, "Neoverse-V1"}, {0xD41, "Cortex-A78"}, {0xD44, "Cortex-X1"},
    {0xD46, "Cortex-A510"}, {0xD47, "Cortex-A710"}, {0xD48, "Cortex-X2"},  {0xD49, "Neoverse-N2"},
    {0xD4B, "Cortex-A78C"}, {0xD4D, "Cortex-A715"}, {0xD4E, "Cortex-X3"},  {0xD4F, "Neoverse-V2"},
    {0xD80, "Cortex-A520"},
}};

// The first match wins. The returned view points at the table's string literal, so it stays valid
// after the call.
template <typename Table, typename Key>
std::optional<std::string_view> lookUp(const Table& table, const Key& key) {
    for (const auto& [known, name] : table) {
        if (known == key) return name;
    }
    return std::nullopt;
}

// A key that is present but blank is passed over like a missing one, and the next key is tried.
std::string firstValue(std::string_view cpuinfo, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (auto value = cpuinfoValue(cpuinfo, key)) {
            const auto text = trimSpace(*value);
            if (!text.empty()) return std::string(text);
        }
    }
    return {};
}

}  // namespace

LinuxProcessorIdentity readProcessorIdentity(const LinuxRoots& roots) {
    const std::string cpuinfo =
        readFile(roots.proc + "/cpuinfo", kFirstBlockBytes).value_or(std::string());
    LinuxProcessorIdentity identity;
    // Tests that the key is there, not that it has a value: a blank "vendor_id" still takes this
    // branch.
    if (cpuinfoValue(cpuinfo, "vendor_id")) {
        const std::string id = firstValue(cpuinfo, {"vendor_id"});
        identity.vendor = x86MakerName(id);
        identity.name = firstValue(cpuinfo, {"model name"});
    } else if (cpuinfoValue(cpuinfo, "CPU implementer")) {
        const std::uint32_t implementer = cpuinfoNumber(cpuinfo, "CPU implementer");
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(implementer));
        // An implementer outside the table is shown as its code, such as "0x70". The fallback view
        // points into hex, so it is copied into a string at once.
        identity.vendor = std::string(lookUp(armImplementers, implementer).value_or(hex));
        identity.name = firstValue(cpuinfo, {"model name"});
        // Part numbers are given out by each implementer for itself, so armCores may be searched
        // for 0x41 alone. Part 0xD08 gives "ARM Cortex-A72".
        if (identity.name.empty() && implementer == 0x41) {
            if (auto core = lookUp(armCores, cpuinfoNumber(cpuinfo, "CPU part"))) {
                identity.name = "ARM " + std::string(*core);
            }
        }
    } else {
        identity.name = firstValue(cpuinfo, {"model name", "cpu model", "cpu", "uarch"});
    }
    if (identity.name.empty()) identity.name = architecture(roots);
    return identity;
}

std::optional<std::uint32_t> readProcessorMHz(const LinuxRoots& roots) {
    // The rated clock first, as the platform's "~MHz" value is; the turbo maximum only
    // where the driver names no rated clock.
    const std::string cpufreq = roots.sys + "/devices/system/cpu/cpu0/cpufreq/";
    for (const char* name : {"base_frequency", "cpuinfo_max_freq"}) {
        if (auto line = readFirstLine(cpufreq + name)) {
            if (auto khz = parseUnsigned(*line); khz && *khz > 0) {
                // The files give kHz; adding 500 before the division rounds to the nearest MHz, so
                // 2899600 gives 2900. The saturating sum keeps a huge value from wrapping to a
                // small one.
                return clampTo<std::uint32_t>(saturatingAdd(*khz, std::uint64_t{500}) / 1000);
            }
        }
    }
    if (auto cpuinfo = readFile(roots.proc + "/cpuinfo", kFirstBlockBytes)) {
        if (auto mhz = cpuinfoValue(*cpuinfo, "cpu MHz")) {
            double value = 0;
            const auto [end, error] =
                std::from_chars(mhz->data(), mhz->data() + mhz->size(), value);
            // The lower bound keeps a rounded 0 from passing as a clock, the upper one keeps the
            // result within 32 bits, and a NaN fails both comparisons. "2899.886" gives 2900.
            if (error == std::errc{} && end != mhz->data() && value >= 0.5 && value < 1e7) {
                return static_cast<std::uint32_t>(std::lround(value));
            }
        }
    }
    return std::nullopt;
}

}  // namespace tansaku::probes::linuxfs
