// SPDX-License-Identifier: MIT
// The help pages read in a real QTextBrowser, the widget the help window shows them in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <map>
#include <set>

#include "app/help/help_window.h"
#include "tests/support/qt_app_environment.h"

namespace {

// The initializer runs before main, so the environment is registered before gtest starts a test.
// gtest owns it from then on and deletes it, so nothing here may. The variable exists just to make
// the call happen. QTextBrowser is a widget and needs the QApplication named here.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QApplication>);

// HELP_PAGES_DIR has to expand to a string literal, because QStringLiteral works on its argument
// at compile time.
const QDir pagesDir(QStringLiteral(HELP_PAGES_DIR));

// A missing or empty folder gives an empty list rather than an error. Loops over the list then
// check nothing; the test of the five named pages and the count of followed links are what fail in
// that case.
QStringList pageNames() { return pagesDir.entryList({QStringLiteral("*.html")}, QDir::Files); }

// A file that cannot be opened comes back as an empty string, so the caller has to treat empty as
// a failure. This is the raw HTML, needed for checks on markup that the loaded document no longer
// shows.
QString pageSource(const QString& name) {
    QFile file(pagesDir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The anchor names a loaded document offers to links with a fragment.
std::set<QString> anchorNames(const QTextDocument& document) {
    std::set<QString> names;
    // Anchor names are part of the character format, so they are found by walking the fragments of
    // each block. The set merges a name that spans several fragments into one entry.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (const QString& name : it.fragment().charFormat().anchorNames()) {
                names.insert(name);
            }
        }
    }
    return names;
}

// Every link target of a loaded document, in order.
QStringList linkTargets(const QTextDocument& document) {
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A named anchor without a target is an anchor too, hence the test for an empty href.
            // A link whose text changes format midway is split into several fragments with the
            // same href; comparing with the last entry keeps it as one. The fragments a, a, b, a
            // give a, b, a, so a later repeat of a link is kept.
            if (format.isAnchor() && !format.anchorHref().isEmpty() &&
                (targets.isEmpty() || targets.back() != format.anchorHref())) {
                targets << format.anchorHref();
            }
        }
    }
    return targets;
}

QString cellText(const QTextTable& table, int row, int column) {
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    // KeepAnchor leaves the anchor at the start of the cell while the position moves to its end,
    // which selects the whole cell. An empty cell selects nothing and gives an empty string, which
    // the outcome table test relies on.
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed();
}

// Loading through the browser gives the text as the reader sees it: tags are gone and entities
// resolved, so a phrase is found even where inline markup divides it in the source.
QString plainTextOf(const QString& name) {
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(pagesDir.filePath(name)));
    return browser.toPlainText();
}

TEST(HelpPages, TheContentsPageAndItsCompanionsAreThere) {
    const QStringList names = pageNames();
    for (const char* name :
         {"index.html", "window.html", "send.html", "settings.html", "terminal.html"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    }
}

// What QTextBrowser can show: UTF-8 declared, no scripts, nothing outside the pages.
TEST(HelpPages, EveryPageIsPlainHtmlTheBrowserCanShow) {
    const QRegularExpression href(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : pageNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString source = pageSource(name);
        // This has to stop the test: an empty source would satisfy the two checks for absent
        // script text below without proving anything.
        ASSERT_FALSE(source.isEmpty());
        EXPECT_TRUE(source.contains(QStringLiteral("charset=utf-8")));
        EXPECT_FALSE(source.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        EXPECT_FALSE(source.contains(QStringLiteral("javascript:"), Qt::CaseInsensitive));
        for (auto m = href.globalMatch(source); m.hasNext();) {
            const QString target = m.next().captured(1);
            // QUrl calls a target relative when it has no scheme, so "/x.html" passes this check
            // although it leaves the pages folder. The check for a leading slash catches it, and
            // "//host/x.html" as well.
            EXPECT_TRUE(QUrl(target).isRelative()) << target.toStdString();
            EXPECT_FALSE(target.startsWith(QLatin1Char('/'))) << target.toStdString();
        }

        QTextBrowser browser;
        browser.setSource(QUrl::fromLocalFile(pagesDir.filePath(name)));
        EXPECT_TRUE(browser.documentTitle().startsWith(QStringLiteral("Tansaku ヘルプ")))
            << browser.documentTitle().toStdString();
        // Japanese text arrives as such (a wrong charset would show mojibake).
        EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("目次")));
    }
}

