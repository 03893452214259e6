// SPDX-License-Identifier: MIT
#include "mail/smtp/smtp_conversation.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <exception>

#include "base/text/cp932.h"
#include "base/text/file_names.h"
#include "mail/encoding/japanese_mail_text.h"
#include "mail/encoding/mail_line_text.h"
#include "mail/encoding/secure_wipe.h"
#include "mail/smtp/message_stream.h"
#include "mail/smtp/recipient_list.h"
#include "mail/smtp/send_options.h"
#include "mail/smtp/wire_lines.h"

namespace hikyaku {

void SmtpConversation::Sink::onNotice(const SocketNotice& notice) {
    // Nothing may escape into the event loop: running out of memory while the message
    // goes out ends the job as a failed send.
    try {
        if (notice.event == EventConnect) {
            owner_.tlsReady(notice);
        } else if (notice.event == EventWrite) {
            owner_.PortData2_MouseUp(notice);
        } else {
            owner_.PortData_MouseUp(notice);
        }
    } catch (const std::exception&) {
        SetLastSocketError(10055);  // no buffer space
        owner_.failSocket(4);
    }
}

EhloOffer ReadEhloOffer(std::string_view reply) {
    EhloOffer offer;
    std::size_t start = 0;
    bool first = true;
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) end = reply.size();
        std::string line(reply.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool greetingLine = first;
        first = false;
        // The first line names the server; keywords follow on the others.
        if (greetingLine || line.size() < 4) continue;
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string words = " " + line.substr(4) + " ";
        for (char& c : words)
            if (c == '=' || c == '\t') c = ' ';
        const std::string keyword = line.substr(4, line.find_first_of(" =", 4) - 4);
        if (keyword == "STARTTLS") offer.startTls = true;
        if (keyword == "8BITMIME") offer.eightBitMime = true;
        if (keyword == "AUTH") {
            if (words.find(" PLAIN ") != std::string::npos) offer.authPlain = true;
            if (words.find(" LOGIN ") != std::string::npos) offer.authLogin = true;
        }
    }
    return offer;
}

SmtpConversation::SmtpConversation(ConversationHost& host) : host_(host) {}

SmtpConversation::~SmtpConversation() = default;

void SmtpConversation::StartSmtpConversation(MessageStream& message) {
    message_ = &message;
    finished_ = false;
    toOffset_ = 0;
    out_.clear();
    outOffset_ = 0;
    endQueued_ = false;
    draining_ = false;
    lastQueued_ = -1;
    reply_.clear();
    step_ = AwaitGreeting;
    extended_ = host_.options().extended();
    eightBitOffered_ = false;
    tlsActive_ = false;
    secretOut_ = false;
    host_.setPhase(PhaseConversing);
    host_.startWatchdog();
    if (SendOptions::ReadSecurity(host_.options().Security) == SecurityMode::Tls) {
        // TLS from the first byte: the greeting comes inside it.
        startTls(u"TLS で接続しています･･･");
        host_.setBusyPointer(false);
        return;
    }
    ArmReadNotice(host_.dataSocket(), portData_);
    host_.setBusyPointer(false);
}

void SmtpConversation::Abandon() {
    finished_ = true;
    drainTimer_.reset();  // never called from the timer's own handler
    releaseMessage();
    wipeOut();
    std::string().swap(lines_);
    reply_.clear();
}

bool SmtpConversation::over() const { return finished_ || host_.jobEnded(); }

