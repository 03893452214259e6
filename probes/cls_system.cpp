// SPDX-License-Identifier: MIT
#include "probes/cls_system.h"

#include <algorithm>

#include "base/text/cp932.h"
#include "probes/bas_microsoft_network.h"
#include "probes/bas_network_info.h"
#include "probes/hardware_texts.h"
#include "probes/name_buffers.h"
#include "probes/probe_text.h"
#include "probes/version_names.h"

namespace tansaku::probes {

// Answers each probe by asking the SystemPlatform it owns and handing the raw record to a
// formatting helper, which picks the text or the fallback. Strings from the platform's narrow
// calls are treated as CP932, and volume roots are encoded to it on the way in. The probes need no
// set order; the one result kept between calls is the adapter chain copied by NetworkInfo. The
// version probes share queryVersion, which prepares the record before each query.
clsSystem::clsSystem() : clsSystem(makeDefaultPlatform()) {}

// Takes sole ownership of the platform, which must not be null because the probes use it without a
// check. The adapter list starts with one blank record, the same state applyAdapters resets it to.
clsSystem::clsSystem(std::unique_ptr<SystemPlatform> platform)
    : platform_(std::move(platform)), adapterList_(1) {}

clsSystem::~clsSystem() = default;
// Moving takes the platform along and leaves the source with a null pointer, so a moved-from
// object may only be destroyed or assigned to.
clsSystem::clsSystem(clsSystem&&) noexcept = default;
clsSystem& clsSystem::operator=(clsSystem&&) noexcept = default;

void clsSystem::NetworkInfo(std::u16string& NetworkAdapter, std::u16string& NetworkMACAddress,
                            std::u16string& NetworkIPAddress, std::u16string& NetworkSubNetMasks,
                            std::u16string& NetworkDefaultGatewayAddress,
                            std::u16string& NetworkDNSAddress, std::u16string& NetworkHostName,
                            std::u16string& NetworkDomainName, std::u16string& NetworkDHCPAddress,
                            std::u16string& NetworkPrimaryWINSAddress,
                            std::u16string& NetworkSecondaryWINSAddress,
                            std::u16string& NetworkGetLease, std::u16string& NetworkExpireLease) {
    // Filled by position, so the order here must match the members of NetworkTexts; all are
    // strings, and the compiler would not notice a swap. The caller's values are copied in because
    // paths that write nothing must give them back unchanged.
    NetworkTexts texts{NetworkAdapter,
                       NetworkMACAddress,
                       NetworkIPAddress,
                       NetworkSubNetMasks,
                       NetworkDefaultGatewayAddress,
                       NetworkDNSAddress,
                       NetworkHostName,
                       NetworkDomainName,
                       NetworkDHCPAddress,
                       NetworkPrimaryWINSAddress,
                       NetworkSecondaryWINSAddress,
                       NetworkGetLease,
                       NetworkExpireLease};
    // The two steps write different members: this one leaves the DNS, host name and domain name
    // outputs to the next, except that neither stops the other when it fails.
    applyAdapters(platform_->GetAdaptersInfo(), adapterList_, texts);
    applyNetworkParams(platform_->GetNetworkParams(), texts);
    // Handed back only after both steps are done, so an exception in either leaves the caller's
    // strings as they were.
    NetworkAdapter = std::move(texts.NetworkAdapter);
    NetworkMACAddress = std::move(texts.NetworkMACAddress);
    NetworkIPAddress = std::move(texts.NetworkIPAddress);
    NetworkSubNetMasks = std::move(texts.NetworkSubNetMasks);
    NetworkDefaultGatewayAddress = std::move(texts.NetworkDefaultGatewayAddress);
    NetworkDNSAddress = std::move(texts.NetworkDNSAddress);
    NetworkHostName = std::move(texts.NetworkHostName);
    NetworkDomainName = std::move(texts.NetworkDomainName);
    NetworkDHCPAddress = std::move(texts.NetworkDHCPAddress);
    NetworkPrimaryWINSAddress = std::move(texts.NetworkPrimaryWINSAddress);
    NetworkSecondaryWINSAddress = std::move(texts.NetworkSecondaryWINSAddress);
    NetworkGetLease = std::move(texts.NetworkGetLease);
    NetworkExpireLease = std::move(texts.NetworkExpireLease);
}

void clsSystem::MicrosoftNetworkInfo(std::u16string& strNetworkType,
                                     std::u16string& strNetworkName) {
    applyPrimaryDomain(platform_->QueryPrimaryDomain(), strNetworkType, strNetworkName);
}

std::uint64_t clsSystem::TickCount() { return platform_->GetTickCount64(); }

void clsSystem::ScreenInfo(std::u16string& strResolution) {
    // Index 0 is the width of the primary screen in pixels and index 1 its height.
    const int width = platform_->GetSystemMetrics(0);
    const int height = platform_->GetSystemMetrics(1);
    strResolution = resolutionText(width, height);
}

void clsSystem::MemoryInfo(std::uint8_t& btePercentUsed, std::uint64_t& ullTotalPhys,
                           std::uint64_t& ullAvailPhys, std::uint64_t& ullTotalPageFile,
                           std::uint64_t& ullAvailPageFile, std::uint64_t& ullTotalVirtual,
                           std::uint64_t& ullAvailVirtual) {
    win::MEMORYSTATUS status;
    platform_->GlobalMemoryStatus(status);
    // Capped before narrowing, since a plain cast would wrap: 300 would come out as 44.
    btePercentUsed = static_cast<std::uint8_t>(std::min<std::uint32_t>(status.dwMemoryLoad, 255));
    ullTotalPhys = status.ullTotalPhys;
    ullAvailPhys = status.ullAvailPhys;
    ullTotalPageFile = status.ullTotalPageFile;
    ullAvailPageFile = status.ullAvailPageFile;
    ullTotalVirtual = status.ullTotalVirtual;
    ullAvailVirtual = status.ullAvailVirtual;
}

DefaultPrinterResult clsSystem::DefaultPrinter() {
    PrinterAnswer answer = platform_->DefaultPrinter();
    DefaultPrinterResult result;
    // Exactly one side of the result is filled: the name when the platform has one, else the error
    // text. Callers tell them apart by whether name holds a value, not by an empty error.
    if (answer.name) {
        result.name = hikyaku::cp932::decode(*answer.name);
    } else {
        result.error = hikyaku::cp932::decode(answer.error);
    }
    return result;
}

std::optional<std::uint8_t> clsSystem::FunctionKeys() {
    // Type 2 asks for the number of function keys; KeyboardType uses 0, which asks for the
    // keyboard's type.
    const int keys = platform_->GetKeyboardType(2);
    // Checked before the cast, because 256 would otherwise turn into a believable 0.
    if (keys < 0 || keys > 255) return std::nullopt;
    return static_cast<std::uint8_t>(keys);
}

std::u16string clsSystem::KeyboardType() { return keyboardTypeText(platform_->GetKeyboardType(0)); }

void clsSystem::SystemInfo(std::u16string& strProcessorType, std::u16string& strProcessorLevel,
                           std::u16string& strProcessorRevision, std::u16string& strProcessorSpeed,
                           std::int32_t& lngNumOfProcessors, std::int32_t& lngActiveProcessor) {
    win::SYSTEM_INFO info;
    platform_->GetSystemInfo(info);
    // The mask keeps its bit pattern in a signed result, so with processor 31 active the value is
    // negative; read it as bits, not as a number.
    lngActiveProcessor = static_cast<std::int32_t>(info.dwActiveProcessorMask);
    lngNumOfProcessors = static_cast<std::int32_t>(info.dwNumberOfProcessors);
    // An empty optional means the type is not in the table, and the platform is then asked for
    // names. Type and level are set together, so both come from the same source.
    if (auto type = processorTypeText(info.dwProcessorType)) {
        strProcessorType = std::move(*type);
        strProcessorLevel = processorLevelText(info.wProcessorLevel);
    } else {
        // The tables describe the processors of their day; a later one (every 64-bit
        // processor, every Linux record) goes by its own name and its maker's family.
        const ProcessorIdentity identity = platform_->ProcessorNames();
        // When the platform has no name either, strProcessorType keeps the caller's text, while
        // the level is still written.
        if (!identity.name.empty()) strProcessorType = hikyaku::cp932::decode(identity.name);
        strProcessorLevel =
            processorFamilyText(hikyaku::cp932::decode(identity.vendor), info.wProcessorLevel);
    }
    // Level and revision come from the record in both cases, so this does not depend on which
    // branch ran.
    strProcessorRevision = processorRevisionText(info.wProcessorLevel, info.wProcessorRevision);
    // One reading of the clock serves both the test and the text, so a clock that
    // vanishes between two readings cannot give "0 MHz".
    strProcessorSpeed = processorSpeedText(ProcessorMHz());
}

// HiByte and LoByte are static and need no platform, so they work without a clsSystem object.
std::uint8_t clsSystem::HiByte(std::int16_t wParam) { return hiByte(wParam); }

std::uint8_t clsSystem::LoByte(std::int16_t wParam) { return loByte(wParam); }

std::u16string clsSystem::TempDir() {
    return readDirectory(
        [this](std::string& buffer) {
            // The size is read from the buffer at the time of the call, so it stays right if the
            // buffer is resized between calls. GetTempPathA takes the size first, while the system
            // and Windows directory calls take the buffer first.
            return platform_->GetTempPathA(static_cast<std::uint32_t>(buffer.size()),
                                           buffer.data());
        },
        platform_->PathSeparator());
}

std::u16string clsSystem::SystemDir() {
    return readDirectory(
        [this](std::string& buffer) {
            return platform_->GetSystemDirectoryA(buffer.data(),
                                                  static_cast<std::uint32_t>(buffer.size()));
        },
        platform_->PathSeparator());
}

std::u16string clsSystem::WinDir() {
    return readDirectory(
        [this](std::string& buffer) {
            return platform_->GetWindowsDirectoryA(buffer.data(),
                                                   static_cast<std::uint32_t>(buffer.size()));
        },
        platform_->PathSeparator());
}

std::u16string clsSystem::ComputerName() {
    NameBuffer buffer = blankNameBuffer();
    // Passed by pointer as the buffer's capacity. The value the call may store there is not used
    // afterwards; nameText gets only the return code and the buffer.
    std::uint32_t size = kNameBufferSize;
    return nameText(platform_->GetComputerNameA(buffer.data(), &size), buffer);
}

std::u16string clsSystem::UserName() {
    NameBuffer buffer = blankNameBuffer();
    std::uint32_t size = kNameBufferSize;
    return nameText(platform_->GetUserNameA(buffer.data(), &size), buffer);
}

std::u16string clsSystem::SerialNumber(std::u16string_view strRoot) {
    // Starts at 0 so that the value handed on is defined even when the call fails and writes
    // nothing; the return code goes along to tell failure from a real serial.
    std::uint32_t serial = 0;
    const int returned = platform_->GetVolumeInformationA(hikyaku::cp932::encode(strRoot), &serial);
    return serialNumberText(returned, serial);
}

std::u16string clsSystem::VolumeLabel(std::u16string_view strRoot) {
    std::optional<std::string> entry = platform_->VolumeLabelEntry(hikyaku::cp932::encode(strRoot));
    // A missing entry is passed on as nullopt and not as an empty string, so volumeLabelText can
    // tell it from an entry whose label is empty.
    if (!entry) return volumeLabelText(std::nullopt);
    return volumeLabelText(hikyaku::cp932::decode(*entry));
}

// Clears the record before each query, so no field of an earlier answer survives a failure.
// Callers must pass the returned code on with the record, since the record alone does not show
// whether the query worked.
int clsSystem::queryVersion(win::OSVERSIONINFOA& record) {
    record = win::OSVERSIONINFOA{};
    // GetVersionExA expects the caller to state the record's size first. The Windows layout has
    // five 32-bit fields and 128 characters: 20 + 128 = 148 bytes.
    record.dwOSVersionInfoSize = 148;
    return platform_->GetVersionExA(record);
}

void clsSystem::WinVer_Original(std::int16_t& intMajor, std::int16_t& intMinor,
                                std::u16string& strPlatform, std::u16string& strBuild) {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    // Differs from WinVer only in the set of platform names asked for, Coarse here and Fine there;
    // a change to the query belongs in queryVersion so that both follow.
    applyVersionRecord(result, record, PlatformNames::Coarse, intMajor, intMinor, strPlatform,
                       strBuild);
}

void clsSystem::WinVer(std::int16_t& intMajor, std::int16_t& intMinor, std::u16string& strPlatform,
                       std::u16string& strBuild) {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    applyVersionRecord(result, record, PlatformNames::Fine, intMajor, intMinor, strPlatform,
                       strBuild);
}

// This and the four tests after it each make a fresh query and leave the decision to the helper of
// the same name, which gets the return code as well as the record.
bool clsSystem::IsWin95() {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    return isWin95(result, record);
}

bool clsSystem::IsWin98() {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    return isWin98(result, record);
}

bool clsSystem::IsWinME() {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    return isWinME(result, record);
}

bool clsSystem::IsWinNT4() {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    return isWinNT4(result, record);
}

bool clsSystem::IsWin2000() {
    win::OSVERSIONINFOA record;
    const int result = queryVersion(record);
    return isWin2000(result, record);
}

// An unknown clock becomes 0, so in the result it cannot be told from a reported 0. SystemInfo
// passes the number straight to processorSpeedText.
std::int32_t clsSystem::ProcessorMHz() {
    const std::optional<std::uint32_t> mhz = platform_->ProcessorMHz();
    return mhz ? static_cast<std::int32_t>(*mhz) : 0;
}

std::u16string clsSystem::TrimNull(std::u16string_view text) { return trimNull(text); }

}  // namespace tansaku::probes
