// SPDX-License-Identifier: MIT
// StartSysInfo: the search as a table over its sources, and the start with real
// programs in a folder of the test's own (a settings path, a tool on PATH, nothing, a
// tool that cannot start).

#include "settings/sys_info_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <set>

#include "base/window/recording_services.h"
#include "settings/settings_file.h"
#include "tests/settings/dialog_test_support.h"

using tansaku::FindSysInfoTool;
using tansaku::SysInfoSources;

namespace {

// Feeds FindSysInfoTool made-up sources and compares its choice, then runs StartSysInfo against
// small shell scripts to see what really starts. In the second part a script writes its own path
// to a mark file, which started() polls for, while the recording services collect message boxes
// for the test to inspect. PATH and the settings value must be in place before StartSysInfo is
// called. PATH belongs to the whole process, so the fixture saves it and puts it back.
SysInfoSources sources(std::u16string settingsPath, std::u16string path,
                       std::set<std::u16string> startable) {
    // The function keeps its own copy of the set, because it is called after this parameter is
    // gone.
    return {std::move(settingsPath), std::move(path),
            [startable](const std::u16string& file) { return startable.count(file) != 0; }};
}

TEST(FindSysInfoTool, TheSettingsPathFirstThenKnownToolsOnPathInTheirOrder) {
    struct Row {
        const char* name;
        SysInfoSources given;
        std::optional<std::u16string> chosen;
    };
    // The PATH ":.:bin::/usr/bin" splits into "", ".", "bin", "" and "/usr/bin", and the set says
    // yes to hardinfo under the first four, so only skipping them leads to /usr/bin/lxtask. In the
    // row with xfce4-taskmanager and hardinfo the later folder wins, because one tool is looked
    // for in both folders before the next tool gets its turn.
    const Row rows[] = {
        {"settings path, chosen without a test",
         sources(u"/opt/tool/sysinfo", u"/usr/bin", {u"/usr/bin/hardinfo"}), u"/opt/tool/sysinfo"},
        {"nothing anywhere", sources(u"", u"/usr/bin:/bin", {}), std::nullopt},
        {"no PATH", sources(u"", u"", {u"/usr/bin/hardinfo"}), std::nullopt},
        {"one tool", sources(u"", u"/usr/bin", {u"/usr/bin/gnome-system-monitor"}),
         u"/usr/bin/gnome-system-monitor"},
        {"the tool order beats the PATH order",
         sources(u"", u"/usr/local/bin:/usr/bin",
                 {u"/usr/local/bin/xfce4-taskmanager", u"/usr/bin/hardinfo"}),
         u"/usr/bin/hardinfo"},
        {"the PATH order within one tool",
         sources(u"", u"/usr/local/bin:/usr/bin",
                 {u"/usr/local/bin/ksysguard", u"/usr/bin/ksysguard"}),
         u"/usr/local/bin/ksysguard"},
        {"a folder with a trailing slash", sources(u"", u"/opt/x/", {u"/opt/x/lxtask"}),
         u"/opt/x/lxtask"},
        {"empty and relative entries are never searched",
         sources(u"", u":.:bin::/usr/bin",
                 {u"/hardinfo", u"./hardinfo", u"bin/hardinfo", u"hardinfo", u"/usr/bin/lxtask"}),
         u"/usr/bin/lxtask"},
        {"a name not in the list", sources(u"", u"/usr/bin", {u"/usr/bin/htop"}), std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FindSysInfoTool(row.given), row.chosen) << row.name;
    }
}

// A folder of programs and a settings file: what StartSysInfo finds on this machine.
class StartSysInfoOnThisMachine : public testing::Test {
  protected:
    void SetUp() override {
        dialogtest::guiApp();
        ASSERT_TRUE(QDir().mkpath(folder.path("bin")));
        tansaku::IniFilePath = folder.path("Tansaku.ini").toStdU16String();
        savedPath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    // A program that leaves a mark file when it runs (or one that cannot run at all).
    QString program(const QString& name, bool runnable = true) {
        const QString file = folder.path("bin/" + name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // "$0" is the script's own path, so the mark tells which program ran, not just that one
        // did. The other text names an interpreter that does not exist: the file has its execute
        // bit, but the system fails to start it.
        out.write(runnable ? ("#!/bin/sh\necho \"$0\" > '" + mark().toUtf8() + "'\n")
                           : QByteArray("#!/nonexistent/interpreter\n"));
        // Closed before it is run: the buffered text must reach the file, and Linux refuses to
        // execute a file still open for writing.
        out.close();
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QString mark() const { return folder.path("started"); }

    // What the started program wrote, waiting up to 5 s for it.
    QString started() const {
        QElapsedTimer clock;
        clock.start();
        QFile in(mark());
        while (clock.elapsed() < 5000) {
            if (in.open(QIODevice::ReadOnly)) {
                const QByteArray text = in.readAll().trimmed();
                in.close();
                // The shell creates the mark before echo writes to it, so an empty file means "not
                // yet" and the loop tries again.
                if (!text.isEmpty()) return QString::fromUtf8(text);
            }
            QThread::msleep(20);
        }
        return {};
    }

    void setSettingsPath(const QString& value) {
        tansaku::WriteIniValue(u"Tansaku", u"SysInfoPath", value.toStdU16String());
    }

    dialogtest::SettingsFolder folder;
    QByteArray savedPath;
    tansaku::ui::RecordingServices services;
    // Declared after services, which it is given, so it is destroyed first.
    tansaku::ui::ScopedServices scope{services};
};

const tansaku::ui::MessageBoxCall Unavailable = {u"現時点ではｼｽﾃﾑ情報を使用できません", u"Tansaku",
                                                 tansaku::ui::MessageIcon::None};

void expectUnavailableBox(const tansaku::ui::RecordingServices& services) {
    // A failed ASSERT leaves only this helper, before boxes[0] is read from an empty list; the
    // calling test goes on.
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, Unavailable.text);
    EXPECT_EQ(services.boxes[0].caption, Unavailable.caption);
    EXPECT_EQ(services.boxes[0].icon, Unavailable.icon);
}

TEST_F(StartSysInfoOnThisMachine, StartsTheProgramTheSettingsFileNames) {
    const QString tool = program("my-sysinfo");
    // A known tool is on PATH as well; if it were chosen, the mark would hold its path instead.
    program("hardinfo");
    setSettingsPath(tool);
    qputenv("PATH", folder.path("bin").toUtf8());
    tansaku::StartSysInfo();
    EXPECT_EQ(started(), tool);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(StartSysInfoOnThisMachine, StartsTheFirstKnownToolOnPath) {
    program("hardinfo", /*runnable=*/true);
    QFile::setPermissions(folder.path("bin/hardinfo"), QFile::ReadOwner);  // not executable
    const QString tool = program("gnome-system-monitor");
    qputenv("PATH", ("/nonexistent:" + folder.path("bin")).toUtf8());
    tansaku::StartSysInfo();
    EXPECT_EQ(started(), tool);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(StartSysInfoOnThisMachine, NothingToStartOrAToolThatCannotStartShowsTheBox) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        {"nothing", [&] { qputenv("PATH", folder.path("bin").toUtf8()); }},
        {"a settings path that does not exist",
         [&] {
             setSettingsPath(folder.path("bin/missing"));
             program("hardinfo");  // not used instead: the configured tool is the one
             qputenv("PATH", folder.path("bin").toUtf8());
         }},
        {"a tool on PATH that cannot start",
         [&] {
             program("hardinfo", /*runnable=*/false);
             qputenv("PATH", folder.path("bin").toUtf8());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The settings file and the programs of the row before must go: the path set by the second
        // row would otherwise decide the third, which is about PATH.
        QFile::remove(tansaku::IniFilePath.empty()
                          ? QString()
                          : QString::fromStdU16String(tansaku::IniFilePathText()));
        QDir(folder.path("bin")).removeRecursively();
        QDir().mkpath(folder.path("bin"));
        services.boxes.clear();
        row.arrange();
        tansaku::StartSysInfo();
        expectUnavailableBox(services);
        // A program started by mistake needs a moment to leave its mark, and checking at once
        // could miss it. In the second row this catches a fall back to hardinfo, which is able to
        // run.
        QThread::msleep(200);
        EXPECT_FALSE(QFile::exists(mark()));
    }
}

}  // namespace