// Following every link in the help window's own browser (it resolves a link against the
// page it shows, and shows its "not found" page for a missing file) reaches a page, and a
// fragment names an anchor of that page.
TEST(HelpPages, EveryLinkBetweenPagesLeadsToAPageAndAnchor) {
    // Counts the links that were really followed, so that the test cannot pass because no links
    // were found.
    int followed = 0;
    for (const QString& name : pageNames()) {
        QTextBrowser page;
        const QUrl pageUrl = QUrl::fromLocalFile(pagesDir.filePath(name));
        page.setSource(pageUrl);
        const QStringList targets = linkTargets(*page.document());
        EXPECT_FALSE(targets.isEmpty()) << name.toStdString() << " links to no other page";
        for (const QString& target : targets) {
            SCOPED_TRACE((name + QStringLiteral(" -> ") + target).toStdString());
            // Resolving against the page's own URL turns "send.html#x" into a file next to the
            // page, while a bare "#x" keeps the page itself and adds the fragment.
            const QUrl resolved = pageUrl.resolved(QUrl(target));
            ASSERT_TRUE(resolved.isLocalFile());
            const QString file = resolved.toLocalFile();
            ASSERT_TRUE(QFile::exists(file));
            // The target must lie directly in the pages folder; "../x.html" or a page in a
            // subfolder fails here even if the file exists.
            ASSERT_EQ(QFileInfo(file).absolutePath(), pagesDir.absolutePath());

            // Each link gets a fresh browser that first shows the page holding the link, so no
            // state carries over from the link before and the move starts where a reader would
            // click.
            tansaku::HelpBrowser browser;
            browser.setSource(pageUrl);
            browser.setSource(resolved);
            EXPECT_NE(browser.documentTitle(), QStringLiteral("ヘルプが見つかりません"));
            // Fragments are left out of the comparison because the anchor is looked up separately
            // below.
            EXPECT_EQ(browser.source().adjusted(QUrl::RemoveFragment),
                      resolved.adjusted(QUrl::RemoveFragment));
            EXPECT_FALSE(browser.documentTitle().isEmpty());
            if (resolved.hasFragment()) {
                const std::set<QString> anchors = anchorNames(*browser.document());
                EXPECT_TRUE(anchors.count(resolved.fragment()) == 1)
                    << "no anchor " << resolved.fragment().toStdString();
            }
            ++followed;
        }
    }
    EXPECT_GT(followed, 20);
}

