#include "mail/smtp/smtp_conversation.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "app/ui/window_services.h"
#include "mail/encoding/cp932.h"
#include "mail/net/event_wait.h"
#include "mail/smtp/compose_message.h"
#include "mail/smtp/smtp_reply.h"

namespace hikyaku {

namespace {

void processPendingOnce() { tansaku::ui::services().processPendingMessages(); }

}  // namespace

void SmtpConversation::Sink::onNotice(const SocketNotice& notice) {
    // Nothing may escape into the event loop: running out of memory while the message
    // goes out ends the job as a failed send.
    try {
        if (write_) {
            owner_.PortData2_MouseUp(notice);
        } else {
            owner_.PortData_MouseUp(notice);
        }
    } catch (const std::exception&) {
        SetLastSocketError(10055);  // no buffer space
        owner_.failSocket(4);
    }
}

SmtpConversation::SmtpConversation(ConversationHost& host) : host_(host) {}

void SmtpConversation::StartSmtpConversation(ComposedMessage& message) {
    message_ = &message;
    textOffset_ = 0;
    replyBytes_.clear();
    step_ = AwaitGreeting;
    host_.setPhase(PhaseConversing);
    host_.startWatchdog();
    ArmReadNotice(host_.dataSocket(), portData_);
    host_.setBusyPointer(false);
}

void SmtpConversation::PortData_MouseUp(const SocketNotice& notice) {
    if (host_.jobEnded()) return;  // a notice left over from an ended job
    host_.stopWatchdog();
    if (notice.error != 0) {
        if (host_.popupsOn()) ShowApplicationError(u"データ受信エラーが発生しました！");
        end(PhaseFailed, 2);
        return;
    }
    processPendingOnce();
    if (host_.jobEnded()) return;
    if (host_.phase() == PhaseSendingBody) {
        host_.setPhase(PhaseConversing);
        step_ = AwaitDataReply;
        return;
    }
    if (host_.phase() != PhaseConversing) return;

    char ReplyBuffer[4096];
    const int got = ReceiveBytes(host_.dataSocket(), ReplyBuffer, sizeof ReplyBuffer);
    if (got < 0) {
        if (LastSocketError() == ErrorWouldBlock) {  // nothing there after all: keep waiting
            host_.startWatchdog();
            return;
        }
        failSocket(2);
        return;
    }
    if (got == 0) {
        const std::u16string text = LastSocketError() == ErrorConnectionReset
                                        ? u"接続が切れました！"
                                        : u"切断されています！";
        host_.setStatus(text);
        if (host_.popupsOn()) ShowInformation(text);
        end(PhaseDisconnected, 3);
        return;
    }

    // A reply is judged once it is whole; until then the next piece is awaited.
    replyBytes_.append(ReplyBuffer, static_cast<std::size_t>(got));
    if (!ReplyComplete(replyBytes_) && replyBytes_.size() < MaxReplyBytes) {
        host_.startWatchdog();
        return;
    }
    const std::u16string reply = cp932::decode(replyBytes_);
    replyBytes_.clear();
    judgeReply(reply);
}

void SmtpConversation::PortData2_MouseUp(const SocketNotice&) {
    if (host_.phase() == PhaseSendingBody) {
        host_.setPhase(PhaseConversing);
        step_ = AwaitDataReply;
    }
}

void SmtpConversation::judgeReply(const std::u16string& reply) {
    const std::u16string_view code = ReplyCode(reply);
    switch (step_) {
        case AwaitGreeting:
            if (code != u"220") return failReply(5, reply);
            return SendSmtpLine(u"HELO " + host_.heloName(), AwaitHeloReply, true, reply);
        case AwaitHeloReply:
            if (code != u"250") return failReply(6, reply);
            return SendSmtpLine(u"MAIL FROM:<" + message_->MailFrom + u">", AwaitRecipientReply,
                                true, reply);
        case AwaitRecipientReply: {
            if (code != u"250") return failReply(7, reply);
            std::u16string& to = message_->MailTo;
            const std::size_t semicolon = to.find(u';');
            if (semicolon != std::u16string::npos) {
                const std::u16string address(
                    TrimSpaces(std::u16string_view(to).substr(0, semicolon)));
                to.erase(0, semicolon + 1);
                return SendSmtpLine(u"RCPT TO:<" + address + u">", AwaitRecipientReply, false,
                                    reply);
            }
            const std::u16string address(TrimSpaces(to));
            to.clear();
            return SendSmtpLine(u"RCPT TO:<" + address + u">", AwaitLastRecipientReply, true,
                                reply);
        }
        case AwaitLastRecipientReply:
            if (code != u"250") return failReply(8, reply);
            return SendSmtpLine(u"DATA", AwaitDataReply, true, reply);
        case AwaitDataReply:
            if (code != u"354") return failReply(9, reply);
            return sendMessageLines(reply);
        case AwaitEndReply:
            // The message counts as sent only when the server accepted it.
            if (reply.empty() || reply.front() != u'2') return failReply(11, reply);
            return succeed();
    }
}

void SmtpConversation::SendSmtpLine(const std::u16string& line, SmtpStep next, bool progress,
                                    const std::u16string& reply) {
    host_.setStatus(reply);
    host_.setPhase(PhaseConversing);
    step_ = next;
    const SocketHandle socket = host_.dataSocket();
    AsyncSelect(socket, &portData_, EventRead);
    std::string bytes = cp932::encode(line);
    bytes += "\r\n";
    const SendResult sent = sendWhole(bytes);
    if (sent == SendResult::JobEnded) return;
    host_.setStatus(line + u"\r\n");
    if (progress) host_.advanceProgress();
    host_.startWatchdog();
    processPendingOnce();
    if (sent == SendResult::Failed) failSocket(4);
}

void SmtpConversation::sendMessageLines(const std::u16string& reply) {
    const std::u16string_view text = message_->MailText;
    const SocketHandle socket = host_.dataSocket();
    std::string batch;
    while (textOffset_ < text.size()) {
        host_.stopWatchdog();
        // A batch of whole lines, converted at once.
        const std::size_t end = BatchEnd(text, textOffset_, BatchChars);
        const std::u16string_view lines = text.substr(textOffset_, end - textOffset_);
        textOffset_ = end;
        const std::string bytes = cp932::encode(lines);
        std::string_view wire = bytes;
        if (!IsWireReady(bytes)) {
            batch.clear();
            batch.reserve(bytes.size() + 64);
            AppendWireLines(batch, bytes);
            wire = batch;
        }
        host_.setStatus(reply);
        host_.setPhase(PhaseSendingBody);
        step_ = AwaitDataReply;
        const SendResult sent = sendWhole(wire);
        if (sent == SendResult::JobEnded) return;
        if (sent == SendResult::Failed) return failSocket(4);
        host_.setPhase(PhaseSendingBody);
        step_ = AwaitDataReply;
        const int registered = AsyncSelect(socket, &portData2_, EventWrite);
        host_.setStatus(LastStuffedLine(lines) + u"\r\n");
        host_.startWatchdog();
        processPendingOnce();
        if (host_.jobEnded()) return;
        if (registered != 0) return failSocket(4);
        WaitWhile([this] { return host_.phase() == PhaseSendingBody && !host_.jobEnded(); });
        if (host_.jobEnded()) return;
    }
    releaseMessage();
    // CR LF "." CR LF: the data ends with one empty line, then the dot.
    SendSmtpLine(u"\r\n.", AwaitEndReply, false, reply);
}

SmtpConversation::SendResult SmtpConversation::sendWhole(std::string_view bytes) {
    const SocketHandle socket = host_.dataSocket();
    std::size_t done = 0;
    bool registrationReplaced = false;
    while (done < bytes.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
        const int sent = SendBytes(socket, bytes.data() + done, count);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && LastSocketError() != ErrorWouldBlock) return SendResult::Failed;
        // The socket is full: wait, under the watchdog, until it takes more.
        const SmtpStep step = step_;
        host_.setPhase(PhaseSendingBody);
        if (AsyncSelect(socket, &portData2_, EventWrite) != 0) return SendResult::Failed;
        registrationReplaced = true;
        host_.startWatchdog();
        WaitWhile([this] { return host_.phase() == PhaseSendingBody && !host_.jobEnded(); });
        if (host_.jobEnded()) return SendResult::JobEnded;
        host_.stopWatchdog();
        step_ = step;
        host_.setPhase(PhaseConversing);
    }
    if (registrationReplaced && step_ != AwaitDataReply) {
        AsyncSelect(socket, &portData_, EventRead);  // the reply to the command is next
    }
    return SendResult::Sent;
}

