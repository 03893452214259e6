// The Japanese texts of the socket error codes, and how POSIX errno values and resolver
// errors map onto those codes.

#include <netdb.h>

#include <cerrno>
#include <string>

#include "mail/net/bas_wsock.h"

namespace hikyaku {

namespace {

// Turns platform failures into one set of numeric codes and those codes into Japanese text for the
// user. An errno value or a resolver result is first mapped to a code, and the text lookup then
// searches a constant table for it. A code without an entry is shown as its number in parentheses,
// so a failure still yields a non-empty text. Nothing here stores the last error; callers keep the
// code themselves.
struct ErrorText {
    std::int32_t code;
    const char16_t* text;
};

// Searched from the top by equality, so gaps and order do not matter; of two entries with the same
// code only the first would be found.
constexpr ErrorText kErrorTexts[] = {
    {10004, u"呼び出しが取り消された。"},
    {10013, u"指定されたアドレスは、ブロードキャストパケットの送信をサポートしていない。"},
    {10014, u"32ビットインターネットアドレス指定に誤りがあります。"},
    {10022, u"関数の呼び出し順番に誤りがある。"},
    {10024, u"利用可能なファイル番号が存在しない。"},
    {10035, u"このソケットはノンブロッキング型である。"},
    {10036, u"ブロッキング呼び出し進行中。"},
    {10037, u"ノンブロッキング型の処理を処理中。"},
    {10038, u"ソケット以外を指定した。"},
    {10039, u"リモートアドレスが指定されていない。"},
    {10040, u"データがバッファより大きいので切りつめられた。"},
    {10041, u"ソケットは指定されたプロトコルをサポートしていない。"},
    {10042, u"プロトコルのオプションに誤りがある。"},
    {10043, u"指定されたプロトコルはサポートされていない。"},
    {10044, u"指定されたソケットタイプはサポートされていない。"},
    {10045, u"指定されたソケットがサポートしていない操作である。"},
    {10046, u"指定されたアドレスファミリがサポートされていない。"},
    {10047, u"指定されたプロトコルでは、指定されたアドレスファミリがサポートされていない。"},
    {10048, u"指定されたアドレスは使用中。"},
    {10049, u"指定されたアドレスは使用できない。"},
    {10050, u"ネットワークがダウンしている。"},
    {10051, u"リモートホストのネットワークに接続できない。"},
    {10052, u"ネットワークから切断された。"},
    {10053, u"ネットワーク不良で接続が中止された。"},
    {10054, u"リモートホストから切断された。"},
    {10055, u"バッファ領域不足。"},
    {10056, u"ソケットはすでに接続されている。"},
    {10057, u"ソケットが接続されていない。"},
    {10058, u"ソケットがシャットダウンされている。"},
    {10060, u"接続処理タイムアウト。"},
    {10061, u"接続が拒否された。"},
    {10064, u"リモートホストがダウンしている。"},
    {10065, u"ホストへのルートが存在しない。"},
    {10067, u"プロセスが多すぎます。"},
    {10091, u"ネットワークサブシステムに通信するための準備ができていない。"},
    {10092, u"指定されたバージョンがサポートされていない。"},
    {10093, u"WSAStartup関数を呼び出していないか、失敗しています。"},
    {11001, u"ホストが見つからない。"},
    {11002, u"権限があるホストが見つからない。"},
    {11003, u"修復不可能なエラーが発生した。"},
    {11004, u"データレコードの型が要求されていない。"},
};

std::u16string decimal(std::int32_t value) {
    // std::to_string gives only ASCII digits and perhaps a minus sign, so widening char by char
    // yields valid UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Expects a mapped code, not a raw errno: ECONNREFUSED must first become 10061 to find its text.
// Code 0 has no entry and gives "(0)".
std::u16string SocketErrorText(std::int32_t code) {
    for (const auto& entry : kErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    return u"(" + decimal(code) + u")";
}

// Several errno values share a code, so the mapping cannot be reversed; a caller that must tell
// EPIPE from ECONNRESET has to keep the errno, as SendBytes does.
int SocketErrorFromErrno(int e) {
    switch (e) {
        case 0:
            return 0;
        case EINTR:
            return 10004;
        // A closed descriptor and one that is no socket (ENOTSOCK below) get the same code, which
        // the transfer functions also set for a handle that is not open.
        case EBADF:
            return 10038;
        case EACCES:
        case EPERM:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return 10022;
        case EMFILE:
        case ENFILE:
            return 10024;
        case EAGAIN:
            return 10035;  // EWOULDBLOCK is the same value on Linux
        // What a non-blocking connect gives on Linux while under way; it stays distinct from the
        // 10035 of a transfer that would block.
        case EINPROGRESS:
            return 10036;
        case EALREADY:
            return 10037;
        case ENOTSOCK:
            return 10038;
        case EDESTADDRREQ:
            return 10039;
        case EMSGSIZE:
            return 10040;
        case EPROTOTYPE:
            return 10041;
        case ENOPROTOOPT:
            return 10042;
        case EPROTONOSUPPORT:
            return 10043;
        case ESOCKTNOSUPPORT:
            return 10044;
        case EOPNOTSUPP:
            return 10045;
        case EPFNOSUPPORT:
            return 10046;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ENETRESET:
            return 10052;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
        case EPIPE:
            return 10054;  // writing to a connection the peer has dropped
        case ENOBUFS:
        case ENOMEM:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return 10057;
        case ESHUTDOWN:
            return 10058;
        // 10059 has no entry in the table, so its text is "(10059)"; the same holds for 10062,
        // 10063, 10066 and 10068 to 10071.
        case ETOOMANYREFS:
            return 10059;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case ELOOP:
            return 10062;
        case ENAMETOOLONG:
            return 10063;
        case EHOSTDOWN:
            return 10064;
        case EHOSTUNREACH:
            return 10065;
        case ENOTEMPTY:
            return 10066;
        case EUSERS:
            return 10068;
        case EDQUOT:
            return 10069;
        case ESTALE:
            return 10070;
        case EREMOTE:
            return 10071;
        default:
            return e;  // no counterpart: the plain number, shown in parentheses
    }
}

// Takes getaddrinfo's EAI_ results, which are numbered separately from errno and must not be
// passed to SocketErrorFromErrno.
int SocketErrorFromResolver(int r) {
    switch (r) {
        case 0:
            return 0;
        case EAI_AGAIN:
            return 11002;
        case EAI_MEMORY:
            return 10055;
        case EAI_FAMILY:
            return 10047;
        case EAI_SOCKTYPE:
            return 10044;
        // The real cause is in errno, which is per thread and easily overwritten: call this on the
        // thread that did the lookup, before any other call that may change it.
        case EAI_SYSTEM:
            return SocketErrorFromErrno(errno);
        default:
            return 11001;  // EAI_NONAME, EAI_FAIL, EAI_NODATA, ...: the name is not known
    }
}

}  // namespace hikyaku
