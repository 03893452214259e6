// SPDX-License-Identifier: MIT
// The one export of a DLL that its program never finds.
extern "C" __declspec(dllexport) int absentDllValue() { return 0; }
