#pragma once
// The SMTP conversation of a send job: HELO, MAIL FROM, one RCPT TO per recipient, DATA,
// the message lines with dot-stuffing, and the end-of-data line; no QUIT. It runs in the
// handlers of two notice sinks: PortData (read notices: one whole reply at a time is
// judged and answered) and PortData2 (write notices: pacing of the message data).
//
// Every ending goes through the host's shutdownJob with its outcome: 0 sent (the
// end-of-data reply began with "2"), 2 receive failed, 3 server closed, 4 send failed,
// 5-9 a refused step, 11 the message was refused at the end of the data.
//
// Lines are sent whole: a send that the socket takes only in part continues when the
// socket is writable again. Message lines go out in batches of whole lines; the bytes on
// the wire are exactly those of one line at a time. MailText is read by offset and
// released at the end.

#include <cstdint>
#include <string>
#include <string_view>

#include "mail/smtp/job_phase.h"
#include "mail/net/bas_wsock.h"

namespace hikyaku {

struct ComposedMessage;

enum SmtpStep : std::int16_t {
    AwaitGreeting = 0,
    AwaitHeloReply = 1,
    AwaitRecipientReply = 2,  // MAIL FROM, or a RCPT TO that is not the last one
    AwaitLastRecipientReply = 3,
    AwaitDataReply = 4,
    AwaitEndReply = 6,
};

// What the conversation needs of its send job.
class ConversationHost {
  public:
    virtual ~ConversationHost() = default;
    virtual JobPhase phase() const = 0;
    virtual void setPhase(JobPhase phase) = 0;
    virtual void setOutcome(std::int32_t outcome) = 0;
    virtual SocketHandle dataSocket() const = 0;
    virtual void setStatus(std::u16string_view text) = 0;
    virtual void advanceProgress() = 0;  // +10, never past 100
    virtual void setProgress(int value) = 0;
    virtual void setTitle(std::u16string_view text) = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void startWatchdog() = 0;  // a fresh full period
    virtual void stopWatchdog() = 0;
    virtual bool popupsOn() const = 0;
    virtual bool jobEnded() const = 0;
    virtual void shutdownJob() = 0;
    virtual std::u16string heloName() const = 0;
};

class SmtpConversation {
  public:
    // Characters of message text handed to the socket at once (whole lines) during DATA.
    static constexpr std::size_t BatchChars = 256 * 1024;
    // A reply that grows past this without ending is judged as it stands.
    static constexpr std::size_t MaxReplyBytes = 64 * 1024;

    explicit SmtpConversation(ConversationHost& host);

    // StartSmtpConversation: waits for the greeting on the host's data socket.
    // `message` must outlive the conversation's job.
    void StartSmtpConversation(ComposedMessage& message);

    SmtpStep step() const { return step_; }

    void PortData_MouseUp(const SocketNotice& notice);
    void PortData2_MouseUp(const SocketNotice& notice);

    NoticeSink& PortData() { return portData_; }
    NoticeSink& PortData2() { return portData2_; }

  private:
    enum class SendResult { Sent, Failed, JobEnded };

    class Sink final : public NoticeSink {
      public:
        Sink(SmtpConversation& owner, bool write) : owner_(owner), write_(write) {}
        void onNotice(const SocketNotice& notice) override;

      private:
        SmtpConversation& owner_;
        bool write_;
    };

    void judgeReply(const std::u16string& reply);
    void SendSmtpLine(const std::u16string& line, SmtpStep next, bool progress,
                      const std::u16string& reply);
    void sendMessageLines(const std::u16string& reply);
    SendResult sendWhole(std::string_view bytes);
    void succeed();
    void failReply(std::int32_t outcome, const std::u16string& reply);
    void failSocket(std::int32_t outcome);
    void end(JobPhase phase, std::int32_t outcome);
    void releaseMessage();

    ConversationHost& host_;
    Sink portData_{*this, false};
    Sink portData2_{*this, true};
    SmtpStep step_ = AwaitGreeting;
    ComposedMessage* message_ = nullptr;
    std::size_t textOffset_ = 0;  // how much of MailText has gone out
    std::string replyBytes_;      // the reply collected so far
};

}  // namespace hikyaku
