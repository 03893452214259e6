// SPDX-License-Identifier: MIT
#pragma once
// The send window's terminal form, for processes without a display. Every change of
// the status line (and of lblTitle's text) is written to standard error as one line,
// "<caption>: <text>", when standard error is a terminal or the host asked for the lines
// (SendWindowEvents::statusLinesAsked); otherwise nothing is written. A reader of standard
// error that has gone never raises SIGPIPE. Progress is kept but not written. showModal runs a
// QEventLoop (a QCoreApplication must exist) until close(). While it runs, Ctrl+C (SIGINT) acts as
// the close box: onQueryUnload(0), then the form closes. The signal handler only writes
// to a pipe; the event loop does the rest. The previous SIGINT disposition is restored
// when showModal returns; a process that ignores SIGINT keeps ignoring it.
//
// A person can answer the form when standard input is a terminal of the foreground
// process group. When the job waits for one (promptUser), the hint is written and the
// next line typed (Enter) presses the send button or closes the form; end of input
// (Ctrl+D) closes it. Standard input is read only while such a prompt is open.

#include <QPointer>

#include "mail/forms/send_window_view.h"

class QEventLoop;
class QSocketNotifier;

namespace hikyaku {

class SendWindowTerminal final : public SendWindowView {
  public:
    explicit SendWindowTerminal(SendWindowEvents& events);
    ~SendWindowTerminal() override;

    void setCaption(const std::u16string& caption) override;
    std::u16string caption() const { return caption_.toStdU16String(); }
    void setTitleText(const std::u16string& text) override;
    std::u16string titleText() const override;
    void setProgress(int value) override;
    int progress() const override;
    void setStatusText(const std::u16string& text) override;
    std::u16string statusText() const override;
    void placeOnScreen() override;  // nothing to place
    void showModal() override;
    void close() override;
    bool isOpen() const override;
    bool canAskUser() const override;
    void promptUser(const std::u16string& hint, bool enterCloses) override;

  private:
    void unload(int reason);
    void onInput();
    void write(const QString& text) const;

    SendWindowEvents& events_;
    QString caption_ = QStringLiteral("メール送信");
    QString title_;
    QString status_;
    int progress_ = 0;
    bool open_ = false;
    bool unloading_ = false;
    QEventLoop* loop_ = nullptr;        // the running modal loop
    QSocketNotifier* input_ = nullptr;  // standard input, while a prompt is open
    bool enterCloses_ = false;
};

}  // namespace hikyaku
