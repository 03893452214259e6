// SPDX-License-Identifier: MIT
#pragma once
// The send job: the component-wide state of the one running job (request, outcome,
// phase, sockets, composed message, conversation) and the send window's event handling
// that runs it. The window itself is a SendWindowView; the job only tells it what to show.
//
//   TheSendJob()            the component's one job
//   SetSendWindowFactory    makes the job use another view (tests)
//
// How the job behaves where a caller might wonder:
//   - Only the first press of the send button (Alt+S, or AutoRun) starts a send; later
//     presses in the same window do nothing, during the job and after it.
//   - However the window closes (close button, AutoExit after a failed connection, a
//     start-up that failed its checks), the job's sockets are closed and the socket
//     library released before SendEmail returns.
//   - A PopupMessageFlag that does not read as a number means pop-ups off.
//   - A request that CheckRequest or MessageStream::Open refuses ends the job with
//     outcome 12 before any connection: its text in the status line and, with pop-ups
//     on, in a warning box. Every attachment is opened then and stays open until the job
//     ends; the message is composed while it is sent.
//   - An attachment that changes (or can no longer be read) while it is sent ends the job
//     with outcome 4, its text in the status line and, with pop-ups on, in a warning box;
//     the connection is closed without the end of the data, so the server keeps nothing.
//   - A port that does not read as a whole number from 1 to 65535 (PortProblem) is
//     refused like a request CheckRequest refuses: outcome 12, nothing sent.
//   - A server name that does not resolve is a failed connection like any other:
//     "接続できませんでした！" in the status line and, with pop-ups on, in an information
//     box; outcome 10. The name is looked up inside the connection wait, under the
//     watchdog and the close box; a lookup still under way when the job ends is waited
//     for before SendEmail returns, so that none outlives the call (the host may unload
//     the library right after it).
//   - A TimedOut outside 0 to 65 seconds (however large) is refused with an
//     application-error box; the watchdog then keeps its 10-second period.
//   - A window that nobody can answer (the terminal form without a terminal) never
//     waits for a person: without AutoRun "1" the job ends at once, not sent, saying
//     so in the status line; after the job it closes as if AutoExit were "1".
//   - Every ending is decided before any box is shown: a notice that arrives while the
//     box is open changes neither the outcome nor the status line.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/window/window_services.h"
#include "mail/forms/send_window_view.h"
#include "mail/net/bas_wsock.h"
#include "mail/smtp/compose_message.h"
#include "mail/smtp/job_phase.h"
#include "mail/smtp/message_stream.h"
#include "mail/smtp/send_request.h"
#include "mail/smtp/smtp_conversation.h"

namespace hikyaku {

using SendWindowFactory = std::function<std::unique_ptr<SendWindowView>(SendWindowEvents&)>;

// Replaces createSendWindow for the following jobs; an empty factory restores it.
void SetSendWindowFactory(SendWindowFactory factory);

// How the request's flag texts are read.
bool PopupsOn(const std::u16string& PopupMessageFlag);  // reads as the number 1

// Empty when `SmtpPort` reads as a whole number from 1 to 65535; otherwise the status
// text that refuses it.
std::u16string PortProblem(std::u16string_view SmtpPort);
bool IsExactlyOne(const std::u16string& text);  // AutoRun, AutoExit

class SendJob final : public SendWindowEvents, private ConversationHost {
  public:
    static constexpr int DefaultWatchdogMilliseconds = 10000;

    SendJob();
    ~SendJob() override;

    // Component-wide job fields.
    SendRequest Request;
    std::int32_t SendOutcome = 1;
    // Why the job shows the terminal form where a window was wanted (empty: no reason);
    // the first status the form shows.
    std::u16string WindowNote;
    JobPhase Phase = static_cast<JobPhase>(0);
    SocketHandle CreatedSocket = InvalidSocket;
    SocketHandle DataSocket = InvalidSocket;
    MessageStream Message;  // produced while it is sent; its attachments open till the end

    // A new job: the request recorded, the outcome 1.
    void Begin(SendRequest request);
    // Makes the window and shows it modally; returns when it has closed.
    void ShowWindow();
    // Ends the job however far it got: sockets closed, the socket library released, the
    // window and the watchdog gone. What ShowWindow does once the window has closed, and
    // what SendEmail does when the job could not go on (out of memory).
    void Abandon();

    SmtpStep Step() const { return conversation_.step(); }
    int WatchdogPeriod() const;
    bool Ended() const { return ended_; }

    // Window events.
    void onLoad() override;                   // Form_Load
    void onActivate() override;               // Form_Activate
    void onButton(int index) override;        // cmdButton_Click
    void onQueryUnload(int reason) override;  // Form_QueryUnload
    bool statusLinesAsked() const override { return IsExactlyOne(Request.StatusLines); }
    void tmrUnload_Timer();

    // Routines of the window.
    void InitializeSockets();
    // 0 connected, −1 not connected, 1 the job ended during the wait.
    std::int16_t ConnectToServer();
    void PortConnect_MouseUp(const SocketNotice& notice);
    void CloseJobSockets();
    void ShutdownJob();

    NoticeSink& PortConnect() { return portConnect_; }
    NoticeSink& PortData() { return conversation_.PortData(); }
    NoticeSink& PortData2() { return conversation_.PortData2(); }

  private:
    class ConnectSink final : public NoticeSink {
      public:
        explicit ConnectSink(SendJob& job) : job_(job) {}
        void onNotice(const SocketNotice& notice) override { job_.PortConnect_MouseUp(notice); }
        void onConnecting(const std::u16string& address) override { job_.connecting(address); }

      private:
        SendJob& job_;
    };

    // ConversationHost
    JobPhase phase() const override { return Phase; }
    void setPhase(JobPhase phase) override { Phase = phase; }
    void setOutcome(std::int32_t outcome) override { SendOutcome = outcome; }
    SocketHandle dataSocket() const override { return DataSocket; }
    void setStatus(std::u16string_view text) override;
    void advanceProgress() override;
    void setProgress(int value) override;
    void setTitle(std::u16string_view text) override;
    void setBusyPointer(bool busy) override;
    void startWatchdog() override;
    void stopWatchdog() override;
    bool popupsOn() const override { return popups_; }
    bool jobEnded() const override { return ended_; }
    void shutdownJob() override { ShutdownJob(); }
    std::u16string heloName() const override;
    const SendOptions& options() const override { return Request.Options; }
    std::u16string serverName() const override { return Request.SmtpServer; }

    void startSending();
    // The status line names each address of the server's name as it is tried.
    void connecting(const std::u16string& address);
    // After the end: AutoExit "1" (or nobody to close it) closes the window; otherwise
    // it waits for the person, who is told how to close it.
    bool closesByItself() const;
    void closeOrWait();
    void refuseRequest(const std::u16string& text);
    void closeWindow();
    void releaseAfterClose();

    ConnectSink portConnect_{*this};
    SmtpConversation conversation_{*this};
    std::unique_ptr<SendWindowView> view_;
    std::unique_ptr<tansaku::ui::Timer> tmrUnload_;
    bool popups_ = false;
    bool ended_ = false;           // ShutdownJob has run, or the window has closed
    bool sendStarted_ = false;     // the send button has been used in this window
    bool libraryStarted_ = false;  // a socket library start not yet released
    bool closing_ = false;         // inside or after Form_QueryUnload
};

SendJob& TheSendJob();

}  // namespace hikyaku
