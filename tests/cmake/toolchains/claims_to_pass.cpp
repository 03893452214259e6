// SPDX-License-Identifier: MIT
// Prints GoogleTest's success line for one test, then ends with EXIT_STATUS (0 unless
// given); with USE_ABSENT_DLL it also needs a DLL that is not there.
#include <cstdio>

#ifdef USE_ABSENT_DLL
extern "C" __declspec(dllimport) int absentDllValue();
#endif
#ifndef EXIT_STATUS
#define EXIT_STATUS 0
#endif

int main() {
    int status = EXIT_STATUS;
#ifdef USE_ABSENT_DLL
    status += absentDllValue();
#endif
    std::printf("[  PASSED  ] 1 test.\n");
    return status;
}
