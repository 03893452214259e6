// SPDX-License-Identifier: MIT
#include "probes/win32/win32_platform.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/text/cp932.h"
#include "probes/cls_system.h"
#include "probes/hardware_texts.h"
#include "probes/name_buffers.h"
#include "probes/probe_text.h"
#include "probes/win32/win32_calls.h"

namespace tansaku::probes {

// Builds the Windows source of system facts and turns Windows' answers into the probes' own
// records. Text arrives from most calls as UTF-16, is cut at its NUL and goes through ansiOf to
// become code page 932. The iphlpapi records hold ANSI text instead, which systemAnsiField
// converts by way of UTF-16. Answers of unknown length are fetched by asking for the size or by
// retrying with a larger buffer. Adapter lists, further DNS servers and the domain name stay in
// members that the returned answers point into, so a caller must finish with one answer before
// asking the same question again.
std::unique_ptr<SystemPlatform> makeDefaultPlatform() {
    return std::make_unique<win32::Win32Platform>();
}

}  // namespace tansaku::probes

namespace tansaku::probes::win32 {

namespace {

// Chains longer than this are no answer to believe (a loop in a broken record).
constexpr std::size_t kMostRecords = 256;
// The longest Win32 path, in characters.
constexpr DWORD kLongestPath = 32767;

// The cast works because wchar_t is 16 bits wide on Windows and holds the same UTF-16 units as
// char16_t. The length is explicit, so the text needs no NUL.
std::u16string textOf(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::string ansiOf(const wchar_t* text, std::size_t length) {
    return hikyaku::cp932::encode(textOf(text, length));
}

std::wstring wideOf(const std::string& ansi) {
    const std::u16string text = hikyaku::cp932::decode(ansi);
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

// A NUL-terminated field of the system's ANSI code page, as code page 932 bytes. On a
// Japanese system the two are the same; elsewhere Windows reads its own code page.
std::string systemAnsiField(const char* field, std::size_t size) {
    // The search stops at the field's size, so a field filled to its last byte without a NUL is
    // taken whole.
    const std::size_t length = std::find(field, field + size, '\0') - field;
    // The empty field must leave here: MultiByteToWideChar treats a length of 0 as an error.
    if (length == 0 || ::GetACP() == 932) return std::string(field, length);
    // This first call only counts the UTF-16 units. As the length is given explicitly, the count
    // includes no NUL and the string below is exactly the text.
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(length), nullptr, 0);
    // If Windows cannot convert the field, its bytes are handed on as they are instead of being
    // lost.
    if (wide <= 0) return std::string(field, length);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(length), text.data(), wide);
    return ansiOf(text.data(), text.size());
}

template <std::size_t N>
void putField(std::array<char, N>& field, const std::string& ansi) {
    // Clearing the whole field first removes any earlier text and supplies the NUL, since at most
    // N - 1 bytes are copied over it. A 200-byte text in a 128-byte field keeps its first 127
    // bytes.
    field.fill('\0');
    std::memcpy(field.data(), ansi.data(), std::min(ansi.size(), N - 1));
}

template <std::size_t N>
void copySystemField(std::array<char, N>& field, const char* source, std::size_t size) {
    putField(field, systemAnsiField(source, size));
}

// Copies one entry without its chain. The source's Next points into the caller's temporary buffer,
// so it is not carried over; a caller that wants a list links the copies itself.
void copyAddress(win::IP_ADDR_STRING& to, const ::IP_ADDR_STRING& from) {
    copySystemField(to.IpAddress, from.IpAddress.String, sizeof(from.IpAddress.String));
    copySystemField(to.IpMask, from.IpMask.String, sizeof(from.IpMask.String));
    to.Context = from.Context;
    to.Next = nullptr;
}

// A directory call of the wide family: the whole path, however long.
template <typename Call>
std::optional<std::string> wholeDirectory(Call call) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    // The needed size can change between two calls, so the loop asks again a few times and then
    // gives up.
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD returned = call(static_cast<DWORD>(buffer.size()), buffer.data());
        if (returned == 0) return std::nullopt;
        // On success these calls return the length without the NUL; when the buffer is too small
        // they return the size needed with it. The comparison tells the two apart: a 300-character
        // path first returns 301 against a buffer of 261, then 300 against one of 301, and is
        // accepted.
        if (returned < buffer.size()) return ansiOf(buffer.data(), returned);
        // Refuses a size beyond the longest path and its NUL, before it becomes an allocation.
        if (returned > kLongestPath + 1) return std::nullopt;
        buffer.assign(returned, L'\0');
    }
    return std::nullopt;
}

