// SPDX-License-Identifier: MIT
#ifndef HIKYAKU_H
#define HIKYAKU_H
/*
 * Hikyaku's C interface: the one call of the mail component for C programs, Python's
 * ctypes and anything else that speaks the C calling convention, plus the four library
 * exports through which a program finds and creates the component at run time.
 *
 *   HikyakuSendEmail     the twelve texts as UTF-8, returns the send outcome (0-14)
 *   HikyakuSendEmailEx   the same with the options (security, login, extra authorities)
 *   DllRegisterServer    records the component in the per-user component registry
 *   DllUnregisterServer  removes that record
 *   DllGetClassObject    the class object, or a ready object, for the identifiers below
 *   DllCanUnloadNow      HIKYAKU_S_OK when no object of the library is alive
 *
 * Every call is synchronous on the caller's thread; none of them ends the process or lets
 * a C++ exception out. The registry file and the outcomes are described in hikyaku.md
 * (docs/ in the sources, share/doc/hikyaku/ once installed).
 */

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define HIKYAKU_C_API __declspec(dllexport)
#else
#define HIKYAKU_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the library exports and of the table calls (the platform's HRESULT values). */
#define HIKYAKU_S_OK ((int32_t)0)
#define HIKYAKU_S_FALSE ((int32_t)1)
#define HIKYAKU_E_NOTIMPL ((int32_t)0x80004001)
#define HIKYAKU_E_NOINTERFACE ((int32_t)0x80004002)
#define HIKYAKU_E_POINTER ((int32_t)0x80004003)
#define HIKYAKU_E_FAIL ((int32_t)0x80004005)
#define HIKYAKU_E_OUTOFMEMORY ((int32_t)0x8007000E)
#define HIKYAKU_CLASS_E_NOAGGREGATION ((int32_t)0x80040110)
#define HIKYAKU_CLASS_E_CLASSNOTAVAILABLE ((int32_t)0x80040111)
#define HIKYAKU_SELFREG_E_CLASS ((int32_t)0x80040201)

/* Outcomes of SendEmail (mail/job/send_outcome.h has the same values). */
#define HIKYAKU_OUTCOME_SENT 0
#define HIKYAKU_OUTCOME_NOT_SENT 1
#define HIKYAKU_OUTCOME_RECEIVE_FAILED 2
#define HIKYAKU_OUTCOME_SERVER_CLOSED 3
#define HIKYAKU_OUTCOME_SEND_FAILED 4
#define HIKYAKU_OUTCOME_BAD_GREETING 5
#define HIKYAKU_OUTCOME_HELO_REFUSED 6
#define HIKYAKU_OUTCOME_RECIPIENT_REFUSED 7
#define HIKYAKU_OUTCOME_LAST_RECIPIENT_REFUSED 8
#define HIKYAKU_OUTCOME_DATA_REFUSED 9
#define HIKYAKU_OUTCOME_NO_CONNECTION 10
#define HIKYAKU_OUTCOME_MESSAGE_REFUSED 11
#define HIKYAKU_OUTCOME_BAD_REQUEST 12
#define HIKYAKU_OUTCOME_NOT_SECURE 13
#define HIKYAKU_OUTCOME_LOGIN_FAILED 14

/*
 * Sends one mail. The texts are UTF-8, in this order; NULL counts as the empty text.
 * SmtpTo separates recipients with ";", SmtpFile attachment paths with ",".
 * PopupMessageFlag "1" turns message boxes on; AutoRun and AutoExit "1" start at once and
 * close the send window at the end; TimedOut is the watchdog period in seconds.
 * Returns the outcome (HIKYAKU_OUTCOME_...). A call made while a job runs returns 1 at once.
 * HIKYAKU_OUTCOME_BAD_REQUEST (12), before any connection, refuses control characters in the
 * texts (TAB aside in subject and display name), addresses holding "<", ">", a space or a
 * character outside ASCII (or longer than 254), and attachments that cannot be opened and
 * read or whose length is not their size. Every attachment is opened then and read while it
 * is sent; one that changes meanwhile ends the job with HIKYAKU_OUTCOME_SEND_FAILED (4) and
 * the data is never ended, so the server keeps nothing.
 * No line of the message passes 998 octets: a longer body line is broken at a character
 * boundary before the limit (ISO-2022-JP kanji mode closed before the break and reopened
 * after it); shorter lines go as given.
 * The job makes the library's folder the process's current directory, so give absolute
 * attachment paths.
 */
HIKYAKU_C_API int32_t HikyakuSendEmail(const char* SmtpServer, const char* SmtpPort,
                                       const char* SmtpFrom, const char* SmtpFromName,
                                       const char* SmtpTo, const char* SmtpSubject,
                                       const char* SmtpMessage, const char* SmtpFile,
                                       const char* PopupMessageFlag, const char* AutoRun,
                                       const char* AutoExit, const char* TimedOut);