void SmtpConversation::PortData_MouseUp(const SocketNotice& notice) {
    if (over()) return;  // a notice left over from an ended job
    if (notice.error != 0) {
        if (!settle(PhaseFailed, 2)) return;
        if (host_.popupsOn()) ShowApplicationError(u"データ受信エラーが発生しました！");
        host_.shutdownJob();
        return;
    }
    const JobPhase phase = host_.phase();
    if (phase != PhaseConversing && phase != PhaseSendingBody) return;

    char ReplyBuffer[4096];
    const int got = ReceiveBytes(host_.dataSocket(), ReplyBuffer, sizeof ReplyBuffer);
    if (got < 0) {
        if (LastSocketError() == ErrorWouldBlock) return;  // nothing there after all
        failSocket(2);
        return;
    }
    if (got == 0) {
        const std::u16string text = LastSocketError() == ErrorConnectionReset
                                        ? u"接続が切れました！"
                                        : u"切断されています！";
        if (!settle(PhaseDisconnected, 3)) return;
        host_.setStatus(text);
        if (host_.popupsOn()) ShowInformation(text);
        host_.shutdownJob();
        return;
    }

    const bool first = reply_.empty();
    reply_.add(std::string_view(ReplyBuffer, static_cast<std::size_t>(got)));
    if (phase == PhaseSendingBody) {
        // The server speaks before the data is over: no more data goes out, and the
        // watchdog now bounds the wait for the rest of this reply.
        if (first) {
            stopDrainTimer();
            listen(false);
            host_.startWatchdog();
        }
        if (reply_.complete()) judgeEarlyReply();
        return;
    }
    // Until the final line has come the watchdog keeps counting: it bounds the whole reply.
    if (!reply_.complete()) return;
    host_.stopWatchdog();
    judgeReply();
}

void SmtpConversation::PortData2_MouseUp(const SocketNotice&) {
    if (over()) return;
    if (host_.phase() == PhaseSendingBody) {
        if (reply_.empty()) pumpData();
        return;
    }
    if (host_.phase() != PhaseConversing || outOffset_ >= out_.size()) return;
    // The rest of a command that the socket took only in part.
    switch (flush()) {
        case Flush::Failed:
            return failSocket(4);
        case Flush::Pending:
            return;
        case Flush::Done:
            if (endQueued_) return dataHandedOver();
            if (!listen(false)) failSocket(4);
            return;
    }
}

void SmtpConversation::judgeReply() {
    const std::u16string reply = cp932::decode(reply_.text());
    const std::string code = reply_.code();
    reply_.clear();
    switch (step_) {
        case AwaitGreeting:
            if (code != "220") return failReply(5, reply);
            if (extended_)
                return SendSmtpLine(u"EHLO " + host_.heloName(), AwaitEhloReply, true, reply);
            return SendSmtpLine(u"HELO " + host_.heloName(), AwaitHeloReply, true, reply);
        case AwaitHeloReply:
            if (code != "250") return failReply(6, reply);
            return sendMailFrom(reply);
        case AwaitEhloReply: {
            if (code != "250") return failReply(6, reply);
            const EhloOffer offer = ReadEhloOffer(cp932::encode(reply));
            eightBitOffered_ = offer.eightBitMime;
            return afterEhlo(reply, offer);
        }
        case AwaitStartTlsReply:
            if (code != "220") return failReply(13, reply);
            host_.setStatus(reply);
            return startTls(u"TLS で接続しています･･･");
        case AwaitTlsHandshake:
            return;  // nothing is read until the handshake is over
        case AwaitLoginUserPrompt: {
            if (code != "334") return failReply(14, reply);
            const std::string name = Utf8Bytes(host_.options().UserName);
            return sendSecret(secretLine(u"", name), AwaitLoginPasswordPrompt, reply);
        }
        case AwaitLoginPasswordPrompt: {
            if (code != "334") return failReply(14, reply);
            std::string secret = Utf8Bytes(host_.options().Password.view());
            std::u16string line = secretLine(u"", secret);
            SecureWipe(secret.data(), secret.size());
            return sendSecret(std::move(line), AwaitAuthReply, reply);
        }
        case AwaitAuthReply:
            if (code != "235") return failReply(14, reply);
            host_.setStatus(u"ログインしました。");
            return sendMailFrom(reply);
        case AwaitRecipientReply: {
            if (code != "250") return failReply(7, reply);
            bool last = false;
            const std::u16string address(NextRecipient(message_->MailTo, toOffset_, last));
            if (last) std::u16string().swap(message_->MailTo);  // consumed: empty at the end
            return SendSmtpLine(u"RCPT TO:<" + address + u">",
                                last ? AwaitLastRecipientReply : AwaitRecipientReply, last, reply);
        }
        case AwaitLastRecipientReply:
            if (code != "250") return failReply(8, reply);
            return SendSmtpLine(u"DATA", AwaitDataReply, true, reply);
        case AwaitDataReply:
            if (code != "354") return failReply(9, reply);
            return startData(reply);
        case AwaitEndReply:
            // The message counts as sent only when the server accepted it.
            if (code.empty() || code.front() != '2') return failReply(11, reply);
            return succeed();
    }
}

