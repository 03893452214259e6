// SPDX-License-Identifier: MIT
#pragma once
// The SMTP conversation of a send job: HELO, MAIL FROM, one RCPT TO per recipient, DATA,
// the message lines with dot-stuffing, and the end-of-data line; no QUIT. It runs in the
// handlers of two notice sinks, always called from the event loop and never from inside
// each other, so the stack does not grow with the number of recipients or lines:
// PortData (read notices: a reply is collected until its final line has come, then
// judged by that line's code and answered) and PortData2 (write notices: the rest of a
// line the socket took only in part, and the pacing of the message data).
//
// Every ending goes through the host's shutdownJob with its outcome: 0 sent (the
// end-of-data reply began with "2"), 2 receive failed, 3 server closed, 4 send failed,
// 5-9 a refused step, 11 the message was refused. The first ending decides: the phase and
// the outcome are set, and reading stops, before any message box is shown.
//
// The watchdog bounds the wait for a whole reply: it starts when the command has gone
// out and is not restarted by a part of the reply. During the data it measures time
// without progress: each batch handed to the socket and each drop of the socket's send
// queue restarts it, and the wait for the final reply starts once the queue is empty.
// A reply that comes while the data is still going out ends the job: a 4xx or 5xx as
// the refused message (11), anything else as a failed receive (2).
//
// Message lines go out in batches of whole lines, one batch per write notice; the bytes
// on the wire are exactly those of one line at a time. The message is produced batch by
// batch as it goes out (MessageStream) and closed at the end; MailTo is walked by offset.
// An attachment that changes or cannot be read while it is sent ends the job with
// outcome 4 and no end-of-data line: the connection is closed with the message
// incomplete, so the server discards it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/window/window_services.h"
#include "mail/net/bas_wsock.h"
#include "mail/smtp/job_phase.h"
#include "mail/smtp/smtp_reply.h"

namespace hikyaku {

class MessageStream;
struct SendOptions;

enum SmtpStep : std::int16_t {
    AwaitGreeting = 0,
    AwaitHeloReply = 1,
    AwaitRecipientReply = 2,  // MAIL FROM, or a RCPT TO that is not the last one
    AwaitLastRecipientReply = 3,
    AwaitDataReply = 4,
    AwaitEndReply = 6,
    // With options only (SendOptions::extended):
    AwaitEhloReply = 7,
    AwaitStartTlsReply = 8,
    AwaitTlsHandshake = 9,
    AwaitLoginUserPrompt = 10,      // 334 after AUTH LOGIN
    AwaitLoginPasswordPrompt = 11,  // 334 after the user name
    AwaitAuthReply = 12,            // 235 after AUTH PLAIN or the LOGIN password
};

// What an EHLO reply offers that the conversation can use.
struct EhloOffer {
    bool startTls = false;
    bool authPlain = false;
    bool authLogin = false;
    bool eightBitMime = false;  // RFC 6152
};
// Reads the keyword lines of an EHLO reply (RFC 5321 4.1.1.1; "AUTH=" as old servers write
// it counts too), without regard to case.
EhloOffer ReadEhloOffer(std::string_view reply);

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
    // The options of the job (security, login) and the server's name as the user gave it,
    // which its certificate must show.
    virtual const SendOptions& options() const = 0;
    virtual std::u16string serverName() const = 0;
};

class SmtpConversation {
  public:
    // Bytes of message data handed to the socket at once (whole lines) during DATA.
    static constexpr std::size_t BatchBytes = 256 * 1024;
    // Of a longer reply only this much is kept for the status line; the rest is read.
    static constexpr std::size_t MaxReplyBytes = 64 * 1024;
    // How often the send queue is looked at while the data drains.
    static constexpr int DrainPollMilliseconds = 200;

    explicit SmtpConversation(ConversationHost& host);
    ~SmtpConversation();

    // StartSmtpConversation: waits for the greeting on the host's data socket.
    // `message` must outlive the conversation's job; it is read while the data goes out
    // and closed when the job ends.
    void StartSmtpConversation(MessageStream& message);
    // The job has ended without the conversation (watchdog, close box): drop what is left.
    void Abandon();

    SmtpStep step() const { return step_; }

    void PortData_MouseUp(const SocketNotice& notice);   // read notice
    void PortData2_MouseUp(const SocketNotice& notice);  // write notice

    NoticeSink& PortData() { return portData_; }
    NoticeSink& PortData2() { return portData2_; }

  private:
    enum class Flush { Done, Pending, Failed };

    // Both sinks hand a notice on by its event, so that one registration can carry
    // read and write notices at once (during the data, a reply must still be heard).
    class Sink final : public NoticeSink {
      public:
        explicit Sink(SmtpConversation& owner) : owner_(owner) {}
        void onNotice(const SocketNotice& notice) override;

      private:
        SmtpConversation& owner_;
    };

    void judgeReply();
    void afterEhlo(const std::u16string& reply, const EhloOffer& offer);
    void startTls(const std::u16string& status);
    void tlsReady(const SocketNotice& notice);
    void sendMailFrom(const std::u16string& reply);
    void sendSecret(std::u16string line, SmtpStep next, const std::u16string& reply);
    // `head` followed by the base64 of `bytes`, with no unwiped copy of the encoding left.
    static std::u16string secretLine(std::u16string_view head, std::string_view bytes);
    void failSecure(std::int32_t outcome, const std::u16string& text);
    void judgeEarlyReply();
    // `shown` is what the status line says was sent, when not the line itself (a secret).
    void SendSmtpLine(const std::u16string& line, SmtpStep next, bool progress,
                      const std::u16string& reply, const std::u16string* shown = nullptr);
    void startData(const std::u16string& reply);
    void pumpData();
    void dataHandedOver();
    void pollQueue();
    Flush flush();
    bool listen(bool write);
    void succeed();
    void failReply(std::int32_t outcome, const std::u16string& reply);
    void failSocket(std::int32_t outcome);
    void failMessage();
    // The first step of every ending: the phase and the outcome are set, the watchdog
    // stopped and the socket silenced, before any status text or box. False when the
    // conversation has ended already (the first ending decides).
    bool settle(JobPhase phase, std::int32_t outcome);
    bool over() const;
    void releaseMessage();
    void stopDrainTimer();
    void wipeOut();  // out_ released; overwritten first when it held a secret

    ConversationHost& host_;
    Sink portData_{*this};
    Sink portData2_{*this};
    SmtpStep step_ = AwaitGreeting;
    MessageStream* message_ = nullptr;
    bool finished_ = true;          // this job's conversation has ended (or never began)
    std::size_t toOffset_ = 0;      // how much of MailTo has been walked
    std::string out_;               // bytes of the line or batch being sent
    std::string lines_;             // the next batch as the message gives it, before stuffing
    std::size_t outOffset_ = 0;     // how much of out_ the socket has taken
    bool endQueued_ = false;        // out_ holds the end-of-data line
    bool extended_ = false;         // options set: EHLO, maybe TLS and a login, QUIT
    bool eightBitOffered_ = false;  // the last EHLO reply offered 8BITMIME
    bool tlsActive_ = false;        // the stream is inside TLS
    bool secretOut_ = false;        // out_ holds a secret: wiped once sent
    bool draining_ = false;         // all data handed over; waiting for the queue to empty
    int lastQueued_ = -1;           // the send queue when last looked at
    std::u16string dataReply_;      // the "354" reply, for the status line during the data
    ReplyCollector reply_{MaxReplyBytes};
    std::unique_ptr<tansaku::ui::Timer> drainTimer_;
};

}  // namespace hikyaku
