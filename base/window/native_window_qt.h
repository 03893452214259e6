// SPDX-License-Identifier: MIT
#pragma once
// NativeWindow on Qt: the handle is a QWidget*. Always go through these two, so that a
// QDialog* (or any subclass) is turned into its QWidget* before it loses its type.

#include <QWidget>

#include "base/window/native_window.h"

namespace tansaku {

inline NativeWindow NativeWindowOf(QWidget* widget) { return NativeWindow(widget); }
inline QWidget* WidgetOf(NativeWindow window) { return static_cast<QWidget*>(window.handle()); }

}  // namespace tansaku
