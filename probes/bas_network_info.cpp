// SPDX-License-Identifier: MIT
#include "probes/bas_network_info.h"

#include <algorithm>

#include "probes/probe_text.h"

namespace tansaku::probes {

namespace {
// A chain longer than this is taken to be broken (a loop) and is cut there.
constexpr std::size_t kMaxChain = 4096;

// Pads a one-digit value with a zero (7 gives "07"); longer texts pass unchanged.
std::u16string twoDigits(std::int64_t value) {
    std::u16string text = decimal(value);
    return text.size() < 2 ? u"0" + text : text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 0000-03-01. With years that start in March the leap day comes last, so the
    // month arithmetic below needs no leap-year case.
    days += 719468;
    // An era is 400 years, 146097 days. The adjustment makes the division round down for negative
    // days: -1 gives era -1 and day 146096 of that era, where plain division would give era 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. For 1970-01-01 days is 719468, so era is 4,
    // doe 135080, yoe 369 and doy 306.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and 153 is the number of days in each run of five months from
    // March. A doy of 306 gives mp 10, hence day 1 and month 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1
    // = 1970.
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}
}  // namespace

std::u16string AnsiBytesToText(const char* field, std::size_t size) {
    return trimNull(ansiField(field, size));
}

std::u16string FormatMacAddress(const std::array<std::uint8_t, 8>& bytes, std::uint32_t length) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // The length comes from the record and may exceed the array, so it is capped before indexing;
    // a length of 0 gives an empty text.
    const std::size_t count = std::min<std::size_t>(length, bytes.size());
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += u'-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::u16string leaseDateText(std::int64_t secondsSince1970) {
    // Keep the day arithmetic far from overflow; such dates are nonsense anyway.
    constexpr std::int64_t kLimit = 253402300799;  // 9999-12-31 23:59:59
    const std::int64_t s = std::clamp<std::int64_t>(secondsSince1970, -kLimit, kLimit);
    std::int64_t days = s / 86400;
    std::int64_t rest = s % 86400;
    // Division truncates toward zero, so a time before 1970 borrows a day: -1 becomes day -1 with
    // 86399 seconds left, which reads 1969/12/31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    std::u16string text = decimal(year);
    while (text.size() < 4) text.insert(text.begin(), u'0');
    return text + u"/" + twoDigits(month) + u"/" + twoDigits(day) + u" " + twoDigits(rest / 3600) +
           u":" + twoDigits(rest / 60 % 60) + u":" + twoDigits(rest % 60);
}

void applyAdapters(const AdaptersAnswer& answer, std::vector<win::IP_ADAPTER_INFO>& list,
                   NetworkTexts& texts) {
    // Done before any return, so a failed query leaves one blank record and not the chain of an
    // earlier call.
    list.assign(1, win::IP_ADAPTER_INFO{});
    switch (answer.sizeResult) {
        // The size query is made without enough room, so "buffer overflow" is the answer that says
        // there are adapters to read; the other results end the walk here.
        case win::kErrorBufferOverflow:
            break;
        case win::kErrorNotSupported:
            texts.NetworkAdapter = u"このOSでは情報取得できません！";
            return;
        case win::kErrorInvalidParameter:
            texts.NetworkAdapter = u"情報取得に失敗しました！";
            return;
        case win::kErrorNoData:
            texts.NetworkAdapter = u"アダプタ情報が存在しません！";
            return;
        // Other codes leave the texts as the caller passed them.
        default:
            return;
    }
    if (answer.fillResult != win::kErrorSuccess || answer.first == nullptr) return;

    // The copies keep their Next pointers, which lead into the answer's records and not into list.
    // The answer must therefore stay alive during the walk, and later code should go through list
    // by index or iterator, not by Next.
    list[0] = *answer.first;
    for (const win::IP_ADAPTER_INFO* next = list[0].Next;
         next != nullptr && list.size() < kMaxChain; next = list.back().Next) {
        list.push_back(*next);
    }

    for (const win::IP_ADAPTER_INFO& adapter : list) {
        std::u16string description = AnsiBytesToText(adapter.Description);
        // Skipped before anything is written, so the values of an earlier adapter stand; if all
        // are PPP, the texts keep what they held on entry.
        if (description.starts_with(u"PPP")) continue;
        texts.NetworkAdapter = std::move(description);
        texts.NetworkMACAddress = FormatMacAddress(adapter.Address, adapter.AddressLength);
        texts.NetworkIPAddress = AnsiBytesToText(adapter.IpAddressList.IpAddress);
        texts.NetworkSubNetMasks = AnsiBytesToText(adapter.IpAddressList.IpMask);
        texts.NetworkDefaultGatewayAddress = AnsiBytesToText(adapter.GatewayList.IpAddress);
        texts.NetworkDHCPAddress = AnsiBytesToText(adapter.DhcpServer.IpAddress);
        texts.NetworkPrimaryWINSAddress = AnsiBytesToText(adapter.PrimaryWinsServer.IpAddress);
        texts.NetworkSecondaryWINSAddress = AnsiBytesToText(adapter.SecondaryWinsServer.IpAddress);
        // Lease times mean something only for an adapter that uses DHCP and has an address. The
        // other branch clears them, so the lease of an adapter earlier in the list is not shown
        // with this one's address.
        if (texts.NetworkIPAddress != u"0.0.0.0" && adapter.DhcpEnabled != 0) {
            texts.NetworkGetLease = leaseDateText(adapter.LeaseObtained);
            texts.NetworkExpireLease = leaseDateText(adapter.LeaseExpires);
        } else {
            texts.NetworkGetLease.clear();
            texts.NetworkExpireLease.clear();
        }
    }
}

void applyNetworkParams(const NetworkParamsAnswer& answer, NetworkTexts& texts) {
    switch (answer.sizeResult) {
        // As with the adapters, this code from the size query is the one that leads on to the
        // data.
        case win::kErrorBufferOverflow:
            break;
        case win::kErrorNotSupported:
            texts.NetworkDNSAddress = u"ネットワーク要求はサポートされていません。";
            return;
        case win::kErrorInvalidParameter:
            texts.NetworkDNSAddress = u"パラメータが不正です。";
            return;
        case win::kErrorNoData:
            texts.NetworkDNSAddress = u"アダプタ情報が存在しません。";
            return;
        default:
            texts.NetworkDNSAddress = u"(" + decimalUnsigned(answer.sizeResult) + u")" +
                                      u"アダプタ情報は取得できません。";
            return;
    }
    std::size_t walked = 0;
    // The first server is a record inside info itself, and further ones hang off Next. The count
    // stops a chain that loops.
    for (const win::IP_ADDR_STRING* entry = &answer.info.DnsServerList;
         entry != nullptr && walked < kMaxChain; entry = entry->Next, ++walked) {
        const std::u16string address = AnsiBytesToText(entry->IpAddress);
        // An entry without an address is passed over before a separator is added, so it leaves no
        // stray "/".
        if (address.empty()) continue;
        if (texts.NetworkDNSAddress.empty()) {
            texts.NetworkDNSAddress = address;
        } else {
            texts.NetworkDNSAddress += u"/" + address;
        }
    }
    texts.NetworkDomainName = AnsiBytesToText(answer.info.DomainName);
    texts.NetworkHostName = AnsiBytesToText(answer.info.HostName);
}

}  // namespace tansaku::probes
