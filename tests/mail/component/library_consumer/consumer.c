// SPDX-License-Identifier: MIT
/* Uses the installed C header: the library exports answer. */
#include <hikyaku/hikyaku.h>
#include <stdio.h>

int main(void) {
    void* object = NULL;
    int32_t got =
        DllGetClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_IClassFactory, &object);
    if (got != HIKYAKU_S_OK || !object) return 1;
    if (DllCanUnloadNow() != HIKYAKU_S_FALSE) return 2;
    HikyakuClassFactory* factory = (HikyakuClassFactory*)object;
    factory->lpVtbl->Release(factory);
    if (DllCanUnloadNow() != HIKYAKU_S_OK) return 3;
    printf("exports answer\n");
    return 0;
}