void SmtpConversation::sendMailFrom(const std::u16string& reply) {
    // The UTF-8 form's body goes as 8-bit text only where the last EHLO offered it.
    const bool eightBit = message_->OfferEightBit(eightBitOffered_);
    SendSmtpLine(u"MAIL FROM:<" + message_->MailFrom + (eightBit ? u"> BODY=8BITMIME" : u">"),
                 AwaitRecipientReply, true, reply);
}

void SmtpConversation::afterEhlo(const std::u16string& reply, const EhloOffer& offer) {
    const SendOptions& options = host_.options();
    const auto mode = SendOptions::ReadSecurity(options.Security);
    if (mode == SecurityMode::StartTls && !tlsActive_) {
        // Never on in plain text: without STARTTLS the job ends here.
        if (!offer.startTls)
            return failSecure(13, u"サーバーが STARTTLS に対応していないため、暗号化できません。");
        return SendSmtpLine(u"STARTTLS", AwaitStartTlsReply, false, reply);
    }
    if (options.UserName.empty()) return sendMailFrom(reply);
    if (!tlsActive_) return failSecure(14, u"暗号化されていない接続ではログインしません。");
    if (offer.authPlain) {
        // RFC 4616: authorisation identity (empty), NUL, user name, NUL, password; UTF-8.
        // Every buffer that holds the secret is sized once and wiped after use.
        const std::string name = Utf8Bytes(options.UserName);
        std::string secret = Utf8Bytes(options.Password.view());
        std::string credentials;
        credentials.reserve(name.size() + secret.size() + 2);
        credentials += '\0';
        credentials += name;
        credentials += '\0';
        credentials += secret;
        SecureWipe(secret.data(), secret.size());
        std::u16string line = secretLine(u"AUTH PLAIN ", credentials);
        SecureWipe(credentials.data(), credentials.size());
        return sendSecret(std::move(line), AwaitAuthReply, reply);
    }
    if (offer.authLogin) return SendSmtpLine(u"AUTH LOGIN", AwaitLoginUserPrompt, false, reply);
    failSecure(14, u"サーバーが使えるログインの方式（AUTH PLAIN、AUTH LOGIN）を提供していません。");
}

std::u16string SmtpConversation::secretLine(std::u16string_view head, std::string_view bytes) {
    std::u16string encoded =
        EncodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::u16string line;
    line.reserve(head.size() + encoded.size());
    line += head;
    line += encoded;
    WipeText(encoded);
    return line;
}

void SmtpConversation::sendSecret(std::u16string line, SmtpStep next, const std::u16string& reply) {
    static const std::u16string shown = u"ログインしています･･･";
    secretOut_ = true;
    SendSmtpLine(line, next, false, reply, &shown);
    WipeText(line);
}

void SmtpConversation::startTls(const std::u16string& status) {
    step_ = AwaitTlsHandshake;
    host_.setStatus(status);
    // Nothing is read in plain text from here on: what the server sends comes inside TLS.
    const int error =
        StartTlsAsync(host_.dataSocket(), host_.serverName(), host_.options().CAFile, portData_);
    if (error != 0) return failSecure(13, TlsErrorText(error));
    host_.startWatchdog();  // the handshake, like every wait, is bounded
}

void SmtpConversation::tlsReady(const SocketNotice& notice) {
    if (over() || step_ != AwaitTlsHandshake) return;
    if (notice.error != 0) return failSecure(13, TlsErrorText(notice.error));
    tlsActive_ = true;
    host_.setStatus(u"TLS で接続しました。");
    if (SendOptions::ReadSecurity(host_.options().Security) == SecurityMode::Tls) {
        step_ = AwaitGreeting;
        host_.startWatchdog();
        if (!listen(false)) failSocket(4);
        return;
    }
    // RFC 3207: what the server said before TLS is forgotten; EHLO again.
    SendSmtpLine(u"EHLO " + host_.heloName(), AwaitEhloReply, false, u"TLS で接続しました。");
}

