// SPDX-License-Identifier: MIT
// The platform-free half of basWSock: the start-up record checks, the registration of
// notices, the start of TLS and the transfers through it, the TLS error texts and the
// component's message boxes (through the window services). The sockets themselves are in
// bas_wsock_posix.cpp and bas_wsock_win32.cpp.

#include "mail/net/bas_wsock.h"

#include <string>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"
#include "mail/net/lookup_workers.h"
#include "mail/net/socket_notices.h"
#include "mail/net/tls_session.h"

namespace hikyaku {

namespace {

// Widening the digits one char at a time is enough, because std::to_string of an integer yields
// only ASCII digits and perhaps a minus sign.
std::u16string decimal(long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void showBox(std::u16string_view text, tansaku::ui::MessageIcon icon) {
    auto& services = tansaku::ui::services();
    // The box is modal, so a busy pointer left on would stay up while the box waits for its
    // answer.
    services.setBusyPointer(false);
    tansaku::ui::MessageBoxCall box;
    box.text = std::u16string(text);
    box.caption = std::u16string(ComponentTitle);
    box.icon = icon;
    services.messageBox(box);
}

}  // namespace

// The version is split with the major number in the low byte: 0x0101 reads as 1.1 and passes,
// 0x0001 reads as 1.0 and is refused, 0x0002 reads as 2.0 and passes. Both checks run, and when
// both fail the socket-count text replaces the version text.
std::u16string CheckStartupRecord(const StartupRecord& record) {
    std::u16string errorText;
    const int major = record.version & 0xFF;
    const int minor = (record.version >> 8) & 0xFF;
    if (major < 1 || (major == 1 && minor < 1)) {
        errorText = u"Windows Sockets version " + decimal(major) + u"." + decimal(minor) +
                    u" is not supported by winsock.dll";
    }
    if (record.maxSockets < 1) {
        errorText =
            u"This application requires a minimum of " + decimal(1) + u" supported sockets.";
    }
    return errorText;
}

std::u16string TlsErrorText(int code) {
    switch (code) {
        case tls::TlsHandshakeFailed:
            return u"TLS のハンドシェイクに失敗しました。";
        case tls::TlsCertificateNotTrusted:
            return u"サーバーの証明書を検証できませんでした（信頼できる認証局のものではありません）"
                   u"。";
        case tls::TlsNameMismatch:
            return u"サーバーの証明書がサーバー名と一致しません。";
        case tls::TlsClosedInHandshake:
            return u"TLS のハンドシェイク中にサーバーが接続を切りました。";
        case tls::TlsSetupFailed:
            return u"TLS を準備できませんでした（認証局のファイルを確かめてください）。";
        case tls::TlsCertificateExpired:
            return u"サーバーの証明書を検証できませんでした（有効期限が切れています）。";
        case tls::TlsCertificateNotYetValid:
            return u"サーバーの証明書を検証できませんでした（まだ有効になっていません）。";
        case tls::TlsCertificateSelfSigned:
            return u"サーバーの証明書を検証できませんでした（自己署名の証明書です）。";
        default:
            return SocketErrorText(code);
    }
}

void WaitForNameLookups() { lookups::joinWorkers(); }

// The check gets the path in the platform's form, while the sentence quotes the name as the caller
// gave it.
std::u16string CaFileProblem(std::u16string_view caFile) {
    const std::u16string reason = tls::CheckCaFile(platformFileName(caFile));
    if (reason.empty()) return {};
    return u"認証局のファイル「" + std::u16string(caFile) + u"」に使える証明書がありません（" +
           reason + u"）。";
}

void ShowWarning(std::u16string_view text) { showBox(text, tansaku::ui::MessageIcon::Exclamation); }

void ShowApplicationError(std::u16string_view text) {
    showBox(u"アプリケーションエラー！\r\n" + std::u16string(text),
            tansaku::ui::MessageIcon::Exclamation);
}

void ShowInformation(std::u16string_view text) {
    showBox(text, tansaku::ui::MessageIcon::Information);
}

int AsyncSelect(SocketHandle socket, NoticeSink* sink, int events) {
    return notices::select(socket, sink, events);
}

// Registering for reads alone replaces any write or connect registration of the socket. Pending
// messages are then processed before the return, so a sink can be called from inside this call;
// the caller's state must be ready beforehand.
void ArmReadNotice(SocketHandle socket, NoticeSink& sink) {
    AsyncSelect(socket, &sink, EventRead);
    notices::processPendingOnce();
}

int StartTlsAsync(SocketHandle socket, std::u16string_view serverName, std::u16string_view caFile,
                  NoticeSink& sink) {
    // Brackets come off the encoded name, so "[2001:db8::1]" is passed on as "2001:db8::1".
    const int error = notices::startTls(socket, notices::bareHost(cp932::encode(serverName)),
                                        platformFileName(caFile), sink);
    // A start that succeeds leaves the thread's earlier error code as it was.
    if (error != 0) SetLastSocketError(error);
    return error;
}

std::string notices::bareHost(std::string name) {
    // The size test comes first, so front and back are never read on an empty name, and "[]" is
    // returned unchanged. "[::1]" has five characters, of which the middle three, "::1", are kept.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        return name.substr(1, name.size() - 2);
    return name;
}

// Serves both directions: a non-null `bytes` means write, a null one means read into `buffer`. The
// result follows send and recv: a positive count, 0, or −1 with the last error set.
int notices::tlsTransfer(SocketHandle socket, tls::Session& session, char* buffer,
                         const char* bytes, int count) {
    tls::Want want = tls::Want::Nothing;
    int error = 0;
    const int done =
        bytes ? session.write(bytes, count, want, error) : session.read(buffer, count, want, error);
    if (done > 0) {
        // Only a read that delivered data is reported here; a write takes nothing from the socket.
        if (!bytes) received(socket);
        return done;
    }
    if (done == 0) return 0;
    SetLastSocketError(error);
    // TLS may have to read in order to write, or the reverse, so `want` can differ from the
    // direction of the call; the second argument therefore records which kind of transfer stalled.
    // When `want` is neither Read nor Write, no wait is set up and the caller just gets the error.
    if (want == tls::Want::Read || want == tls::Want::Write) tlsWaits(socket, bytes != nullptr);
    return -1;
}

}  // namespace hikyaku
