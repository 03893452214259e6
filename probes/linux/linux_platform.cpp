// SPDX-License-Identifier: MIT
#include "probes/linux/linux_platform.h"

#include <algorithm>
#include <cstring>

#include "probes/cls_system.h"
#include "probes/linux/file_text.h"
#include "probes/linux/keyboard_source.h"
#include "probes/linux/membership_source.h"
#include "probes/linux/memory_source.h"
#include "probes/linux/names_source.h"
#include "probes/linux/os_version_source.h"
#include "probes/linux/printer_source.h"
#include "probes/linux/processor_source.h"
#include "probes/linux/resolver_source.h"
#include "probes/linux/screen_source.h"
#include "probes/linux/uptime_source.h"
#include "probes/name_buffers.h"

namespace tansaku::probes {

// Answers Win32-style system queries on Linux: a call hands the configured roots to a source
// reader, converts Linux text to ANSI or UTF-16 where needed, and fills the record or buffer the
// caller expects. The factory builds the platform on the default roots, the real machine. Adapter,
// DNS server and domain name answers hold pointers into members of the platform object, so they
// stay good only while the object lives and until the same operation is called again. Both volume
// queries go through one lookup, which tells a root with nothing mounted from a device that cannot
// be read.
std::unique_ptr<SystemPlatform> makeDefaultPlatform() {
    return std::make_unique<linuxfs::LinuxPlatform>();
}

}  // namespace tansaku::probes

namespace tansaku::probes::linuxfs {

namespace {
// STATUS_OBJECT_NAME_NOT_FOUND: no membership is configured.
constexpr std::int32_t kNoPolicy = static_cast<std::int32_t>(0xC0000034u);

// A missing value stays nullopt instead of becoming an empty string, so the buffer helpers can
// tell "not found" from "found but empty".
std::optional<std::string> ansiOf(const std::optional<std::string>& linuxText) {
    if (!linuxText) return std::nullopt;
    return linuxTextToAnsi(*linuxText);
}

// Gateways, DHCP, WINS and DNS servers have no mask to report, so the default writes an empty one.
void setAddress(win::IP_ADDR_STRING& entry, const std::string& address,
                const std::string& mask = {}) {
    copyField(entry.IpAddress, address);
    copyField(entry.IpMask, mask);
}
}  // namespace

LinuxPlatform::LinuxPlatform(LinuxRoots roots) : roots_(std::move(roots)) {}

void LinuxPlatform::useAddresses(std::vector<InterfaceAddress> addresses) {
    addresses_ = std::move(addresses);
}

int LinuxPlatform::GetVersionExA(win::OSVERSIONINFOA& record) {
    return readVersionRecord(roots_, record);
}

void LinuxPlatform::GetSystemInfo(win::SYSTEM_INFO& record) { readSystemInfo(roots_, record); }

void LinuxPlatform::GlobalMemoryStatus(win::MEMORYSTATUS& record) {
    readMemoryStatus(roots_, record);
}

std::uint64_t LinuxPlatform::GetTickCount64() { return readUptimeMs(roots_); }

int LinuxPlatform::GetSystemMetrics(int index) {
    const ScreenSize size = readScreenSize(roots_);
    // Index 0 is SM_CXSCREEN and 1 is SM_CYSCREEN; other metrics answer 0.
    return index == 0 ? size.width : index == 1 ? size.height : 0;
}

int LinuxPlatform::GetKeyboardType(int typeFlag) {
    // Flag 0 asks for the keyboard type and 2 for its number of function keys, which is derived
    // from that same type so the two agree. Other flags, the subtype among them, answer 0.
    switch (typeFlag) {
        case 0:
            return readKeyboardType(roots_);
        case 2:
            return functionKeysFor(readKeyboardType(roots_));
        default:
            return 0;
    }
}

std::optional<std::uint32_t> LinuxPlatform::ProcessorMHz() { return readProcessorMHz(roots_); }

ProcessorIdentity LinuxPlatform::ProcessorNames() {
    const LinuxProcessorIdentity identity = readProcessorIdentity(roots_);
    return {linuxTextToAnsi(identity.name), linuxTextToAnsi(identity.vendor)};
}

std::uint32_t LinuxPlatform::GetTempPathA(std::uint32_t size, char* buffer) {
    // GetTempPathA takes the size before the buffer, the reverse of the two directory calls below;
    // the helper wants the buffer first.
    return putDirectoryAnswer(ansiOf(tempDirectory()), buffer, size);
}

std::uint32_t LinuxPlatform::GetSystemDirectoryA(char* buffer, std::uint32_t size) {
    return putDirectoryAnswer(ansiOf(systemDirectory(roots_)), buffer, size);
}

std::uint32_t LinuxPlatform::GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
    return putDirectoryAnswer(ansiOf(windowsDirectory(roots_)), buffer, size);
}

