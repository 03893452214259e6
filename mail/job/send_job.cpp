// SPDX-License-Identifier: MIT
#include "mail/job/send_job.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "mail/job/bas_send_email.h"
#include "mail/net/event_wait.h"
#include "mail/net/text_number.h"

namespace hikyaku {

namespace {

SendWindowFactory& factory() {
    static SendWindowFactory f;
    return f;
}

void processPendingOnce() { tansaku::ui::services().processPendingMessages(); }

}  // namespace

void SetSendWindowFactory(SendWindowFactory f) { factory() = std::move(f); }

std::u16string PortProblem(std::u16string_view port) {
    // A number past 65535 must not wrap round to another port (68061 would be 2525).
    const auto number = ReadWholeNumber(port);
    if (number && *number >= 1 && *number <= 65535) return {};
    return u"ポート番号「" + std::u16string(port) +
           u"」は使えません。1～65535 の番号を指定してください。";
}

bool PopupsOn(const std::u16string& flag) {
    const auto value = ReadNumber(flag);
    return value && *value == 1.0;
}

bool IsExactlyOne(const std::u16string& text) { return text == u"1"; }

SendJob& TheSendJob() {
    static SendJob job;
    return job;
}

SendJob::SendJob() = default;
SendJob::~SendJob() = default;

void SendJob::Begin(SendRequest request) {
    SendOutcome = 1;
    Request = std::move(request);
    popups_ = PopupsOn(Request.PopupMessageFlag);
    ended_ = false;
    sendStarted_ = false;
    closing_ = false;
    WindowNote.clear();
}

void SendJob::ShowWindow() {
    tmrUnload_ = tansaku::ui::services().createTimer();
    tmrUnload_->setEnabled(false);
    tmrUnload_->setInterval(DefaultWatchdogMilliseconds);
    tmrUnload_->setHandler([this] { tmrUnload_Timer(); });
    view_ = factory() ? factory()(*this) : createSendWindow(*this);
    view_->showModal();
    Abandon();
}

void SendJob::Abandon() {
    ended_ = true;
    conversation_.Abandon();
    releaseAfterClose();
    Message.Close();  // the attachments are not needed after the job
    view_.reset();
    tmrUnload_.reset();
    tansaku::ui::services().setBusyPointer(false);
    // No lookup may outlive the call: the host may unload the library right after it.
    WaitForNameLookups();
}

int SendJob::WatchdogPeriod() const { return tmrUnload_ ? tmrUnload_->interval() : 0; }

// ---- window events ----

void SendJob::onLoad() {
    setBusyPointer(true);
    view_->placeOnScreen();
    view_->setCaption(std::u16string(ComponentTitle));
    if (!WindowNote.empty()) setStatus(WindowNote);
    InitializeSockets();
    if (closing_ || !view_->isOpen()) return;
    view_->setStatusText(Request.SmtpPort);
    view_->setTitleText(u"メール送信中…");
    // The period must fit the timer (0 to 65 535 ms): seconds are checked before they
    // are multiplied, so that no figure can wrap round into range.
    const bool isNumber = ReadNumber(Request.TimedOut).has_value();
    const auto seconds = ReadWholeNumber(Request.TimedOut);
    constexpr std::int64_t MaxSeconds = 65535 / 1000;
    if (!seconds || *seconds < 0 || *seconds > MaxSeconds) {
        const std::u16string description =
            !isNumber ? u"TimedOut の値「" + Request.TimedOut + u"」は数値ではありません。"
                      : u"TimedOut の値「" + Request.TimedOut +
                            u"」は監視時間の範囲（0～65 秒）を超えています。";
        if (popups_) ShowApplicationError(description);
        return;
    }
    tmrUnload_->setInterval(static_cast<int>(*seconds * 1000));
    setBusyPointer(false);
}

void SendJob::onActivate() {
    setBusyPointer(true);
    if (IsExactlyOne(Request.AutoRun)) {
        onButton(0);
    } else if (!view_->canAskUser()) {
        // Nobody can press the send button: the job ends now instead of waiting for ever.
        setStatus(u"送信を始める人がいないため、送信しませんでした。");
        ShutdownJob();
        closeWindow();
    } else {
        view_->promptUser(u"Enter キーで送信します。Ctrl+C で閉じます。", false);
    }
    setBusyPointer(false);
}

void SendJob::onButton(int index) {
    if (index == 1) {
        closeWindow();
        return;
    }
    if (index != 0 || sendStarted_ || ended_ || closing_) return;
    sendStarted_ = true;
    try {
        startSending();
    } catch (const std::exception&) {
        // Out of memory while composing or connecting: nothing was sent.
        if (!ended_) refuseRequest(u"メモリが不足しているため、メールを作成できません。");
    }
}

void SendJob::onQueryUnload(int reason) {
    if (closing_) return;
    closing_ = true;
    if (reason == 0) ShutdownJob();
    ended_ = true;
    stopWatchdog();
}

void SendJob::tmrUnload_Timer() {
    stopWatchdog();
    if (ended_) return;
    // Without pop-ups the status line is the only word a terminal or a host gets of it.
    if (popups_) {
        ShowWarning(u"タイムアウトが発生しました！");
    } else {
        setStatus(u"タイムアウトが発生しました！");
    }
    ShutdownJob();
    closeWindow();
}

// ---- the send button ----

void SendJob::startSending() {
    setBusyPointer(true);
    // Nothing goes out for a request that could write commands or headers of its own or
    // names an attachment that cannot be read.
    std::u16string problem = CheckOptions(Request.Options);
    if (problem.empty()) problem = PortProblem(Request.SmtpPort);
    if (problem.empty()) problem = CheckRequest(Request);
    if (!problem.empty()) return refuseRequest(problem);
    std::u16string composeError;
    if (!Message.Open(Request, composeError)) return refuseRequest(composeError);

    const std::int16_t connected = ConnectToServer();
    if (connected == 1 || ended_) return;
    if (connected == -1) {
        Message.Close();
        SendOutcome = 10;
        closeOrWait();
        return;
    }
    conversation_.StartSmtpConversation(Message);
}

void SendJob::refuseRequest(const std::u16string& text) {
    SendOutcome = 12;
    setStatus(text);
    if (popups_) ShowWarning(text);
    setBusyPointer(false);
    ShutdownJob();
}

// ---- routines of the window ----

void SendJob::InitializeSockets() {
    setStatus(u"ソケットを初期化しています･･･");
    std::u16string errorText;
    const int result = WinsockStartup(errorText);
    if (result == 0) libraryStarted_ = true;
    if (!errorText.empty() || result != 0) {
        if (popups_) ShowApplicationError(errorText);
        closeWindow();
        return;
    }
    setStatus(u"ソケットの初期化が完了しました！");
}

std::int16_t SendJob::ConnectToServer() {
    setBusyPointer(true);
    std::u16string errorText;
    CreatedSocket = CreateSocket(AddressFamilyInet, SocketTypeStream, errorText);
    if (CreatedSocket == InvalidSocket) {
        setStatus(u"ソケットを生成できませんでした！");
        if (popups_) ShowApplicationError(errorText);
        return -1;
    }
    setStatus(u"ソケットが生成されました！");
    Phase = PhaseConnecting;
    SocketAddress address;
    // Said before the attempt starts: a name looked up at once names its first address
    // (connecting()) from inside ConnectAsync, and that line must come after this one.
    setStatus(Request.SmtpServer + u"に接続しています･･･");
    ConnectAsync(CreatedSocket, address, Request.SmtpServer, Request.SmtpPort, portConnect_);
    if (ended_) return 1;
    startWatchdog();
    WaitWhile([this] { return Phase == PhaseConnecting && !ended_; });
    if (ended_) return 1;
    stopWatchdog();
    if (Phase == PhaseFailed) {
        setStatus(u"接続できませんでした！");
        setBusyPointer(false);
        return -1;
    }
    setStatus(Request.SmtpServer + u"に接続しました！");
    setBusyPointer(false);
    return 0;
}

void SendJob::PortConnect_MouseUp(const SocketNotice& notice) {
    if (ended_ || Phase != PhaseConnecting) return;
    if (notice.error != 0) {
        // Decided before the box: nothing that happens while it is open changes it.
        Phase = PhaseFailed;
        stopWatchdog();
        if (popups_) ShowInformation(u"接続できませんでした！");
        return;
    }
    processPendingOnce();
    if (Phase == PhaseConnecting) {
        Phase = PhaseIdle;
        DataSocket = CreatedSocket;
    }
}

void SendJob::connecting(const std::u16string& address) {
    if (ended_ || Phase != PhaseConnecting) return;
    if (address == Request.SmtpServer) return;  // an address given as it is: said already
    setStatus(Request.SmtpServer + u"（" + address + u"）に接続しています･･･");
}

void SendJob::CloseJobSockets() {
    Phase = PhaseIdle;
    std::u16string ignored;
    if (DataSocket != InvalidSocket) {
        CloseSocket(DataSocket, ignored);
        if (CreatedSocket == DataSocket) CreatedSocket = InvalidSocket;
        DataSocket = InvalidSocket;
    }
    if (CreatedSocket != InvalidSocket) {
        CloseSocket(CreatedSocket, ignored);
        CreatedSocket = InvalidSocket;
    }
}

void SendJob::ShutdownJob() {
    stopWatchdog();
    CloseJobSockets();
    Message.Close();
    // POSIX sockets have no blocking hook to remove.
    if (libraryStarted_) {
        std::u16string ignored;
        WinsockCleanup(ignored);
        libraryStarted_ = false;
    }
    ended_ = true;
    closeOrWait();
}

void SendJob::closeOrWait() {
    if (closesByItself()) {
        closeWindow();
    } else if (view_ && view_->isOpen() && !closing_) {
        view_->promptUser(u"Enter キーまたは Ctrl+C で閉じます。", true);
    }
}

bool SendJob::closesByItself() const {
    // Without a person to close it, a window left open would never close.
    return IsExactlyOne(Request.AutoExit) || (view_ && !view_->canAskUser());
}

// ---- helpers ----

void SendJob::closeWindow() {
    if (closing_ || !view_ || !view_->isOpen()) return;
    view_->close();
}

void SendJob::releaseAfterClose() {
    stopWatchdog();
    if (CreatedSocket != InvalidSocket || DataSocket != InvalidSocket) CloseJobSockets();
    if (libraryStarted_) {
        std::u16string ignored;
        WinsockCleanup(ignored);
        libraryStarted_ = false;
    }
}

void SendJob::setStatus(std::u16string_view text) {
    if (view_) view_->setStatusText(std::u16string(text));
}

void SendJob::advanceProgress() {
    if (view_) view_->setProgress(std::min(100, view_->progress() + 10));
}

void SendJob::setProgress(int value) {
    if (view_) view_->setProgress(value);
}

void SendJob::setTitle(std::u16string_view text) {
    if (view_) view_->setTitleText(std::u16string(text));
}

void SendJob::setBusyPointer(bool busy) { tansaku::ui::services().setBusyPointer(busy); }

void SendJob::startWatchdog() {
    if (!tmrUnload_ || ended_) return;
    tmrUnload_->setEnabled(false);
    tmrUnload_->setEnabled(true);
}

void SendJob::stopWatchdog() {
    if (tmrUnload_) tmrUnload_->setEnabled(false);
}

std::u16string SendJob::heloName() const { return LocalComputerName(); }

}  // namespace hikyaku
