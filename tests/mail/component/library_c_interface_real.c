// SPDX-License-Identifier: MIT
/* libhikyaku from a C program: one mail through the UTF-8 call, one refused request, one
 * mail through the interface table. Usage: pkg_c_interface_real PORT ATTACHMENT
 * Prints each outcome; exits 0 when they are 0, 12 and 0. */

#include <stdio.h>
#include <string.h>
#include <uchar.h>

#include "mail/component/hikyaku.h"

static HikyakuText text16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    HikyakuText t = {(const uint16_t*)s, n};
    return t;
}

// Widens byte by byte, so it suits ASCII only. The buffer needs one unit per byte; no terminator
// is written because the length travels with the pointer.
static HikyakuText ascii(const char* s, uint16_t* buffer) {
    size_t n = strlen(s);
    for (size_t i = 0; i < n; ++i) buffer[i] = (uint16_t)(unsigned char)s[i];
    HikyakuText t = {buffer, n};
    return t;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s PORT ATTACHMENT\n", argv[0]);
        return 2;
    }
    const char* port = argv[1];
    int32_t first =
        HikyakuSendEmail("127.0.0.1", port, "c@example.jp", "\xE5\xB1\xB1\xE7\x94\xB0", /* 山田 */
                         "hanako@example.jp", "\xE6\x9C\x88\xE6\xAC\xA1",               /* 月次 */
                         "\xE6\x9C\xAC\xE6\x96\x87\r\n", argv[2], "0", "1", "1", "20");
    printf("utf-8 call: %d\n", (int)first);

    int32_t refused = HikyakuSendEmail("127.0.0.1", port, "c@example.jp", "", "hanako@example.jp",
                                       "a\r\nBcc: x@example.jp", "x", "", "0", "1", "1", "20");
    printf("unsafe subject: %d\n", (int)refused);

    // Stays -1 when no object is obtained and becomes -2 when the call itself fails, so neither
    // can pass for outcome 0.
    int32_t third = -1;
    Hikyaku_clsSendEmail* mail = NULL;
    if (DllGetClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_clsSendEmailInterface,
                          (void**)&mail) == HIKYAKU_S_OK) {
        uint16_t b[6][64];
        HikyakuText empty = {NULL, 0};
        // Both uses of b[5] write the same "1", so their evaluation order does not matter;
        // differing texts would need separate buffers.
        int32_t status = mail->lpVtbl->SendEmail(
            mail, ascii("127.0.0.1", b[0]), ascii(port, b[1]), ascii("table@example.jp", b[2]),
            text16(u"表の呼び出し"), ascii("hanako@example.jp", b[3]), text16(u"表から"),
            text16(u"表の本文"), empty, ascii("0", b[4]), ascii("1", b[5]), ascii("1", b[5]),
            text16(u"20"), &third);
        if (status != HIKYAKU_S_OK) third = -2;
        mail->lpVtbl->Release(mail);
    }
    printf("table call: %d\n", (int)third);
    printf("can unload: %d\n", (int)DllCanUnloadNow());
    return first == 0 && refused == 12 && third == 0 && DllCanUnloadNow() == HIKYAKU_S_OK ? 0 : 1;
}
