// SPDX-License-Identifier: MIT
#pragma once
// NativeWindow on Win32: the handle is an HWND.

#include <windows.h>

#include "base/window/native_window.h"

namespace tansaku {

inline NativeWindow NativeWindowOf(HWND window) { return NativeWindow(window); }
inline HWND HwndOf(NativeWindow window) { return static_cast<HWND>(window.handle()); }

}  // namespace tansaku
