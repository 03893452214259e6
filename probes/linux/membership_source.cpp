// SPDX-License-Identifier: MIT
#include "probes/linux/membership_source.h"

#include <dirent.h>

#include <map>
#include <optional>

#include "probes/linux/file_text.h"
#include "probes/linux/system_bus.h"

namespace tansaku::probes::linuxfs {

namespace {
// section -> key -> value. Section and key names are compared without case and without
// blanks, as Samba does; a key given twice keeps its last value.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

// "Default Realm" becomes "defaultrealm". Only ASCII letters change, so UTF-8 bytes pass through
// untouched. Lookups must use names already in this form.
std::string normalName(std::string_view name) {
    std::string text;
    for (char c : name) {
        if (c == ' ' || c == '\t') continue;
        text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return text;
}

// Unlike normalName this keeps blanks, as it serves for comparing values and not names.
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
        // The continued part is put in front before anything is trimmed or tested, so a comment
        // ending in a backslash takes the next line with it.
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
            // For "[global]" the bracket is at 7, so 6 characters are taken; without a closing
            // bracket the rest of the line is the name.
            section = normalName(
                t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            continue;
        }
        const auto equals = t.find('=');
        if (equals == std::string_view::npos) continue;
        // Keys that come before any section header are stored under the empty section name.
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
    // A key with an empty value counts as not set, so callers go on to their next choice.
    if (k == s->second.end() || k->second.empty()) return std::nullopt;
    return k->second;
}

std::optional<std::string> sssdDomain(const LinuxRoots& roots) {
    const auto text = readFile(roots.etc + "/sssd/sssd.conf");
    if (!text) return std::nullopt;
    const Ini ini = parseIni(*text);
    const auto domains = value(ini, "sssd", "domains");
    if (!domains) return std::nullopt;
    // With "a.example, b.example" this gives "a.example"; without a comma, find returns npos and
    // the whole value is taken.
    const std::string first(trimSpace(std::string_view(*domains).substr(0, domains->find(','))));
    if (first.empty()) return std::nullopt;
    // parseIni stored the section names normalized, so the domain must be normalized too:
    // "Example.COM" is found under "domain/example.com".
    const std::string section = "domain/" + normalName(first);
    if (auto realm = value(ini, section, "krb5_realm")) return realm;
    if (auto domain = value(ini, section, "ad_domain")) return domain;
    return first;
}

// SSSD writes kdcinfo.<REALM> into its public folder for every realm it serves.
std::optional<std::string> sssdPublicRealm(const LinuxRoots& roots) {
    // A folder that is missing or may not be read gives no realm, and the caller tries the next
    // source.
    DIR* dir = ::opendir((roots.varLib + "/sss/pubconf").c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> realm;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // The prefix is 8 characters long, so a name of just that length carries no realm.
        if (!name.starts_with("kdcinfo.") || name.size() <= 8) continue;
        // The name is copied because the entry's text may be overwritten by the next readdir.
        const std::string candidate(name.substr(8));
        // readdir promises no order, so the smallest name in byte order is chosen.
        if (!realm || candidate < *realm) realm = candidate;  // the same answer every time
    }
    ::closedir(dir);
    return realm;
}

// The default realm of krb5.conf, when the machine has a key of its own (the key table
// that a join writes): a realm configured for logging in elsewhere is no membership.
std::optional<std::string> kerberosRealm(const LinuxRoots& roots) {
    if (!pathExists(roots.etc + "/krb5.keytab")) return std::nullopt;
    const auto text = readFile(roots.etc + "/krb5.conf", 1u << 20);
    if (!text) return std::nullopt;
    std::string section;
    for (std::string_view line : splitLines(*text)) {
        line = trimSpace(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // Without a "]" the count is npos - 1, still longer than any line, so the rest of the
            // line becomes the name.
            section = normalName(line.substr(1, line.find(']') - 1));
            continue;
        }
        const auto equals = line.find('=');
        // default_realm counts only inside [libdefaults]; the same key in another section is
        // passed over.
        if (section != "libdefaults" || equals == std::string_view::npos) continue;
        if (normalName(line.substr(0, equals)) != "default_realm") continue;
        const std::string_view realm = trimSpace(line.substr(equals + 1));
        // The first value that is not empty wins here, whereas parseIni keeps the last.
        if (!realm.empty()) return std::string(realm);
    }
    return std::nullopt;
}

// A realm realmd has joined, asked only while realmd runs.
std::optional<std::string> realmdRealm(const LinuxRoots& roots) {
    BusSession bus(roots);
    const std::string service = "org.freedesktop.realmd";
    if (!bus.running(service)) return std::nullopt;
    const auto realms =
        bus.property(service, "/org/freedesktop/realmd", service + ".Provider", "Realms");
    if (!realms) return std::nullopt;
    for (const std::string& path : realms->texts) {
        const auto configured = bus.property(service, path, service + ".Realm", "Configured");
        if (!configured || configured->text.empty()) continue;  // known, not joined
        for (const auto& [interface, name] :
             {std::pair{service + ".Kerberos", std::string("RealmName")},
              std::pair{service + ".Realm", std::string("Name")}}) {
            const auto value = bus.property(service, path, interface, name);
            if (value && !value->text.empty()) return value->text;
        }
    }
    return std::nullopt;
}

bool sameRealm(std::string_view a, std::string_view b) { return lower(a) == lower(b); }
}  // namespace

MembershipFacts readMembership(const LinuxRoots& roots) {
    std::optional<Ini> smb;
    if (auto text = readFile(roots.etc + "/samba/smb.conf")) smb = parseIni(*text);

    // Without a readable smb.conf each lookup gives nullopt, and the decision rests on the other
    // sources alone.
    const auto smbValue = [&](const char* key) -> std::optional<std::string> {
        if (!smb) return std::nullopt;
        return value(*smb, "global", key);
    };
    const std::string security = lower(smbValue("security").value_or(std::string()));
    const auto workgroup = smbValue("workgroup");
    const auto realm = smbValue("realm");

    // "ads" without a realm, or "domain" without a workgroup, proves nothing here and falls
    // through. The test also makes *realm below valid: it is reached only for "ads", which
    // required a realm.
    if ((security == "ads" && realm) || (security == "domain" && workgroup)) {
        return {MembershipFacts::Kind::Domain, workgroup ? *workgroup : *realm};
    }
    // Then what says the machine is joined: sssd.conf (root only), realmd, SSSD's public
    // folder, krb5.conf with the machine's key. The short (NetBIOS) name is known where
    // smb.conf names the same realm, as a Samba member's does.
    std::optional<std::string> domain = sssdDomain(roots);
    // Each source is asked only if those before it found nothing, so the order decides which name
    // is reported when they differ.
    if (!domain) domain = realmdRealm(roots);
    if (!domain) domain = sssdPublicRealm(roots);
    if (!domain) domain = kerberosRealm(roots);
    if (domain) {
        // With workgroup CORP, realm CORP.EXAMPLE.COM and a joined corp.example.com, the answer is
        // CORP. If the realms differ, the workgroup says nothing about this domain and the full
        // name is used.
        if (workgroup && realm && sameRealm(*realm, *domain))
            return {MembershipFacts::Kind::Domain, *workgroup};
        return {MembershipFacts::Kind::Domain, *domain};
    }
    // A workgroup is reported only after the domain sources have failed, because a joined machine
    // may have one in smb.conf as well.
    if (workgroup) return {MembershipFacts::Kind::Workgroup, *workgroup};
    // The default kind is Unknown, which QueryPrimaryDomain turns into its "no policy" status.
    return {};
}

}  // namespace tansaku::probes::linuxfs