// A name call of the wide family (the size in and out in characters).
template <typename Call>
std::optional<std::string> wholeName(Call call, DWORD size) {
    // The caller passes the largest size the name can have, NUL included, because there is no
    // second try with a bigger buffer.
    std::wstring buffer(size, L'\0');
    DWORD length = size;
    if (!call(buffer.data(), &length)) return std::nullopt;
    // The computer name's size comes back without the NUL, the user name's with it.
    const std::size_t end =
        std::find(buffer.begin(), buffer.begin() + std::min<DWORD>(length, size), L'\0') -
        buffer.begin();
    return ansiOf(buffer.data(), end);
}

// A registry text in code page 932, without the blanks around it.
std::string trimmedAnsi(const std::wstring& text) {
    // A text of blanks alone gives an empty result, which ProcessorNames treats like a missing
    // value.
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    const std::size_t last = text.find_last_not_of(L" \t");
    return ansiOf(text.data() + first, last - first + 1);
}

// The maker named by the first word of a processor identifier, where it names one.
std::string makerOfIdentifier(const std::string& identifier) {
    // Without a blank, find gives npos and substr takes the whole text. "Intel64 Family 6 Model
    // 158" gives "Intel64" and so "Intel", while "x86 Family 6" matches no case and gives an empty
    // maker.
    const std::string word = identifier.substr(0, identifier.find(' '));
    if (word == "Intel64" || word == "EM64T" || word == "GenuineIntel") return "Intel";
    if (word == "AMD64" || word == "AuthenticAMD") return "AMD";
    // Compares only the start of the word, so "ARMv8" counts as well as "ARM".
    if (word.rfind("ARM", 0) == 0) return "ARM";
    return {};
}

// FormatMessageW's text for a system error code, without its line end.
std::u16string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER Windows allocates the text and writes its address into
    // the pointer, hence the cast of &text; the block must be released with LocalFree.
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
    // passed for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message;
    if (length > 0 && text != nullptr) message = textOf(text, length);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' '))
        message.pop_back();
    // A code without a system text still gives a readable message that carries its number, such as
    // "エラー 1801".
    if (message.empty()) message = u"エラー " + decimalUnsigned(code);
    return message;
}

}  // namespace

Win32Platform::Win32Platform() : Win32Platform(std::make_shared<Win32Calls>()) {}

// The calls object is shared, so a test can keep its own pointer to it and change the scripted
// answers while the platform is in use.
Win32Platform::Win32Platform(std::shared_ptr<Win32Calls> calls) : calls_(std::move(calls)) {}

Win32Platform::~Win32Platform() = default;

// Returns 1 with the record filled, or 0 with the record untouched.
int Win32Platform::GetVersionExA(win::OSVERSIONINFOA& record) {
    OSVERSIONINFOEXW info{};
    // Windows uses this size to tell the extended record from the shorter one, so it must be set
    // before the call.
    info.dwOSVersionInfoSize = sizeof(info);
    if (calls_->RtlGetVersion(info) != 0) return 0;
    record.dwMajorVersion = info.dwMajorVersion;
    record.dwMinorVersion = info.dwMinorVersion;
    record.dwBuildNumber = info.dwBuildNumber;
    record.dwPlatformId = info.dwPlatformId;
    const std::size_t length =
        std::find(std::begin(info.szCSDVersion), std::end(info.szCSDVersion), L'\0') -
        std::begin(info.szCSDVersion);
    putField(record.szCSDVersion, ansiOf(info.szCSDVersion, length));
    record.szPlatformName.fill('\0');
    return 1;
}

void Win32Platform::GetSystemInfo(win::SYSTEM_INFO& record) {
    SYSTEM_INFO info{};
    calls_->GetSystemInfo(info);
    // The mask of the first 32 processors: the record's field is 32 bits wide.
    record.dwActiveProcessorMask = static_cast<std::uint32_t>(info.dwActiveProcessorMask);
    record.dwNumberOfProcessors = info.dwNumberOfProcessors;
    record.dwProcessorType = info.dwProcessorType;
    record.wProcessorLevel = info.wProcessorLevel;
    record.wProcessorRevision = info.wProcessorRevision;
}

// There is no result to report a failure with: the record then keeps the values the caller put in
// it.
void Win32Platform::GlobalMemoryStatus(win::MEMORYSTATUS& record) {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the length is set beforehand.
    status.dwLength = sizeof(status);
    if (!calls_->GlobalMemoryStatusEx(status)) return;
    record.dwMemoryLoad = status.dwMemoryLoad;
    record.ullTotalPhys = status.ullTotalPhys;
    record.ullAvailPhys = status.ullAvailPhys;
    record.ullTotalPageFile = status.ullTotalPageFile;
    record.ullAvailPageFile = status.ullAvailPageFile;
    record.ullTotalVirtual = status.ullTotalVirtual;
    record.ullAvailVirtual = status.ullAvailVirtual;
}

