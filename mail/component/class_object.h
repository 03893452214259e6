// SPDX-License-Identifier: MIT
#pragma once
// The objects behind DllGetClassObject: the class object of clsSendEmail and the
// clsSendEmail objects it makes. Each carries its table (hikyaku.h) and a reference
// count; the library counts the objects alive and the server locks, which is what
// DllCanUnloadNow answers from.

#include <cstdint>

#include "mail/component/hikyaku.h"

namespace hikyaku::com {

// A new class object / clsSendEmail object holding one reference.
HikyakuClassFactory* newClassFactory();
Hikyaku_clsSendEmail* newSendEmailObject();

// Objects not yet released, and LockServer(1) calls not yet undone.
std::int32_t liveObjects();
std::int32_t serverLocks();

}  // namespace hikyaku::com