/*
 * The options beside the twelve texts, UTF-8; NULL counts as the empty text. `size` must
 * be sizeof(HikyakuSendOptions) as the caller was built with (fields may be added at the
 * end later; a caller that knows fewer gives a smaller size and the rest counts as empty).
 *   Security  "none" (or empty): HELO, no TLS, no login, no QUIT, the conversation of
 *             HikyakuSendEmail byte for byte; "starttls": EHLO, STARTTLS, the TLS
 *             handshake, EHLO again; "tls": TLS from the first byte (usually port 465),
 *             then EHLO. Anything else is refused with outcome 12 before any connection.
 *   UserName  log in with AUTH PLAIN, or AUTH LOGIN when only that is offered; only ever
 *             inside TLS (a login with Security "none" is refused with outcome 12).
 *   Password  never shown in a status text or box; wiped from memory after the job.
 *   CAFile    a PEM file of certificate authorities trusted beside the system's store.
 *   Charset   "iso-2022-jp" (or empty): the classic Japanese form of the message, byte for
 *             byte; "utf-8": the UTF-8 form (UTF-8 body, exact encoded words, RFC 2231
 *             attachment names); any other value is refused with outcome 12. Names are
 *             read without regard to case.
 * With any of these set (Charset "iso-2022-jp" aside) the conversation says EHLO and ends
 * with QUIT.
 *   StatusLines  "1": without a display the job writes its status lines (UTF-8 text) to
 *             standard error even when that is a pipe or a file; otherwise, the default,
 *             only when standard error is a terminal. A closed standard error never
 *             raises SIGPIPE. It does not change the conversation.
 * The server's certificate is verified against the system store (plus CAFile) and the
 * server's name; TLS 1.2 at least; a secure connection that cannot be made never falls
 * back to plain text.
 *   HIKYAKU_OUTCOME_NOT_SECURE (13): no STARTTLS offered or it was refused, the handshake
 *     failed, the certificate or the host name did not verify.
 *   HIKYAKU_OUTCOME_LOGIN_FAILED (14): the server refused the login, or offers neither
 *     AUTH PLAIN nor AUTH LOGIN.
 * options NULL is the same as HikyakuSendEmail.
 */
typedef struct HikyakuSendOptions {
    uint32_t size;
    const char* Security;
    const char* UserName;
    const char* Password;
    const char* CAFile;
    const char* Charset;
    const char* StatusLines;
} HikyakuSendOptions;

HIKYAKU_C_API int32_t HikyakuSendEmailEx(const char* SmtpServer, const char* SmtpPort,
                                         const char* SmtpFrom, const char* SmtpFromName,
                                         const char* SmtpTo, const char* SmtpSubject,
                                         const char* SmtpMessage, const char* SmtpFile,
                                         const char* PopupMessageFlag, const char* AutoRun,
                                         const char* AutoExit, const char* TimedOut,
                                         const HikyakuSendOptions* options);

/* --- Component identifiers ------------------------------------------------------------ */

/* A 128-bit identifier in the platform's layout. */
typedef struct HikyakuGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} HikyakuGuid;

#define HIKYAKU_PROGID "Hikyaku.clsSendEmail"
#define HIKYAKU_CLSID_TEXT "8104580d-1fb8-456d-82b8-97655d34297f"
#define HIKYAKU_IID_TEXT "fdc48782-baa7-4070-98b0-96441249200c"
#define HIKYAKU_LIBID_TEXT "43548688-0584-4b3e-8a36-9b7a9392d2c4"
#define HIKYAKU_TYPELIB_VERSION "10.0"

/* Class clsSendEmail, its default interface _clsSendEmail (named ..._clsSendEmailInterface
 * here: a double underscore is reserved in C and C++ names), the type library Hikyaku 10.0. */
HIKYAKU_C_API extern const HikyakuGuid HIKYAKU_CLSID_clsSendEmail;
HIKYAKU_C_API extern const HikyakuGuid HIKYAKU_IID_clsSendEmailInterface;
HIKYAKU_C_API extern const HikyakuGuid HIKYAKU_LIBID_Hikyaku;
/* The two standard interfaces every object and class object answer to. */
HIKYAKU_C_API extern const HikyakuGuid HIKYAKU_IID_IUnknown;
HIKYAKU_C_API extern const HikyakuGuid HIKYAKU_IID_IClassFactory;

/* --- Objects and their tables ---------------------------------------------------------- */

/* One text of the table call: UTF-16 code units and their count (no terminator needed). */
typedef struct HikyakuText {
    const uint16_t* units;
    size_t length;
} HikyakuText;

typedef struct Hikyaku_clsSendEmail Hikyaku_clsSendEmail;

/*
 * The table of _clsSendEmail: the three lifetime slots, the four dispatch slots (late
 * binding by name is not offered: GetTypeInfoCount gives 0, the other three return
 * HIKYAKU_E_NOTIMPL), then SendEmail. SendEmail writes the outcome to *outcome and
 * returns HIKYAKU_S_OK, or HIKYAKU_E_POINTER when outcome is NULL or a text has units NULL
 * with a length other than 0.
 */