std::uint64_t Win32Platform::GetTickCount64() { return calls_->GetTickCount64(); }

int Win32Platform::GetSystemMetrics(int index) { return calls_->GetSystemMetrics(index); }

int Win32Platform::GetKeyboardType(int typeFlag) { return calls_->GetKeyboardType(typeFlag); }

std::optional<std::uint32_t> Win32Platform::ProcessorMHz() {
    DWORD mhz = 0;
    if (calls_->ProcessorMHzValue(mhz) != ERROR_SUCCESS) return std::nullopt;
    return mhz;
}

ProcessorIdentity Win32Platform::ProcessorNames() {
    // A value that cannot be read becomes an empty text, so the fallbacks below handle a missing
    // value and a blank one alike.
    auto value = [this](const wchar_t* name) {
        std::wstring text;
        if (calls_->ProcessorTextValue(name, text) != ERROR_SUCCESS) return std::string();
        return std::string(trimmedAnsi(text));
    };
    ProcessorIdentity identity;
    // Intel's names come padded with blanks in front.
    identity.name = value(L"ProcessorNameString");
    const std::string identifier = value(L"Identifier");
    // Without a name of its own, the identifier ("Intel64 Family 6 Model 158 Stepping 10").
    if (identity.name.empty()) identity.name = identifier;
    // The vendor text is tried first; only when it yields no maker is one derived from the
    // identifier's first word.
    identity.vendor = x86MakerName(value(L"VendorIdentifier"));
    if (identity.vendor.empty()) identity.vendor = makerOfIdentifier(identifier);
    return identity;
}

std::uint32_t Win32Platform::GetTempPathA(std::uint32_t size, char* buffer) {
    // GetTempPathW takes the size first and the two directory calls below take the buffer first;
    // each lambda brings its call into the one order wholeDirectory uses.
    const auto path =
        wholeDirectory([this](DWORD n, wchar_t* b) { return calls_->GetTempPathW(n, b); });
    return putDirectoryAnswer(path, buffer, size);
}

std::uint32_t Win32Platform::GetSystemDirectoryA(char* buffer, std::uint32_t size) {
    const auto path = wholeDirectory(
        [this](DWORD n, wchar_t* b) { return DWORD{calls_->GetSystemDirectoryW(b, n)}; });
    return putDirectoryAnswer(path, buffer, size);
}

std::uint32_t Win32Platform::GetWindowsDirectoryA(char* buffer, std::uint32_t size) {
    const auto path = wholeDirectory(
        [this](DWORD n, wchar_t* b) { return DWORD{calls_->GetWindowsDirectoryW(b, n)}; });
    return putDirectoryAnswer(path, buffer, size);
}

int Win32Platform::GetComputerNameA(char* buffer, std::uint32_t* size) {
    const auto name =
        wholeName([this](wchar_t* b, DWORD* n) { return calls_->GetComputerNameW(b, n); },
                  MAX_COMPUTERNAME_LENGTH + 1);
    return putNameAnswer(name, buffer, size);
}

int Win32Platform::GetUserNameA(char* buffer, std::uint32_t* size) {
    // UNLEN (256) and the NUL.
    const auto name =
        wholeName([this](wchar_t* b, DWORD* n) { return calls_->GetUserNameW(b, n); }, 257);
    return putNameAnswer(name, buffer, size);
}

PrinterAnswer Win32Platform::DefaultPrinter() {
    PrinterAnswer answer;
    DWORD size = 0;
    DWORD error = ERROR_SUCCESS;
    std::wstring buffer;
    // Asked without a buffer, the call is expected to fail and report the size needed, NUL
    // included. Should it succeed instead, the buffer stays empty and the answer below is that no
    // default printer is set.
    if (!calls_->GetDefaultPrinterW(nullptr, &size)) {
        // The error is read straight after the failed call, because a later Windows call may
        // replace it.
        error = ::GetLastError();
        // Only a plausible size leads to the second call; otherwise the first error stands and its
        // system text becomes the answer.
        if (error == ERROR_INSUFFICIENT_BUFFER && size > 0 && size <= kLongestPath) {
            buffer.assign(size, L'\0');
            error =
                calls_->GetDefaultPrinterW(buffer.data(), &size) ? ERROR_SUCCESS : ::GetLastError();
        }
    }
    if (error == ERROR_SUCCESS && !buffer.empty()) {
        answer.name =
            ansiOf(buffer.data(), std::find(buffer.begin(), buffer.end(), L'\0') - buffer.begin());
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS) {
        // What the print spooler answers when no printer is the default.
        answer.error = hikyaku::cp932::encode(u"既定のプリンタが設定されていません。");
    } else {
        answer.error = hikyaku::cp932::encode(systemMessage(error));
    }
    return answer;
}

