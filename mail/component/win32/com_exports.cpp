// SPDX-License-Identifier: MIT
// The four exports of Hikyaku.dll (names fixed by hikyaku.def). DllRegisterServer and
// DllUnregisterServer are in com_registration.cpp.

#include <windows.h>

#include "mail/component/win32/com_object.h"

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return hikyaku::com::getClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return hikyaku::com::canUnload() ? S_OK : S_FALSE; }
