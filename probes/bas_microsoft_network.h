// SPDX-License-Identifier: MIT
#pragma once
// Workgroup or domain membership from the primary-domain policy information.
//
//   LsaStringToText     a counted UTF-16 string as text
//   applyPrimaryDomain  "ワークグループ" / "ドメイン" / "不明" and the name

#include <string>

#include "probes/system_platform.h"
#include "probes/win_records.h"

namespace tansaku::probes {

std::u16string LsaStringToText(const win::LSA_UNICODE_STRING& s);

void applyPrimaryDomain(const PrimaryDomainAnswer& answer, std::u16string& strNetworkType,
                        std::u16string& strNetworkName);

}  // namespace tansaku::probes
