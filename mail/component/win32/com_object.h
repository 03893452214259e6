// SPDX-License-Identifier: MIT
#pragma once
// Hikyaku.dll's COM objects: the clsSendEmail object (its default interface
// _clsSendEmail through the table, IDispatch through the DLL's own type library) and
// its class object. Both count themselves, with the server locks, for DllCanUnloadNow.
// The work is hikyaku::clsSendEmail's, linked into the DLL beside these objects.

#include <windows.h>

#include <string>

namespace hikyaku::com {

// A new class object of clsSendEmail answering `riid` (one reference), or an error.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object);

// Whether no object is alive and no lock is held.
bool canUnload();

// The full path of this DLL (the type library is inside it); empty if it cannot be had.
std::wstring modulePath();

}  // namespace hikyaku::com
