// SPDX-License-Identifier: MIT
#pragma once
// The help window: a non-modal window that shows the program's HTML help pages. Links
// between pages open inside it; links to the web open in the desktop's browser; a page
// that is not there shows the window's own "not found" page instead.

#include <QTextBrowser>
#include <QWidget>

namespace tansaku {

class HelpBrowser final : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The page shown in place of a missing file.
    static QString notFoundPage(const QString& file);

  protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
};

class HelpWindow final : public QWidget {
    Q_OBJECT
  public:
    HelpWindow();

    // Shows `file` (or the "not found" page) and brings the window to the front.
    void showContents(const QString& file);
    HelpBrowser* browser() const { return browser_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    HelpBrowser* browser_;
};

// The help window while it is open (tests look at it); null otherwise.
HelpWindow* OpenHelpWindow();

}  // namespace tansaku