int LinuxPlatform::GetComputerNameA(char* buffer, std::uint32_t* size) {
    return putNameAnswer(ansiOf(computerName(roots_)), buffer, size);
}

int LinuxPlatform::GetUserNameA(char* buffer, std::uint32_t* size) {
    return putNameAnswer(ansiOf(userName(roots_)), buffer, size);
}

PrinterAnswer LinuxPlatform::DefaultPrinter() {
    // The user name is passed as a callable, so it is looked up only if the printer reader asks
    // for it; an unknown user becomes an empty string.
    PrinterFacts facts =
        readDefaultPrinter(roots_, [this] { return userName(roots_).value_or(std::string()); });
    PrinterAnswer answer;
    if (facts.name) {
        answer.name = linuxTextToAnsi(*facts.name);
    } else {
        answer.error = linuxTextToAnsi(facts.error);
    }
    return answer;
}

// mount is an output as well: it stays set when the device gave no facts, which lets
// VolumeLabelEntry fall back to the mount point.
std::optional<VolumeFacts> LinuxPlatform::volumeAt(const std::string& ansiRoot,
                                                   std::optional<MountFacts>& mount) {
    mount = findMount(roots_, ansiToLinuxText(ansiRoot));
    if (!mount) return std::nullopt;
    std::optional<VolumeFacts> facts;
    // A source such as "/dev/sda1" is probed by its path; a name like "tmpfs" has no leading slash
    // and is not tried as a device.
    if (mount->source.starts_with("/") && pathExists(mount->source))
        facts = probeVolume(roots_, mount->source);
    if (!facts) {
        // The source path may be absent or give nothing, so the device is looked up again by the
        // major:minor number of the mount.
        if (auto node = deviceNode(roots_, mount->majorMinor)) facts = probeVolume(roots_, *node);
    }
    // The udev links name no type: the mount's own is the file system's.
    if (facts && facts->type.empty()) facts->type = mount->fileSystem;
    return facts;
}

int LinuxPlatform::GetVolumeInformationA(const std::string& root, std::uint32_t* serial) {
    std::optional<MountFacts> mount;
    const auto facts = volumeAt(root, mount);
    // Each failure returns 0 before serial is written, so the caller's value is left as it was.
    if (!facts) return 0;
    const auto value = serialFromUuid(facts->uuid, facts->type);
    if (!value) return 0;
    if (serial != nullptr) *serial = *value;
    return 1;
}

std::optional<std::string> LinuxPlatform::VolumeLabelEntry(const std::string& root) {
    std::optional<MountFacts> mount;
    const auto facts = volumeAt(root, mount);
    // nullopt means nothing is mounted at the root; a mounted volume without a label answers an
    // empty string.
    if (!mount) return std::nullopt;
    if (facts) return linuxTextToAnsi(facts->label);
    // A device that cannot be read: the file system itself may still name its label. One
    // without a device (tmpfs, a network share) has none.
    return linuxTextToAnsi(labelFromMountPoint(*mount).value_or(std::string()));
}

