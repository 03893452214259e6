#include "probes/linux/membership_source.h"

#include <map>
#include <optional>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

namespace {
// section -> key -> value. Section and key names are compared without case and without
// blanks, as Samba does; a key given twice keeps its last value.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

std::string normalName(std::string_view name) {
    std::string text;
    for (char c : name) {
        if (c == ' ' || c == '\t') continue;
        text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Ini parseIni(std::string_view text) {
    Ini ini;
    std::string section;
    std::string pending;  // a line continued with "\"
    for (std::string_view raw : splitLines(text)) {
        std::string line = pending + std::string(raw);
        pending.clear();
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            pending = line;
            continue;
        }
        const std::string_view t = trimSpace(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            section = normalName(
                t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            continue;
        }
        const auto equals = t.find('=');
        if (equals == std::string_view::npos) continue;
        ini[section][normalName(t.substr(0, equals))] =
            std::string(trimSpace(t.substr(equals + 1)));
    }
    return ini;
}

std::optional<std::string> value(const Ini& ini, const std::string& section,
                                 const std::string& key) {
    const auto s = ini.find(section);
    if (s == ini.end()) return std::nullopt;
    const auto k = s->second.find(key);
    if (k == s->second.end() || k->second.empty()) return std::nullopt;
    return k->second;
}

std::optional<std::string> sssdDomain(const LinuxRoots& roots) {
    const auto text = readFile(roots.etc + "/sssd/sssd.conf");
    if (!text) return std::nullopt;
    const Ini ini = parseIni(*text);
    const auto domains = value(ini, "sssd", "domains");
    if (!domains) return std::nullopt;
    const std::string first(trimSpace(std::string_view(*domains).substr(0, domains->find(','))));
    if (first.empty()) return std::nullopt;
    const std::string section = "domain/" + normalName(first);
    if (auto realm = value(ini, section, "krb5_realm")) return realm;
    if (auto domain = value(ini, section, "ad_domain")) return domain;
    return first;
}
}  // namespace

MembershipFacts readMembership(const LinuxRoots& roots) {
    std::optional<Ini> smb;
    if (auto text = readFile(roots.etc + "/samba/smb.conf")) smb = parseIni(*text);

    const auto smbValue = [&](const char* key) -> std::optional<std::string> {
        if (!smb) return std::nullopt;
        return value(*smb, "global", key);
    };
    const std::string security = lower(smbValue("security").value_or(std::string()));
    const auto workgroup = smbValue("workgroup");
    const auto realm = smbValue("realm");

    if ((security == "ads" && realm) || (security == "domain" && workgroup)) {
        return {MembershipFacts::Kind::Domain, workgroup ? *workgroup : *realm};
    }
    if (auto domain = sssdDomain(roots)) return {MembershipFacts::Kind::Domain, *domain};
    if (workgroup) return {MembershipFacts::Kind::Workgroup, *workgroup};
    return {};
}

}  // namespace tansaku::probes::linuxfs