void SmtpConversation::failSecure(std::int32_t outcome, const std::u16string& text) {
    if (!settle(PhaseFailed, outcome)) return;
    host_.setStatus(text);
    if (host_.popupsOn()) ShowWarning(text);
    host_.shutdownJob();
}

void SmtpConversation::judgeEarlyReply() {
    const std::u16string reply = cp932::decode(reply_.text());
    const std::string code = reply_.code();
    reply_.clear();
    const bool refusal = !code.empty() && (code.front() == '4' || code.front() == '5');
    failReply(refusal ? 11 : 2, reply);
}

void SmtpConversation::SendSmtpLine(const std::u16string& line, SmtpStep next, bool progress,
                                    const std::u16string& reply, const std::u16string* shown) {
    host_.setStatus(reply);
    host_.setPhase(PhaseConversing);
    step_ = next;
    if (secretOut_) {
        // A login line is ASCII (base64): written straight into a buffer of its size, so
        // that no copy of it is left behind unwiped.
        out_.clear();
        out_.reserve(line.size() + 2);
        for (char16_t c : line) out_ += static_cast<char>(c);
    } else {
        out_ = cp932::encode(line);
    }
    out_ += "\r\n";
    outOffset_ = 0;
    if (!listen(false)) return failSocket(4);
    const Flush sent = flush();
    if (sent == Flush::Failed) return failSocket(4);
    host_.setStatus(shown ? *shown : line + u"\r\n");
    if (progress) host_.advanceProgress();
    // The wait for the reply begins now; the reply is handled from the event loop.
    host_.startWatchdog();
}

void SmtpConversation::startData(const std::u16string& reply) {
    dataReply_ = reply;
    host_.setStatus(reply);
    host_.setPhase(PhaseSendingBody);
    step_ = AwaitDataReply;
    out_.clear();
    outOffset_ = 0;
    endQueued_ = false;
    draining_ = false;
    lastQueued_ = -1;
    drainTimer_ = tansaku::ui::services().createTimer();
    drainTimer_->setInterval(DrainPollMilliseconds);
    drainTimer_->setHandler([this] { pollQueue(); });
    drainTimer_->setEnabled(true);
    pumpData();
}

void SmtpConversation::pumpData() {
    if (outOffset_ >= out_.size()) {
        if (!message_->AtEnd()) {
            // The next batch of whole lines, as the message produces it.
            lines_.clear();
            lines_.reserve(BatchBytes + MessageStream::PieceBytes / 57 * 78);
            if (!message_->Next(lines_, BatchBytes)) return failMessage();
            host_.setStatus(dataReply_);
            // The line as text, not as its ISO-2022-JP bytes.
            host_.setStatus(LastStuffedLine(ReadableMailLine(LastLine(lines_))) + u"\r\n");
            if (IsWireReady(lines_)) {
                out_.swap(lines_);
            } else {
                out_.clear();
                out_.reserve(lines_.size() + 64);
                AppendWireLines(out_, lines_);
            }
            outOffset_ = 0;
        } else {
            // CR LF "." CR LF: the data ends with one empty line, then the dot.
            releaseMessage();
            host_.setStatus(dataReply_);
            out_ = "\r\n.\r\n";
            outOffset_ = 0;
            endQueued_ = true;
            host_.setStatus(u"\r\n.\r\n");
        }
    }
    switch (flush()) {
        case Flush::Failed:
            return failSocket(4);
        case Flush::Pending:
            return;  // the write notice continues when the socket takes more
        case Flush::Done:
            break;
    }
    host_.startWatchdog();  // a batch went out: progress
    if (endQueued_) return dataHandedOver();
    // The next batch on the next write notice, so that the event loop runs in between.
    if (!listen(true)) failSocket(4);
}

void SmtpConversation::dataHandedOver() {
    host_.setPhase(PhaseConversing);
    step_ = AwaitEndReply;
    if (!listen(false)) return failSocket(4);
    draining_ = true;
    pollQueue();
}