AdaptersAnswer LinuxPlatform::GetAdaptersInfo() {
    AdaptersAnswer answer;
    // A list given through useAddresses replaces the kernel's even when it is empty, because the
    // optional itself is tested, not its content.
    const auto facts = readAdapters(roots_, addresses_ ? *addresses_ : liveIpv4Addresses());
    if (!facts) {
        answer.sizeResult = win::kErrorInvalidParameter;
        return answer;
    }
    if (facts->empty()) {
        answer.sizeResult = win::kErrorNoData;
        return answer;
    }
    // The vector gets its full size before any record is linked. Growing it inside the loop could
    // move the records and leave Next pointing at freed memory.
    adapters_.assign(facts->size(), win::IP_ADAPTER_INFO{});
    for (std::size_t i = 0; i < facts->size(); ++i) {
        const AdapterFacts& f = (*facts)[i];
        win::IP_ADAPTER_INFO& record = adapters_[i];
        copyField(record.Description, linuxTextToAnsi(f.description));
        // The Win32 record holds 8 address bytes, so a longer hardware address is cut; a 6-byte
        // MAC gives length 6.
        record.AddressLength = static_cast<std::uint32_t>(std::min<std::size_t>(f.mac.size(), 8));
        std::copy_n(f.mac.begin(), record.AddressLength, record.Address.begin());
        setAddress(record.IpAddressList, f.address, f.mask);
        setAddress(record.GatewayList, f.gateway);
        if (f.lease) {
            setAddress(record.DhcpServer, f.lease->server);
            setAddress(record.PrimaryWinsServer, f.lease->primaryWins);
            setAddress(record.SecondaryWinsServer, f.lease->secondaryWins);
            // Without the lease's times there is nothing to show for them.
            record.DhcpEnabled = f.lease->timesKnown ? 1 : 0;
            record.LeaseObtained = f.lease->obtained;
            record.LeaseExpires = f.lease->expires;
        }
        // The records are chained in the order of facts, and the last one ends the list with null.
        record.Next = i + 1 < facts->size() ? &adapters_[i + 1] : nullptr;
    }
    // The size query of the Win32 protocol reports an overflow when there is data to fetch; the
    // fill that follows then succeeds.
    answer.sizeResult = win::kErrorBufferOverflow;
    answer.fillResult = win::kErrorSuccess;
    answer.first = &adapters_.front();
    return answer;
}

NetworkParamsAnswer LinuxPlatform::GetNetworkParams() {
    NetworkParamsAnswer answer;
    const ResolverFacts facts = readResolver(roots_);
    answer.sizeResult = win::kErrorBufferOverflow;
    copyField(answer.info.HostName, linuxTextToAnsi(facts.hostName));
    copyField(answer.info.DomainName, linuxTextToAnsi(facts.domainName));
    // This drops the entries an earlier answer's Next pointers led to.
    dnsServers_.clear();
    win::IP_ADDR_STRING* last = &answer.info.DnsServerList;
    for (std::size_t i = 0; i < facts.dnsServers.size(); ++i) {
        win::IP_ADDR_STRING* entry = last;
        if (i > 0) {
            // The first server sits in the answer itself and only the later ones come here. A
            // deque keeps its elements in place on emplace_back, so the links made earlier stay
            // valid.
            entry = &dnsServers_.emplace_back();
            last->Next = entry;
        }
        setAddress(*entry, facts.dnsServers[i]);
        last = entry;
    }
    return answer;
}

PrimaryDomainAnswer LinuxPlatform::QueryPrimaryDomain() {
    PrimaryDomainAnswer answer;
    const MembershipFacts facts = readMembership(roots_);
    if (facts.kind == MembershipFacts::Kind::Unknown) {
        answer.openStatus = kNoPolicy;
        return answer;
    }
    domainName_ = linuxTextToUtf16(facts.name);
    // Length is a 16-bit count of bytes: 32767 units make 65534, while 32768 would make 65536 and
    // wrap to 0.
    if (domainName_.size() > 32767) domainName_.resize(32767);
    answer.info.Name.Length = static_cast<std::uint16_t>(domainName_.size() * 2);
    answer.info.Name.MaximumLength = answer.info.Name.Length;
    answer.info.Name.Buffer = domainName_.data();
    // A Sid marks a domain and null a workgroup, as in the Win32 record.
    answer.info.Sid = facts.kind == MembershipFacts::Kind::Domain ? domainSid_ : nullptr;
    return answer;
}

}  // namespace tansaku::probes::linuxfs
