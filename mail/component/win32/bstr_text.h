// SPDX-License-Identifier: MIT
#pragma once
// Texts across the COM boundary: a BSTR is UTF-16 with its length in front, so both
// ways are a copy of code units (a BSTR may hold NULs; a null BSTR is the empty text).

// windows.h first: the OLE headers build on its types.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <string>

namespace hikyaku::com {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "a BSTR holds UTF-16 code units");

inline std::u16string textOf(BSTR value) {
    if (!value) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(value), SysStringLen(value));
}

// A new BSTR the caller frees; null only when memory ran out.
inline BSTR bstrOf(const std::u16string& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

}  // namespace hikyaku::com
