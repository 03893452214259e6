// SPDX-License-Identifier: MIT
// ShowSettingsDialog and ShowAboutBox as the main window calls them: the real windows with
// this machine's parts, the desktop's URL opener answered by a handler of the test.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QUrl>

#include "base/window/recording_services.h"
#include "settings/about_box_qt.h"
#include "settings/dialogs.h"
#include "settings/settings_dialog_qt.h"
#include "tansaku_version.h"
#include "tests/settings/dialog_test_support.h"

namespace {

// Stands in for the desktop's browser: QDesktopServices hands it every https address.
class UrlReceiver final : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Runs `act` on the modal window of type T once it is up; closes what is left after 10 s.
template <typename T>
void onModal(const std::function<void(T&)>& act) {
    QTimer::singleShot(0, [act] {
        if (T* window = dialogtest::activeModal<T>()) act(*window);
    });
    QTimer::singleShot(10000, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isModal() && window->isVisible()) window->close();
        }
    });
}

TEST(ShowAboutBox, TheLabelOpensTheProgramsPageAndTheButtonStartsATool) {
    dialogtest::guiApp();
    dialogtest::SettingsFolder folder;
    tansaku::IniFilePath = folder.path("Tansaku.ini").toStdU16String();  // no such file
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);

    // A system-information tool on PATH that leaves a mark when it runs.
    ASSERT_TRUE(QDir().mkpath(folder.path("bin")));
    QFile tool(folder.path("bin/hardinfo"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n: > '" + folder.path("started").toUtf8() + "'\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", folder.path("bin").toUtf8());

    UrlReceiver browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QString memoryLine;
    bool shown = false;
    bool linkShown = false;
    onModal<tansaku::frmAbout>([&](tansaku::frmAbout& box) {
        shown = true;
        memoryLine = box.lblDisclaimer->text();
        linkShown = box.lblURL->isVisible();
        QTest::mouseClick(box.lblURL, Qt::LeftButton);
        QTest::mouseClick(box.cmdSysInfo, Qt::LeftButton);
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    });
    int memoryReads = 0;
    tansaku::ShowAboutBox({}, {{}, [&] {
                                        ++memoryReads;
                                        return std::uint64_t{536281088};
                                    }});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    qputenv("PATH", savedPath);

    EXPECT_TRUE(shown);
    // The program's page when it has one; without one there is no link to click.
    const std::u16string page = tansaku::version::HomePage;
    EXPECT_EQ(linkShown, !page.empty());
    ASSERT_EQ(browser.opened.size(), page.empty() ? 0u : 1u);
    if (!page.empty()) {
        EXPECT_EQ(browser.opened[0], QUrl(QString::fromStdU16String(page)));
    }
    // The memory figure the caller handed over, read once, with its groups and the unit.
    EXPECT_EQ(memoryReads, 1);
    EXPECT_EQ(memoryLine, QStringLiteral("Windowsが使用できる物理ﾒﾓﾘ: 523,712 KB"));
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(folder.path("started")) && clock.elapsed() < 5000) QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(folder.path("started")));
    EXPECT_TRUE(services.boxes.empty());
}

TEST(ShowSettingsDialog, EditsTheFileStartUpChoseAndUpdatesTheMainWindow) {
    dialogtest::guiApp();
    dialogtest::SettingsFolder folder;
    tansaku::IniFilePath = folder.copyFixture("dialog_load.ini").toStdU16String();
    const std::filesystem::path chosen = tansaku::IniFilePath;
    tansaku::ui::RecordingServices services;
    tansaku::ui::ScopedServices scope(services);
    dialogtest::RecordingMainWindow mainWindow;

    QString loaded;
    onModal<tansaku::frmSetting>([&](tansaku::frmSetting& dialog) {
        loaded = dialog.txtSmtpServer->text();
        dialog.txtSmtpServer->setText(QStringLiteral(" relay.example.jp "));
        QTest::mouseClick(dialog.cmdButton[0], Qt::LeftButton);
    });
    int helpCalls = 0;
    tansaku::ShowSettingsDialog({}, mainWindow, {[&] { ++helpCalls; }, {}});

    EXPECT_EQ(loaded, "mail.example.jp");
    EXPECT_EQ(tansaku::IniFilePath, chosen);
    ASSERT_EQ(mainWindow.updates.size(), 1u);
    EXPECT_EQ(mainWindow.updates[0].SmtpServer, u"relay.example.jp");
    EXPECT_EQ(tansaku::MailSettings.SmtpServer, u"relay.example.jp");
    EXPECT_TRUE(folder.bytes().contains("SmtpServer=relay.example.jp\r\n"));
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services.boxes[0].text), "設定が変更されました！");
    EXPECT_EQ(helpCalls, 0);
}

}  // namespace

#include "dialogs_wiring_test.moc"
