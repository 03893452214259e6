// SPDX-License-Identifier: MIT
#pragma once
// The main window as Qt widgets. Controls are named (objectName) as the logic knows them:
// Frame1-Frame5, lblTitle (the captions, told apart by their "Index" property), the 35
// value labels (lblComputerName ...), txtDrive, the five mail boxes (txtSmtpServer ...),
// cmdButton (Index 0 send, 1 settings), mnuFile with mnuFileItem (Index 0-3) and
// StatusBar1 with its panels StatusPanel1 (messages), StatusPanel2 (date), StatusPanel3
// (time, ticking every second).
//
// Value labels are one line high and selectable with the mouse; a value too long for
// its label is elided, with its full text in the label's tool-tip.

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <array>

#include "app/frm_system/system_window_view.h"

class QPlainTextEdit;
class QStatusBar;
class QTimer;
class QToolButton;

namespace tansaku {

class ValueLabel final : public QLabel {
    Q_OBJECT
  public:
    explicit ValueLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // A tool-tip of its own (the WINS labels); the full text joins it when elided.
    void setFixedToolTip(const QString& tip);
    bool elided() const { return elided_; }
    // Puts the whole value on the clipboard (what "コピー" of a shortened value copies).
    void copyFullText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void fit();

    QString full_;
    QString fixedTip_;
    bool elided_ = false;
};

class MailTextBox final : public QLineEdit {
    Q_OBJECT
  public:
    MailTextBox(SystemWindowEvents& events, MailField field, QWidget* parent = nullptr);

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    SystemWindowEvents& events_;
    MailField field_;
};

class frmSystem final : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmSystem(SystemWindowEvents& events);
    ~frmSystem() override;

    std::array<ValueLabel*, panel::LabelCount> values{};
    std::array<MailTextBox*, 5> mailBoxes{};
    QPlainTextEdit* txtDrive = nullptr;
    std::array<QToolButton*, 2> cmdButton{};
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QLabel* StatusPanel3 = nullptr;

    void centreOnScreen();
    // The frames in two columns where the window is wide enough to show every value whole
    // in them, else one under the other; the panel scrolls where even that does not fit
    // (an 800 x 600 screen), so no value is ever cut short.
    void fitPanel();
    // Runs the layouts and scroll-bar updates Qt has queued, so that a window about to be
    // painted for the first time is painted laid out once and for all.
    void settleLayouts();
    // The panel's size in two columns with every value whole, and what the menu and the
    // status bar add to the panel's room.
    QSize twoColumnSize() const;
    QSize chrome();
    bool oneColumn() const { return oneColumn_; }
    QScrollArea* panelScroll() const { return scroll_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The panel is fitted whenever its scroll area changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tick();
    void arrange(bool oneColumn);
    QSize panelSize(bool oneColumn) const;

    SystemWindowEvents& events_;
    QScrollArea* scroll_ = nullptr;
    QWidget* panel_ = nullptr;
    QGridLayout* panelLayout_ = nullptr;
    std::array<QWidget*, 4> blocks_{};  // Frame2, Frame1, Frame4, the column of Frame3 and Frame5
    bool oneColumn_ = false;
    bool fitting_ = false;
    QTimer* clock_ = nullptr;
    bool unloaded_ = false;
};

// SystemWindowView over frmSystem.
class SystemWindowQt final : public SystemWindowView {
  public:
    explicit SystemWindowQt(SystemWindowEvents& events);
    ~SystemWindowQt() override;

    void setCaption(const std::u16string& caption) override;
    void centreOnScreen() override;
    void setLabel(panel::Label label, const std::u16string& text) override;
    std::u16string label(panel::Label label) const override;
    void setDriveText(const std::u16string& text) override;
    std::u16string driveText() const override;
    void setMailField(MailField field, const std::u16string& text) override;
    std::u16string mailField(MailField field) const override;
    void selectMailField(MailField field, int start, int length) override;
    void setStatusText(const std::u16string& text) override;
    std::u16string statusText() const override;
    void show() override;
    void close() override;
    NativeWindow dialogParent() override;

    frmSystem& form() { return *form_; }

  private:
    std::unique_ptr<frmSystem> form_;
    bool centred_ = false;
};

}  // namespace tansaku
