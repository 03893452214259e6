// SPDX-License-Identifier: MIT
#pragma once
// The send window as a Qt dialog. frmSendEmail carries its controls under their
// names (objectName): Frame1 holding lblTitle and ProgressBar1, StatusBar1
// along the bottom edge (its panel 1, the status line, is StatusPanel1), and the button
// array cmdButton (both named so, told apart by their "Index" property; index 0 "送信(&S)",
// index 1 "終了(&X)"). Both buttons sit to the right of the visible client area: the
// user never sees them, yet Alt+S and Alt+X press them.
//
// Events reach SendWindowEvents as follows:
//   onLoad          once, from showModal, before the window is first shown
//   onActivate      once per display: when the window first becomes active, or a quarter
//                   of a second after it was shown if the window system never activates
//                   it (a focus-stealing guard must not keep a job from starting). Being
//                   re-activated after a message box does not report it again.
//   onButton        cmdButton clicked (mouse, Alt+S, Alt+X; the access keys work from the
//                   moment the window is shown, also before the system activates it)
//   onQueryUnload   0 for the close box or Alt+F4; 1 for close(). Reported once
//                   per display; a close() made from inside it is absorbed.

#include <QDialog>
#include <array>

#include "mail/forms/send_window_view.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace hikyaku {

class frmSendEmail final : public QDialog {
    Q_OBJECT
  public:
    // 1 pixel = 15 twips at 96 dpi; the window's layout is given in twips.
    static constexpr int TwipsPerPixel = 15;
    static constexpr int ClientWidthTwips = 3855;
    static constexpr int ClientHeightTwips = 1500;

    explicit frmSendEmail(SendWindowEvents& events, QWidget* parent = nullptr);
    ~frmSendEmail() override;

    QGroupBox* Frame1;
    QLabel* lblTitle;
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel1;  // panel 1 of StatusBar1: the status line
    std::array<QPushButton*, 2> cmdButton;

    void runModal();
    void closeByProgram();
    bool isOpen() const { return open_; }
    void placeOnScreen();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Escape: ignored

  private:
    void unload(int reason);
    void activateOnce();

    SendWindowEvents& events_;
    bool open_ = false;       // between the start of showModal and the unload
    bool unloading_ = false;  // inside onQueryUnload
    bool activated_ = false;  // onActivate reported for this display
    bool placed_ = false;     // placeOnScreen asked for during this display
    int display_ = 0;         // counts displays, so a late fallback of an earlier one is void
};

// SendWindowView over frmSendEmail.
class SendWindowQt final : public SendWindowView {
  public:
    explicit SendWindowQt(SendWindowEvents& events);
    ~SendWindowQt() override;

    void setCaption(const std::u16string& caption) override;
    void setTitleText(const std::u16string& text) override;
    std::u16string titleText() const override;
    void setProgress(int value) override;
    int progress() const override;
    void setStatusText(const std::u16string& text) override;
    std::u16string statusText() const override;
    void placeOnScreen() override;
    void showModal() override;
    void close() override;
    bool isOpen() const override;

    frmSendEmail& form() { return *form_; }

  private:
    std::unique_ptr<frmSendEmail> form_;
    QString statusText_;  // as set, before it was fitted onto one line
};

}  // namespace hikyaku