// Every caption of the main window is explained on the window page.
TEST(HelpPages, TheWindowPageExplainsEveryField) {
    // The captions are matched together with their full-width colon. Without it, 物理メモリ would
    // already be found inside 物理メモリの全容量 and its own entry could be missing unnoticed.
    const QString text = plainTextOf(QStringLiteral("window.html"));
    for (const char* caption : {"コンピュータ名：",
                                "OS／バージョン：",
                                "プロセッサのタイプ／数：",
                                "物理メモリの全容量：",
                                "プロセッサのレベル：",
                                "プロセッサのリビジョン：",
                                "Windowsディレクトリ：",
                                "Systemディレクトリ：",
                                "Temporaryディレクトリ：",
                                "キーボードタイプ：",
                                "Functionキーの数：",
                                "画面サイズ：",
                                "ユーザ名：",
                                "参加ネットワーク：",
                                "稼動時間：",
                                "使用中のメモリ：",
                                "物理メモリ：",
                                "ページファイル：",
                                "仮想メモリ：",
                                "通常使うプリンタ：",
                                "ネットワークアダプタ：",
                                "MACアドレス：",
                                "IPアドレス：",
                                "サブネットマスク：",
                                "デフォルトゲートウェイ：",
                                "DNSサーバー：",
                                "ホスト名：",
                                "ドメイン名：",
                                "WINSサーバー：",
                                "DHCPサーバー：",
                                "リース取得日：",
                                "リース期限：",
                                "Volume Name:",
                                "File System:",
                                "Drive Type:",
                                "Total Space:",
                                "Free Space:",
                                "終了(X)",
                                "ﾍﾙﾌﾟ(H)...",
                                "ﾊﾞｰｼﾞｮﾝ情報(A)..."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
    }
}

// The send page gives every outcome code with its remedy, and the status texts.
TEST(HelpPages, TheSendPageGivesEveryOutcomeAndStatusText) {
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(pagesDir.filePath(QStringLiteral("send.html"))));
    const QString text = browser.toPlainText();
    // The outcome table: one row per code, the code alone in its first cell, then the
    // meaning and what to do, neither of them empty.
    std::map<int, int> filledRows;
    // In Qt a table is a kind of text frame, so the tables at the top level of the page are among
    // the root frame's children. The cast gives null for other frames.
    for (QTextFrame* frame : browser.document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        // The order matters: the null test guards the column count, and the column count guards
        // the cell read. The outcome table is recognised by its three columns and its first
        // heading.
        if (table == nullptr || table->columns() != 3 ||
            cellText(*table, 0, 0) != QStringLiteral("コード")) {
            continue;
        }
        for (int row = 1; row < table->rows(); ++row) {
            bool number = false;
            // toInt returns 0 for text that is not a number, so without the flag such a row would
            // be counted as code 0.
            const int code = cellText(*table, row, 0).toInt(&number);
            if (number && !cellText(*table, row, 1).isEmpty() &&
                !cellText(*table, row, 2).isEmpty()) {
                ++filledRows[code];
            }
        }
    }
    for (int code = 0; code <= 14; ++code) {
        // Reading a missing code through operator[] inserts it with 0, which fails here; a code
        // listed in two rows gives 2 and fails too.
        EXPECT_EQ(filledRows[code], 1) << "code " << code;
    }
    // After the loop the codes 0 to 14 are all in the map, so a size of 15 shows that the table
    // has no other code. A row for code 15 would make it 16.
    EXPECT_EQ(filledRows.size(), 15u);
    for (const char* status :
         {"PCの情報を表示しました。", "PC情報のメール送信を完了しました。",
          "PC情報のメール送信に失敗しました。", "設定が変更されました！",
          "SMTPサーバを指定してください。", "サーバのポートを指定してください。",
          "送信者アドレスを指定してください。", "宛先アドレスを指定してください。",
          "件名を指定してください。",
          "パスワードを保存できるキーリングがありません。送信のたびにパスワードを尋ねます。",
          "パスワード - Tansaku"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(status))) << status;
    }
}

// The secure-mail section: the three common set-ups, each with its port and mode.
TEST(HelpPages, TheSendPageExplainsTheCommonSecureSetUps) {
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(pagesDir.filePath(QStringLiteral("send.html"))));
    std::map<QString, QString> modeOfPort;
    for (QTextFrame* frame : browser.document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || table->columns() != 4 ||
            cellText(*table, 0, 1) != QStringLiteral("ポート")) {
            continue;
        }
        // Row 0 holds the headings. Column 1 is the port and column 2 the mode; if two rows name
        // the same port, the later one replaces the earlier.
        for (int row = 1; row < table->rows(); ++row) {
            modeOfPort[cellText(*table, row, 1)] = cellText(*table, row, 2);
        }
    }
    // A port without a row reads as an empty string, so a missing set-up fails the comparison just
    // as a wrong mode does.
    EXPECT_EQ(modeOfPort[QStringLiteral("25")], QStringLiteral("なし"));
    EXPECT_EQ(modeOfPort[QStringLiteral("587")], QStringLiteral("STARTTLS"));
    EXPECT_EQ(modeOfPort[QStringLiteral("465")], QStringLiteral("SSL/TLS"));
}

TEST(HelpPages, TheSettingsAndTerminalPagesNameTheirSubjects) {
    const QString settings = plainTextOf(QStringLiteral("settings.html"));
    for (const char* item :
         {"Tansaku.ini", "$XDG_CONFIG_HOME/tansaku/Tansaku.ini", "~/.config/tansaku/Tansaku.ini",
          "[Tansaku]", "SmtpServer", "SmtpPort", "From", "To", "Subject", "SmtpSecurity",
          "SmtpUser", "SmtpCAFile", "starttls"}) {
        // The search is case-sensitive: "starttls" has to appear in lower case, and STARTTLS alone
        // would not satisfy it.
        EXPECT_TRUE(settings.contains(QString::fromUtf8(item))) << item;
    }
    const QString terminal = plainTextOf(QStringLiteral("terminal.html"));
    for (const char* option :
         {"--report", "--json", "--send", "--settings", "--help", "--version", "64",
          "TANSAKU_SMTP_PASSWORD"}) {
        EXPECT_TRUE(terminal.contains(QString::fromUtf8(option))) << option;
    }
}

}  // namespace
