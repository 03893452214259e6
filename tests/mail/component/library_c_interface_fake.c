// SPDX-License-Identifier: MIT
/* The C interface from C: the UTF-8 call, the exports and the tables, against a library
 * whose job only records what reached it. Exits 0 when every check holds. */

#include <stdio.h>
#include <string.h>

#include "mail/component/hikyaku.h"

/* The recording stand-in's own exports. */
int HikyakuFakeCalls(void);
const uint16_t* HikyakuFakeText(int index, size_t* length);

static int failures = 0;

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

/* Whether argument `index` of the last call holds these UTF-16 units. */
static int received(int index, const uint16_t* units, size_t length) {
    size_t got = 0;
    const uint16_t* text = HikyakuFakeText(index, &got);
    return text && got == length &&
           (length == 0 || memcmp(text, units, length * sizeof *units) == 0);
}

static HikyakuText ascii(const char* s, uint16_t* buffer) {
    size_t n = strlen(s);
    for (size_t i = 0; i < n; ++i) buffer[i] = (uint16_t)(unsigned char)s[i];
    HikyakuText text = {buffer, n};
    return text;
}

int main(void) {
    /* UTF-8 in, UTF-16 at the job: 山田 is U+5C71 U+7530, ｶ is U+FF76. */
    int32_t outcome = HikyakuSendEmail("127.0.0.1", "2525", "taro@example.jp",
                                       "\xE5\xB1\xB1\xE7\x94\xB0", "hanako@example.jp",
                                       "\xEF\xBD\xB6", "line1\r\nline2", "", "0", "1", "1", "12");
    CHECK(outcome == 12);
    CHECK(HikyakuFakeCalls() == 1);
    {
        const uint16_t name[] = {0x5C71, 0x7530};
        const uint16_t kana[] = {0xFF76};
        const uint16_t body[] = {'l', 'i', 'n', 'e', '1', '\r', '\n', 'l', 'i', 'n', 'e', '2'};
        const uint16_t port[] = {'2', '5', '2', '5'};
        CHECK(received(1, port, 4));
        CHECK(received(3, name, 2));
        CHECK(received(5, kana, 1));
        CHECK(received(6, body, 12));
        CHECK(received(7, NULL, 0));
    }

    /* NULL is the empty text; a TimedOut that is no number gives the stand-in's 1. */
    outcome =
        HikyakuSendEmail(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    CHECK(outcome == 0);
    CHECK(received(0, NULL, 0) && received(11, NULL, 0));

    /* Straight to the interface, then through the class object. */
    CHECK(DllCanUnloadNow() == HIKYAKU_S_OK);
    Hikyaku_clsSendEmail* mail = NULL;
    CHECK(DllGetClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_clsSendEmailInterface,
                            (void**)&mail) == HIKYAKU_S_OK);
    CHECK(mail != NULL);
    CHECK(DllCanUnloadNow() == HIKYAKU_S_FALSE);
    if (mail) {
        uint16_t b[12][32];
        HikyakuText t[12];
        const char* values[12] = {"host", "25", "f@x", "", "t@x", "s", "m", "", "0", "1", "1", "9"};
        for (int i = 0; i < 12; ++i) t[i] = ascii(values[i], b[i]);
        outcome = -1;
        CHECK(mail->lpVtbl->SendEmail(mail, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
                                      t[9], t[10], t[11], &outcome) == HIKYAKU_S_OK);
        CHECK(outcome == 9);
        const uint16_t host[] = {'h', 'o', 's', 't'};
        CHECK(received(0, host, 4));
        CHECK(mail->lpVtbl->Release(mail) == 0);
    }
    CHECK(DllCanUnloadNow() == HIKYAKU_S_OK);

    HikyakuClassFactory* factory = NULL;
    CHECK(DllGetClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_IClassFactory,
                            (void**)&factory) == HIKYAKU_S_OK);
    if (factory) {
        Hikyaku_clsSendEmail* made = NULL;
        CHECK(factory->lpVtbl->CreateInstance(factory, NULL, &HIKYAKU_IID_clsSendEmailInterface,
                                              (void**)&made) == HIKYAKU_S_OK);
        CHECK(factory->lpVtbl->Release(factory) == 0);
        CHECK(DllCanUnloadNow() == HIKYAKU_S_FALSE);
        if (made) CHECK(made->lpVtbl->Release(made) == 0);
    }
    CHECK(DllCanUnloadNow() == HIKYAKU_S_OK);

    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