typedef struct Hikyaku_clsSendEmailVtbl {
    int32_t (*QueryInterface)(Hikyaku_clsSendEmail* self, const HikyakuGuid* iid, void** object);
    uint32_t (*AddRef)(Hikyaku_clsSendEmail* self);
    uint32_t (*Release)(Hikyaku_clsSendEmail* self);
    int32_t (*GetTypeInfoCount)(Hikyaku_clsSendEmail* self, uint32_t* count);
    int32_t (*GetTypeInfo)(Hikyaku_clsSendEmail* self, uint32_t index, uint32_t locale,
                           void** typeInfo);
    int32_t (*GetIDsOfNames)(Hikyaku_clsSendEmail* self, const HikyakuGuid* iid,
                             const uint16_t** names, uint32_t count, uint32_t locale, int32_t* ids);
    int32_t (*Invoke)(Hikyaku_clsSendEmail* self, int32_t member, const HikyakuGuid* iid,
                      uint32_t locale, uint16_t flags, void* params, void* result,
                      void* exceptionInfo, uint32_t* argumentError);
    int32_t (*SendEmail)(Hikyaku_clsSendEmail* self, HikyakuText SmtpServer, HikyakuText SmtpPort,
                         HikyakuText SmtpFrom, HikyakuText SmtpFromName, HikyakuText SmtpTo,
                         HikyakuText SmtpSubject, HikyakuText SmtpMessage, HikyakuText SmtpFile,
                         HikyakuText PopupMessageFlag, HikyakuText AutoRun, HikyakuText AutoExit,
                         HikyakuText TimedOut, int32_t* outcome);
    int32_t (*put_Security)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_Security)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                            size_t* length);
    int32_t (*put_UserName)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_UserName)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                            size_t* length);
    int32_t (*put_Password)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_Password)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                            size_t* length);
    int32_t (*put_CAFile)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_CAFile)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                          size_t* length);
    /* Added with the Charset option: only a library that has it fills these slots. */
    int32_t (*put_Charset)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_Charset)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                           size_t* length);
    /* Added with the StatusLines option: only a library that has it fills these slots. */
    int32_t (*put_StatusLines)(Hikyaku_clsSendEmail* self, HikyakuText value);
    int32_t (*get_StatusLines)(Hikyaku_clsSendEmail* self, uint16_t* units, size_t capacity,
                               size_t* length);
} Hikyaku_clsSendEmailVtbl;

struct Hikyaku_clsSendEmail {
    const Hikyaku_clsSendEmailVtbl* lpVtbl;
};

typedef struct HikyakuClassFactory HikyakuClassFactory;

/* The class object. CreateInstance refuses aggregation (outer must be NULL). */
typedef struct HikyakuClassFactoryVtbl {
    int32_t (*QueryInterface)(HikyakuClassFactory* self, const HikyakuGuid* iid, void** object);
    uint32_t (*AddRef)(HikyakuClassFactory* self);
    uint32_t (*Release)(HikyakuClassFactory* self);
    int32_t (*CreateInstance)(HikyakuClassFactory* self, void* outer, const HikyakuGuid* iid,
                              void** object);
    int32_t (*LockServer)(HikyakuClassFactory* self, int32_t lock);
} HikyakuClassFactoryVtbl;

struct HikyakuClassFactory {
    const HikyakuClassFactoryVtbl* lpVtbl;
};

/* --- The four library exports ---------------------------------------------------------- */

/*
 * Writes the per-user registry entry ($XDG_DATA_HOME/hikyaku/components/, by default
 * ~/.local/share/hikyaku/components/) naming this library by its absolute path.
 * HIKYAKU_S_OK or HIKYAKU_SELFREG_E_CLASS.
 */
HIKYAKU_C_API int32_t DllRegisterServer(void);

/* Removes the per-user entry of clsSendEmail; HIKYAKU_S_OK also when there was none. */
HIKYAKU_C_API int32_t DllUnregisterServer(void);

/*
 * clsid must be HIKYAKU_CLSID_clsSendEmail (else HIKYAKU_CLASS_E_CLASSNOTAVAILABLE).
 * iid HIKYAKU_IID_IClassFactory or HIKYAKU_IID_IUnknown gives the class object
 * (HikyakuClassFactory); iid HIKYAKU_IID_clsSendEmailInterface gives a ready Hikyaku_clsSendEmail.
 * The caller owns one reference and calls Release when done.
 */
HIKYAKU_C_API int32_t DllGetClassObject(const HikyakuGuid* clsid, const HikyakuGuid* iid,
                                        void** object);

/* HIKYAKU_S_OK when no object is alive and the server is not locked, else HIKYAKU_S_FALSE. */
HIKYAKU_C_API int32_t DllCanUnloadNow(void);

#ifdef __cplusplus
}
#endif

#endif /* HIKYAKU_H */
