// SPDX-License-Identifier: MIT
#include "probes/linux/memory_source.h"

#include <algorithm>
#include <optional>
#include <string>

#include "probes/linux/checked_math.h"
#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// "MemTotal:       24680696 kB" -> bytes
std::optional<std::uint64_t> kilobytes(std::string_view text, std::string_view key) {
    // A missing key or a value that is not a number gives nullopt, so each caller picks its own
    // fallback. For 24680696 kB the result is 25273032704 bytes.
    const auto value = keyValue(text, key, ':');
    if (!value) return std::nullopt;
    std::string_view number = *value;
    if (number.ends_with("kB")) number.remove_suffix(2);
    const auto kb = parseUnsigned(number);
    if (!kb) return std::nullopt;
    return saturatingMul(*kb, std::uint64_t{1024});
}

// The user address space: half of what the processor's virtual addresses span.
std::uint64_t userAddressSpace(const LinuxRoots& roots) {
    if (auto cpuinfo = readFile(roots.proc + "/cpuinfo", 4096)) {
        if (auto sizes = keyValue(*cpuinfo, "address sizes", ':')) {
            // "48 bits physical, 48 bits virtual"
            const auto comma = sizes->find(',');
            if (comma != std::string::npos) {
                std::string_view virt = trimSpace(std::string_view(*sizes).substr(comma + 1));
                virt = virt.substr(0, virt.find(' '));
                // The bounds keep the shift between 32 and 63, valid for 64 bits. With 48 virtual
                // bits the result is 1 << 47, or 128 TiB.
                if (auto bits = parseUnsigned(virt); bits && *bits >= 33 && *bits <= 64) {
                    return std::uint64_t{1} << (*bits - 1);
                }
            }
        }
    }
    // When cpuinfo gives no usable size, the pointer width decides: 128 TiB for a 64-bit process,
    // 3 GiB for a 32-bit one.
    return sizeof(void*) == 8 ? std::uint64_t{1} << 47 : std::uint64_t{3} << 30;
}

std::uint64_t addressSpaceLimit(const LinuxRoots& roots) {
    if (auto limits = readFile(roots.proc + "/self/limits")) {
        for (std::string_view line : splitLines(*limits)) {
            if (!line.starts_with("Max address space")) continue;
            // The soft limit is the first column after the name, and it is the one the kernel
            // enforces.
            std::string_view soft =
                trimSpace(line.substr(std::string_view("Max address space").size()));
            soft = soft.substr(0, soft.find(' '));
            if (auto bytes = parseUnsigned(soft)) return *bytes;
            break;  // "unlimited"
        }
    }
    return userAddressSpace(roots);
}
}  // namespace

void readMemoryStatus(const LinuxRoots& roots, win::MEMORYSTATUS& record) {
    // If meminfo cannot be read, the physical memory, load and page file fields keep what the
    // caller put there.
    if (auto meminfo = readFile(roots.proc + "/meminfo")) {
        const std::uint64_t total = kilobytes(*meminfo, "MemTotal").value_or(0);
        std::optional<std::uint64_t> available = kilobytes(*meminfo, "MemAvailable");
        if (!available) {
            // Without MemAvailable, free memory plus buffers and page cache serves as an estimate.
            available = saturatingAdd(saturatingAdd(kilobytes(*meminfo, "MemFree").value_or(0),
                                                    kilobytes(*meminfo, "Buffers").value_or(0)),
                                      kilobytes(*meminfo, "Cached").value_or(0));
        }
        // The cap keeps total - avail from wrapping below zero.
        const std::uint64_t avail = std::min(*available, total);
        record.ullTotalPhys = total;
        record.ullAvailPhys = avail;
        // Percent in use, rounded; in 128 bits so that no size can overflow it.
        const auto used = static_cast<unsigned __int128>(total - avail);
        // Working in half percents rounds to the nearest: 335 used of 1000 gives 67, then 68 / 2 =
        // 34, while 334 gives 66 and 33. A total of 0 skips the division.
        record.dwMemoryLoad =
            total == 0 ? 0 : static_cast<std::uint32_t>((used * 200 / total + 1) / 2);
        record.ullTotalPageFile = kilobytes(*meminfo, "SwapTotal").value_or(0);
        record.ullAvailPageFile =
            std::min(kilobytes(*meminfo, "SwapFree").value_or(0), record.ullTotalPageFile);
    }
    record.ullTotalVirtual = addressSpaceLimit(roots);
    // If the status file gives no VmSize, the whole address space counts as available.
    std::uint64_t used = 0;
    if (auto status = readFile(roots.proc + "/self/status")) {
        used = kilobytes(*status, "VmSize").value_or(0);
    }
    // The test keeps the unsigned subtraction from wrapping when VmSize reaches or exceeds the
    // limit.
    record.ullAvailVirtual = used < record.ullTotalVirtual ? record.ullTotalVirtual - used : 0;
}

}  // namespace tansaku::probes::linuxfs
