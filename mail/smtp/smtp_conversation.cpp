#include "mail/smtp/smtp_conversation.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "mail/encoding/cp932.h"
#include "mail/smtp/compose_message.h"

namespace hikyaku {

void SmtpConversation::Sink::onNotice(const SocketNotice& notice) {
    // Nothing may escape into the event loop: running out of memory while the message
    // goes out ends the job as a failed send.
    try {
        if (notice.event == EventWrite) {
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

SmtpConversation::~SmtpConversation() = default;

void SmtpConversation::StartSmtpConversation(ComposedMessage& message) {
    message_ = &message;
    finished_ = false;
    textOffset_ = 0;
    toOffset_ = 0;
    out_.clear();
    outOffset_ = 0;
    endQueued_ = false;
    draining_ = false;
    lastQueued_ = -1;
    reply_.clear();
    step_ = AwaitGreeting;
    host_.setPhase(PhaseConversing);
    host_.startWatchdog();
    ArmReadNotice(host_.dataSocket(), portData_);
    host_.setBusyPointer(false);
}

void SmtpConversation::Abandon() {
    finished_ = true;
    drainTimer_.reset();  // never called from the timer's own handler
    releaseMessage();
    std::string().swap(out_);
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
            return SendSmtpLine(u"HELO " + host_.heloName(), AwaitHeloReply, true, reply);
        case AwaitHeloReply:
            if (code != "250") return failReply(6, reply);
            return SendSmtpLine(u"MAIL FROM:<" + message_->MailFrom + u">", AwaitRecipientReply,
                                true, reply);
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

void SmtpConversation::judgeEarlyReply() {
    const std::u16string reply = cp932::decode(reply_.text());
    const std::string code = reply_.code();
    reply_.clear();
    const bool refusal = !code.empty() && (code.front() == '4' || code.front() == '5');
    failReply(refusal ? 11 : 2, reply);
}

void SmtpConversation::SendSmtpLine(const std::u16string& line, SmtpStep next, bool progress,
                                    const std::u16string& reply) {
    host_.setStatus(reply);
    host_.setPhase(PhaseConversing);
    step_ = next;
    out_ = cp932::encode(line);
    out_ += "\r\n";
    outOffset_ = 0;
    if (!listen(false)) return failSocket(4);
    const Flush sent = flush();
    if (sent == Flush::Failed) return failSocket(4);
    host_.setStatus(line + u"\r\n");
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
        const std::u16string_view text = message_->MailText;
        if (textOffset_ < text.size()) {
            // The next batch of whole lines, converted at once.
            const std::size_t end = BatchEnd(text, textOffset_, BatchChars);
            const std::u16string_view lines = text.substr(textOffset_, end - textOffset_);
            textOffset_ = end;
            const std::string bytes = cp932::encode(lines);
            if (IsWireReady(bytes)) {
                out_ = bytes;
            } else {
                out_.clear();
                out_.reserve(bytes.size() + 64);
                AppendWireLines(out_, bytes);
            }
            outOffset_ = 0;
            host_.setStatus(dataReply_);
            host_.setStatus(LastStuffedLine(lines) + u"\r\n");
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
    std::string().swap(out_);
    outOffset_ = 0;
    return Flush::Done;
}

bool SmtpConversation::listen(bool write) {
    // Read notices always: a reply (or the server's hang-up) is heard at any time.
    return AsyncSelect(host_.dataSocket(), write ? &portData2_ : &portData_,
                       EventRead | (write ? EventWrite : 0)) == 0;
}

void SmtpConversation::succeed() {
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
    std::string().swap(out_);
    reply_.clear();
    return true;
}

void SmtpConversation::releaseMessage() {
    if (!message_) return;
    std::u16string().swap(message_->MailText);
    textOffset_ = 0;
}

void SmtpConversation::stopDrainTimer() {
    if (drainTimer_) drainTimer_->setEnabled(false);
}

}  // namespace hikyaku