void SmtpConversation::pollQueue() {
    if (over()) return stopDrainTimer();
    const int queued = QueuedSendBytes(host_.dataSocket());
    if (queued < 0) {
        // The queue cannot be seen: the reply wait starts now.
        if (draining_) {
            stopDrainTimer();
            host_.startWatchdog();
        }
        return;
    }
    if (lastQueued_ >= 0 && queued < lastQueued_) host_.startWatchdog();  // draining: progress
    lastQueued_ = queued;
    if (draining_ && queued == 0) {
        // Everything has reached the server: from here the watchdog bounds its reply.
        draining_ = false;
        stopDrainTimer();
        if (reply_.empty()) host_.startWatchdog();
    }
}

SmtpConversation::Flush SmtpConversation::flush() {
    const SocketHandle socket = host_.dataSocket();
    while (outOffset_ < out_.size()) {
        const int count =
            static_cast<int>(std::min<std::size_t>(out_.size() - outOffset_, INT_MAX));
        const int sent = SendBytes(socket, out_.data() + outOffset_, count);
        if (sent > 0) {
            outOffset_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && LastSocketError() != ErrorWouldBlock) return Flush::Failed;
        // The socket is full: the write notice tells when it takes more.
        if (!listen(true)) return Flush::Failed;
        return Flush::Pending;
    }
    if (secretOut_) {
        wipeOut();
    } else {
        out_.clear();  // its room serves the next batch; the job's end releases it
    }
    outOffset_ = 0;
    return Flush::Done;
}

void SmtpConversation::wipeOut() {
    if (secretOut_) {
        SecureWipe(out_.data(), out_.capacity());
        secretOut_ = false;
    }
    std::string().swap(out_);
    outOffset_ = 0;
}

bool SmtpConversation::listen(bool write) {
    // Read notices always: a reply (or the server's hang-up) is heard at any time.
    return AsyncSelect(host_.dataSocket(), write ? &portData2_ : &portData_,
                       EventRead | (write ? EventWrite : 0)) == 0;
}

void SmtpConversation::succeed() {
    if (extended_) {
        // RFC 5321: the session ends with QUIT. Its reply is not awaited: the mail has
        // been accepted already, and the socket closes right after.
        static constexpr char quit[] = "QUIT\r\n";
        SendBytes(host_.dataSocket(), quit, sizeof quit - 1);
    }
    if (!settle(PhaseIdle, 0)) return;
    host_.advanceProgress();
    host_.setProgress(100);
    host_.setTitle(u"メール送信完了！");
    host_.setStatus(u"メッセージが送信されました！");
    if (host_.popupsOn()) ShowInformation(u"メッセージが送信されました！");
    host_.shutdownJob();
}

void SmtpConversation::failReply(std::int32_t outcome, const std::u16string& reply) {
    if (!settle(PhaseFailed, outcome)) return;
    const std::u16string text = u"SMTPエラー: " + reply;
    host_.setStatus(text);
    if (host_.popupsOn()) ShowWarning(text);
    host_.shutdownJob();
}

void SmtpConversation::failMessage() {
    // Without the end-of-data line the server takes the message as never sent.
    const std::u16string text = message_->ErrorText();
    if (!settle(PhaseFailed, 4)) return;
    host_.setStatus(text);
    if (host_.popupsOn()) ShowWarning(text);
    host_.shutdownJob();
}

void SmtpConversation::failSocket(std::int32_t outcome) {
    const std::u16string text = SocketErrorText(LastSocketError());
    if (!settle(PhaseFailed, outcome)) return;
    host_.setStatus(text);
    if (host_.popupsOn()) ShowApplicationError(text);
    host_.shutdownJob();
}

bool SmtpConversation::settle(JobPhase phase, std::int32_t outcome) {
    if (over()) return false;
    finished_ = true;
    host_.stopWatchdog();
    stopDrainTimer();
    host_.setPhase(phase);
    host_.setOutcome(outcome);
    step_ = AwaitGreeting;
    AsyncSelect(host_.dataSocket(), nullptr, 0);  // nothing more is heard from the socket
    releaseMessage();
    wipeOut();
    reply_.clear();
    return true;
}

void SmtpConversation::releaseMessage() {
    if (message_) message_->Close();
}

void SmtpConversation::stopDrainTimer() {
    if (drainTimer_) drainTimer_->setEnabled(false);
}

}  // namespace hikyaku