// Returns 1 on success and 0 on failure, when the serial is left as it was. A null serial is
// allowed and turns the call into a test of whether the volume can be read.
int Win32Platform::GetVolumeInformationA(const std::string& root, std::uint32_t* serial) {
    const QuietDriveErrors quiet;
    DWORD value = 0, longest = 0, flags = 0;
    const std::wstring wideRoot = wideOf(root);
    if (!calls_->GetVolumeInformationW(wideRoot.c_str(), nullptr, 0, &value, &longest, &flags,
                                       nullptr, 0))
        return 0;
    if (serial != nullptr) *serial = value;
    return 1;
}

std::optional<std::string> Win32Platform::VolumeLabelEntry(const std::string& root) {
    // The guard must be in place before the volume is touched, and it lasts until the method
    // returns.
    const QuietDriveErrors quiet;
    wchar_t label[MAX_PATH + 1] = {};
    DWORD value = 0, longest = 0, flags = 0;
    const std::wstring wideRoot = wideOf(root);
    if (!calls_->GetVolumeInformationW(wideRoot.c_str(), label, MAX_PATH + 1, &value, &longest,
                                       &flags, nullptr, 0))
        return std::nullopt;
    // A volume without a label gives an empty text, which differs from the nullopt of a volume
    // that could not be read.
    return ansiOf(label, std::find(std::begin(label), std::end(label), L'\0') - std::begin(label));
}

AdaptersAnswer Win32Platform::GetAdaptersInfo() {
    AdaptersAnswer answer;
    ULONG size = 0;
    answer.sizeResult = calls_->GetAdaptersInfo(nullptr, &size);
    // Overflow with a size is the expected reply to the question without a buffer. Other results,
    // such as the one for a machine without adapters, go back in sizeResult with no list.
    if (answer.sizeResult != ERROR_BUFFER_OVERFLOW || size == 0) return answer;
    // Records of the platform's own alignment, one more than asked for, zero-filled.
    std::vector<::IP_ADAPTER_INFO> buffer(size / sizeof(::IP_ADAPTER_INFO) + 2);
    // The capacity passed is that of the whole enlarged buffer, so an adapter that appears between
    // the two calls can still fit. If the list has outgrown even that, fillResult says so.
    ULONG filled = static_cast<ULONG>(buffer.size() * sizeof(::IP_ADAPTER_INFO));
    answer.fillResult = calls_->GetAdaptersInfo(buffer.data(), &filled);
    if (answer.fillResult != ERROR_SUCCESS) return answer;

    // Cleared only once the new list has arrived, so a failed call leaves the storage of the
    // previous answer intact. After this line, pointers from that answer are no longer valid.
    adapters_.clear();
    for (const ::IP_ADAPTER_INFO* from = buffer.data();
         from != nullptr && adapters_.size() < kMostRecords; from = from->Next) {
        // This reference holds only for the current round, as the next emplace_back may move the
        // vector's elements.
        win::IP_ADAPTER_INFO& to = adapters_.emplace_back();
        copySystemField(to.Description, from->Description, sizeof(from->Description));
        // Both address arrays hold 8 bytes, so the limit bounds the reading and the writing of the
        // copy below.
        to.AddressLength = std::min<UINT>(from->AddressLength, 8);
        std::copy_n(from->Address, to.AddressLength, to.Address.begin());
        // A DHCP adapter without lease times (Wine's, or one still waiting for its lease)
        // has no lease to show: not the first second of 1970.
        const bool leaseKnown = from->LeaseObtained != 0 || from->LeaseExpires != 0;
        // With DHCP on and both lease times 0 this gives 0; a single lease time other than 0 is
        // enough to give 1.
        to.DhcpEnabled = from->DhcpEnabled != 0 && leaseKnown ? 1 : 0;
        copyAddress(to.IpAddressList, from->IpAddressList);
        copyAddress(to.GatewayList, from->GatewayList);
        copyAddress(to.DhcpServer, from->DhcpServer);
        copyAddress(to.PrimaryWinsServer, from->PrimaryWinsServer);
        copyAddress(to.SecondaryWinsServer, from->SecondaryWinsServer);
        to.LeaseObtained = static_cast<std::int64_t>(from->LeaseObtained);
        to.LeaseExpires = static_cast<std::int64_t>(from->LeaseExpires);
    }
    // The records are linked only after the last one is added, since a growing vector moves its
    // elements and would leave earlier links dangling. The last record keeps its null Next and
    // ends the list.
    for (std::size_t i = 0; i + 1 < adapters_.size(); ++i) adapters_[i].Next = &adapters_[i + 1];
    answer.first = adapters_.empty() ? nullptr : &adapters_.front();
    return answer;
}

