// tansaku: the PC information window, and its terminal face (--report, --json, --send,
// --read-reports).

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_system/picture_icons.h"
#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_qt.h"
#include "app/start_up/app_font.h"
#include "app/start_up/program_folder.h"
#include "app/start_up/start_up.h"
#include "app/terminal/command_line.h"
#include "app/terminal/read_reports.h"
#include "app/terminal/terminal_face.h"
#include "base/window/display_probe.h"
#include "settings/settings_file.h"

namespace {

void write(std::FILE* stream, const QString& text) {
    tansaku::WriteUtf8(stream, text.toStdU16String());
}

// Main's steps before the window; false after the start-up box has been shown. The
// terminal face says on standard error why a settings file was not read (the window
// shows no box for it).
bool prepare(const tansaku::CommandLine& line, bool terminal) {
    std::u16string error;
    if (tansaku::PrepareProgramState(tansaku::ProgramFolder(), line.settingsFile, error)) {
        if (const std::u16string problem = tansaku::SettingsFileProblem();
            terminal && !problem.empty()) {
            tansaku::WriteUtf8(stderr, u"tansaku: " + problem + u"\n");
        }
        return true;
    }
    tansaku::ShowStartUpError(error);
    return false;
}

// The line that says why no window opened: a display named that did not answer, a
// platform plug-in that is missing, or no display named at all.
QString noWindowText(const hikyaku::DisplayChoice& display) {
    const auto joined = [](const std::vector<std::string>& names) {
        QStringList list;
        for (const std::string& name : names) list << QString::fromLocal8Bit(name);
        return list.join(QStringLiteral("、"));
    };
    const QString open = QStringLiteral("ウィンドウを開くには、");
    if (!display.silent.empty()) {
        return QStringLiteral("tansaku: ") + joined(display.silent) +
               QStringLiteral(" のディスプレイが応答しないため、レポートを書きました。") + open +
               QStringLiteral(
                   "動いているディスプレイを DISPLAY (X) か WAYLAND_DISPLAY "
                   "で指定してください。\n");
    }
    if (!display.withoutPlugin.empty()) {
        return QStringLiteral("tansaku: Qt の ") + joined(display.withoutPlugin) +
               QStringLiteral(" プラグインがないため、レポートを書きました。") + open +
               QStringLiteral(
                   "そのプラグインを入れてください (Debian では xcb は libqt6gui6、"
                   "wayland は qt6-wayland)。\n");
    }
    return QStringLiteral("tansaku: ディスプレイがないため、レポートを書きました。") + open +
           QStringLiteral("DISPLAY (X) か WAYLAND_DISPLAY のある環境で起動してください。\n");
}

// For the start-up benchmark: ends the program once the first paint of a window is done.
class QuitAfterFirstPaint final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace tansaku;
    RememberStartName(argc > 0 ? argv[0] : nullptr);

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    // Paths on the command line are taken from the folder the program was started in,
    // before Main makes the program's own folder current.
    std::error_code ec;
    const CommandLineResult parsed = ParseCommandLine(arguments, std::filesystem::current_path(ec));
    if (!parsed.commandLine) {
        write(stderr, QStringLiteral("tansaku: ") + parsed.error + u'\n' + UsageText());
        return ExitUsage;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.mode == Mode::Help) {
        write(stdout, HelpText());
        return 0;
    }
    if (line.mode == Mode::Version) {
        write(stdout, VersionText());
        return 0;
    }
    if (line.mode == Mode::ReadReports) {
        // Reads mail only: neither this machine nor the settings take part.
        ReadReportsOptions options;
        for (const QString& path : line.reportPaths)
            options.paths.push_back(path.toLocal8Bit().toStdString());
        options.csv = line.csv;
        options.latest = line.latest;
        return RunReadReports(options);
    }

    // Qt reads only the program name and the platform: the command line is ours.
    static char* qtArgv[4] = {argv[0], nullptr, nullptr, nullptr};
    static int qtArgc = 1;

    // A window only on a display that has answered: Qt would end the program on one that
    // does not. The platform that answered is the one Qt is told to use.
    const hikyaku::DisplayChoice display =
        line.mode == Mode::Window ? hikyaku::ProbeDisplay() : hikyaku::DisplayChoice{};
    if (line.mode != Mode::Window || !display.usable) {
        QCoreApplication application(qtArgc, qtArgv);
        if (!prepare(line, true)) return 1;
        switch (line.mode) {
            case Mode::Json:
                return RunJson();
            case Mode::Send:
                return RunSend();
            case Mode::Window: {
                const int status = RunReport();
                write(stderr, noWindowText(display));
                return status;
            }
            default:
                return RunReport();
        }
    }

    static std::string platform = display.platform;
    static char platformOption[] = "-platform";
    if (!platform.empty()) {
        qtArgv[qtArgc++] = platformOption;
        qtArgv[qtArgc++] = platform.data();
    }
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tansaku"));
    QApplication::setApplicationVersion(QStringLiteral(TANSAKU_VERSION));
    // The desktop entry's name: a Wayland desktop finds the window's icon and name by it.
    QApplication::setDesktopFileName(QStringLiteral(TANSAKU_APP_ID));
    // The icon theme's folders: installed, the prefix's share/icons is one of them
    // already; in the build tree the icons rendered into build/share/icons stand beside
    // build/bin the same way. The application icon is read from there by path.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QCoreApplication::applicationDirPath() +
                                                                QStringLiteral("/../share/icons"));
    QApplication::setWindowIcon(ProgramIcon());
    // The program ends when its main window unloads, not when the help window, the last
    // one left open by some other path, closes.
    QApplication::setQuitOnLastWindowClosed(false);
    UseJapaneseFont(application);
    UseJapaneseQtTexts(application);
    if (!prepare(line, false)) return 1;

    SystemWindow window(
        [](SystemWindowEvents& events) { return std::make_unique<SystemWindowQt>(events); });
    window.Show();
    // For the start-up benchmark: end as soon as the loaded window has been shown.
    if (std::getenv("TANSAKU_QUIT_AFTER_LOAD"))
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
    // Or once the window has been painted.
    QuitAfterFirstPaint quitAfterPaint;
    if (std::getenv("TANSAKU_QUIT_AFTER_PAINT")) application.installEventFilter(&quitAfterPaint);
    return application.exec();
}
