// SPDX-License-Identifier: MIT
// libtansaku-window.so: the window of tansaku (window_start.h), with Qt Widgets.

#include "app/window_start.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/frm_system/picture_icons.h"
#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_qt.h"
#include "app/start_up/app_font.h"
#include "app/start_up/program_folder.h"
#include "app/start_up/start_up.h"
#include "probes/linux/screen_source.h"

namespace {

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

extern "C" int TansakuWindowMain(const tansaku::WindowStart* start) {
    using namespace tansaku;
    const CommandLine& line = *start->line;
    // This module's own record of the program's start, as main keeps one for the program.
    RememberStartName(start->programName);
    // Qt reads only the program name and the platform: the command line is ours.
    static char* qtArgv[4] = {start->programName, nullptr, nullptr, nullptr};
    static int qtArgc = 1;
    static std::string platform = start->platform;
    static char platformOption[] = "-platform";
    if (!platform.empty()) {
        qtArgv[qtArgc++] = platformOption;
        qtArgv[qtArgc++] = platform.data();
    }
    QApplication application(qtArgc, qtArgv);
    // The screen size probe asks this application's screen.
    probes::linuxfs::UseQtGuiScreen();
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
    if (!PrepareProgram(line.settingsFile, false)) return 1;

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
