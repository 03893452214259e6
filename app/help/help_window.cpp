// SPDX-License-Identifier: MIT
#include "app/help/help_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tansaku {

// Shows local HTML pages in a browser with back and contents buttons, and keeps track of the one
// open window. A page request, from showContents or from a clicked link, passes through
// doSetSource, which checks that a local file exists before loading it. The constructor registers
// the window in openWindow, and closing or destroying it clears that pointer, so callers can reuse
// or replace it.
HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("helpBrowser"));
    setOpenLinks(true);
    setOpenExternalLinks(true);  // http, https, mailto: the desktop's own programs
}

QString HelpBrowser::notFoundPage(const QString& file) {
    // The path is escaped so that its characters stay text: "a&b.html" goes in as "a&amp;b.html".
    return QStringLiteral(
               "<html><head><title>ヘルプが見つかりません</title></head><body>"
               "<h2>ヘルプが見つかりません</h2>"
               "<p>次のヘルプ ファイルがありません。</p><p><code>%1</code></p>"
               "<p>Tansaku を入れ直すと、ヘルプも元に戻ります。</p></body></html>")
        .arg(file.toHtmlEscaped());
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    // toLocalFile drops any fragment, so "page.html#part" is checked as "page.html"; a folder
    // counts as missing.
    if (name.isLocalFile() && !QFileInfo(name.toLocalFile()).isFile()) {
        setHtml(notFoundPage(name.toLocalFile()));
        // Returning before the base call leaves source() and the history on the previous page.
        return;
    }
    QTextBrowser::doSetSource(name, type);
}

namespace {
HelpWindow* openWindow = nullptr;
}

HelpWindow::HelpWindow() {
    setObjectName(QStringLiteral("helpWindow"));
    // Requires creation with new, as HelpContents does.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing help never ends the program; only the main window's closing does.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Tansaku ヘルプ"));
    resize(640, 520);

    browser_ = new HelpBrowser(this);
    auto* back = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack),
                                 QStringLiteral("戻る(&B)"), this);
    back->setObjectName(QStringLiteral("helpBack"));
    auto* contents = new QPushButton(QStringLiteral("目次(&C)"), this);
    contents->setObjectName(QStringLiteral("helpContents"));
    back->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);

    openWindow = this;
    // Covers deletion without a close event; the comparison protects a newer window's
    // registration.
    connect(this, &QObject::destroyed, [this] {
        if (openWindow == this) openWindow = nullptr;
    });
}

void HelpWindow::showContents(const QString& file) {
    browser_->clearHistory();
    browser_->setSource(QUrl::fromLocalFile(file));
    show();
    // show() alone would leave an already visible window behind others.
    raise();
    activateWindow();
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    // Closed windows are deleted later; a request made meanwhile opens a fresh one.
    if (openWindow == this) openWindow = nullptr;
    QWidget::closeEvent(event);
}

HelpWindow* OpenHelpWindow() { return openWindow; }

}  // namespace tansaku