void SmtpConversation::succeed() {
    host_.setPhase(PhaseIdle);
    host_.setOutcome(0);
    step_ = AwaitGreeting;
    host_.advanceProgress();
    host_.setProgress(100);
    host_.setTitle(u"メール送信完了！");
    host_.setStatus(u"メッセージが送信されました！");
    if (host_.popupsOn()) ShowInformation(u"メッセージが送信されました！");
    host_.shutdownJob();
}

void SmtpConversation::failReply(std::int32_t outcome, const std::u16string& reply) {
    const std::u16string text = u"SMTPエラー: " + reply;
    host_.setStatus(text);
    if (host_.popupsOn()) ShowWarning(text);
    end(PhaseFailed, outcome);
}

void SmtpConversation::failSocket(std::int32_t outcome) {
    if (host_.jobEnded()) return;
    const std::u16string text = SocketErrorText(LastSocketError());
    host_.setStatus(text);
    if (host_.popupsOn()) ShowApplicationError(text);
    end(PhaseFailed, outcome);
}

void SmtpConversation::end(JobPhase phase, std::int32_t outcome) {
    if (host_.jobEnded()) return;
    host_.setPhase(phase);
    host_.setOutcome(outcome);
    step_ = AwaitGreeting;
    releaseMessage();
    host_.shutdownJob();
}

void SmtpConversation::releaseMessage() {
    if (!message_) return;
    std::u16string().swap(message_->MailText);
    textOffset_ = 0;
}

}  // namespace hikyaku
