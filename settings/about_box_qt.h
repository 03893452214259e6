// SPDX-License-Identifier: MIT
#pragma once
// frmAbout as a Qt dialog. Its controls are named (objectName) as the logic knows them: picIcon,
// lblTitle, lblVersion, lblLegalNotice, lblDisclaimer (the memory line), lblURL, cmdOK
// and cmdSysInfo. The box is modal to the window it is opened from (the help window stays
// usable) and centred on the screen; OK is its default button, so Enter
// closes it; Esc, the close box and Alt+F4 close it too.
//
// Events reach AboutBoxEvents as follows:
//   onLoad       once per display, from runModal, before the box is shown
//   onOk         cmdOK clicked (mouse, Space, Enter)
//   onSysInfo    cmdSysInfo clicked (mouse, Space, Alt+S)
//   onUrlClick   lblURL clicked with the left mouse button, or Space/Enter while it has
//                the focus

#include <QDialog>
#include <QLabel>

#include "settings/about_box.h"

class QPushButton;

namespace tansaku {

// A label that reports clicks: the web page address.
class LinkLabel final : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class frmAbout final : public QDialog {
    Q_OBJECT
  public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    void setEvents(AboutBoxEvents* events) { events_ = events; }

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblLegalNotice;
    QLabel* lblDisclaimer;
    LinkLabel* lblURL;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

    // onLoad, then the box modally (through the window services) until it closes.
    void runModal();
    void unload();  // safe when already closed
    bool isOpen() const { return open_; }
    void centreOnScreen();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc

  private:
    void fitToTexts();

    AboutBoxEvents* events_ = nullptr;
    bool open_ = false;
};

// AboutBoxView over frmAbout.
class AboutBoxQt final : public AboutBoxView {
  public:
    explicit AboutBoxQt(QWidget* parent);
    ~AboutBoxQt() override;

    void setCaption(const std::u16string& caption) override;
    void setTitle(const std::u16string& text) override;
    void setVersion(const std::u16string& text) override;
    void setLegalNotice(const std::u16string& text) override;
    void setMemoryLine(const std::u16string& text) override;
    void setUrl(const std::u16string& text) override;
    void close() override;

    // Who hears the box's events; set before showModal.
    void setEvents(AboutBoxEvents& events) { form_->setEvents(&events); }
    void showModal() { form_->runModal(); }
    frmAbout& form() { return *form_; }

  private:
    std::unique_ptr<frmAbout> form_;
};

}  // namespace tansaku
