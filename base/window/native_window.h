// SPDX-License-Identifier: MIT
#pragma once
// A window of the platform's own, as code that must not know the toolkit passes it on:
// the parent of a modal dialog, the dialog a modal loop runs. It is a pointer-sized
// handle and nothing more; only the toolkit's own files make one or look inside it.
//
//   Qt     a QWidget* (native_window_qt.h: NativeWindowOf, WidgetOf)
//   Win32  an HWND    (native_window_win32.h: NativeWindowOf, HwndOf)
//
// An empty handle is no window (a dialog without a parent).

namespace tansaku {

class NativeWindow {
  public:
    constexpr NativeWindow() = default;
    explicit constexpr NativeWindow(void* handle) : handle_(handle) {}

    constexpr void* handle() const { return handle_; }
    constexpr explicit operator bool() const { return handle_ != nullptr; }
    friend constexpr bool operator==(NativeWindow, NativeWindow) = default;

  private:
    void* handle_ = nullptr;
};

}  // namespace tansaku