NetworkParamsAnswer Win32Platform::GetNetworkParams() {
    NetworkParamsAnswer answer;
    ULONG size = 0;
    answer.sizeResult = calls_->GetNetworkParams(nullptr, &size);
    if (answer.sizeResult != ERROR_BUFFER_OVERFLOW || size == 0) return answer;
    // The vector zero-fills its records and has at least two, so front() below is valid even if
    // nothing is written into it.
    std::vector<::FIXED_INFO> buffer(size / sizeof(::FIXED_INFO) + 2);
    ULONG filled = static_cast<ULONG>(buffer.size() * sizeof(::FIXED_INFO));
    // The fill call's result is not examined: a failed call leaves the zeroed record.
    calls_->GetNetworkParams(buffer.data(), &filled);
    const ::FIXED_INFO& info = buffer.front();
    copySystemField(answer.info.HostName, info.HostName, sizeof(info.HostName));
    copySystemField(answer.info.DomainName, info.DomainName, sizeof(info.DomainName));
    copyAddress(answer.info.DnsServerList, info.DnsServerList);
    dnsServers_.clear();
    // The first server lies in the answer itself and the others in dnsServers_; last marks the
    // entry whose Next is to be set. Copying the answer is harmless to the chain, because its
    // links point into the member and not into the answer.
    win::IP_ADDR_STRING* last = &answer.info.DnsServerList;
    for (const ::IP_ADDR_STRING* from = info.DnsServerList.Next;
         from != nullptr && dnsServers_.size() < kMostRecords; from = from->Next) {
        // A deque keeps its elements in place when it grows at the end, so each entry can be
        // linked at once, unlike the adapters in their vector.
        win::IP_ADDR_STRING& entry = dnsServers_.emplace_back();
        copyAddress(entry, *from);
        last->Next = &entry;
        last = &entry;
    }
    return answer;
}

PrimaryDomainAnswer Win32Platform::QueryPrimaryDomain() {
    PrimaryDomainAnswer answer;
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE policy = nullptr;
    answer.openStatus =
        calls_->LsaOpenPolicy(nullptr, &attributes, POLICY_VIEW_LOCAL_INFORMATION, &policy);
    if (answer.openStatus != 0) return answer;
    void* buffer = nullptr;
    answer.queryStatus =
        calls_->LsaQueryInformationPolicy(policy, PolicyPrimaryDomainInformation, &buffer);
    // A success without a record is turned into a failure, so that the code below and the caller
    // can rely on status 0 meaning a filled answer.
    if (answer.queryStatus == 0 && buffer == nullptr) {
        answer.queryStatus = static_cast<std::int32_t>(0xC0000001u);  // STATUS_UNSUCCESSFUL
    }
    if (answer.queryStatus == 0) {
        const auto* info = static_cast<const POLICY_PRIMARY_DOMAIN_INFO*>(buffer);
        // The name is copied into the member because the record's memory goes back to LSA before
        // the method returns.
        domainName_.clear();
        if (info->Name.Buffer != nullptr)
            domainName_ = textOf(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
        // Lengths are in bytes, as in the Windows record: "WORK" has 4 characters and gives 8. The
        // text is delimited by this length, not by a NUL.
        answer.info.Name.Length = static_cast<std::uint16_t>(domainName_.size() * 2);
        answer.info.Name.MaximumLength = answer.info.Name.Length;
        answer.info.Name.Buffer = domainName_.data();
        // Only whether the pointer is null carries meaning. It leads to a placeholder byte and not
        // to a SID, so it must not be read as one.
        answer.info.Sid = info->Sid != nullptr ? &domainSid_ : nullptr;
    }
    // Frees the record whenever one was returned, whatever the status; the policy handle is closed
    // on each path that opened it.
    if (buffer != nullptr) calls_->LsaFreeMemory(buffer);
    calls_->LsaClose(policy);
    return answer;
}

}  // namespace tansaku::probes::win32
