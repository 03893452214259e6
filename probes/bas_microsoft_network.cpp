// SPDX-License-Identifier: MIT
#include "probes/bas_microsoft_network.h"

namespace tansaku::probes {

// Turns the primary-domain policy answer into a membership word and a name. A failed open or query
// gives the unknown word and an empty name; otherwise the SID decides the word and the counted
// string gives the name.
std::u16string LsaStringToText(const win::LSA_UNICODE_STRING& s) {
    if (s.Length == 0 || s.Buffer == nullptr) return {};
    // Length counts bytes, not characters: 18 bytes are 9 UTF-16 units. No terminating NUL is
    // needed.
    return std::u16string(s.Buffer, s.Length / 2);
}

void applyPrimaryDomain(const PrimaryDomainAnswer& answer, std::u16string& strNetworkType,
                        std::u16string& strNetworkName) {
    if (answer.openStatus != 0 || answer.queryStatus != 0) {
        strNetworkType = u"不明";
        strNetworkName.clear();
        return;
    }
    // Only a domain has a SID, so a null one means a workgroup.
    strNetworkType = answer.info.Sid == nullptr ? u"ワークグループ" : u"ドメイン";
    strNetworkName = LsaStringToText(answer.info.Name);
}

}  // namespace tansaku::probes
