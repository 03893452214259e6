// SPDX-License-Identifier: MIT
// libtansaku-window.so: the window of tansaku (window_start.h), with Qt Widgets.
//
// The information panel and the drive list are read on threads of their own while the
// window is made, and fontconfig reads its set-up while QApplication is made; the main
// thread waits for each where it needs it.

#include "app/window_start.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImageReader>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/frm_system/system_window.h"
#include "app/frm_system/system_window_qt.h"
#include "app/icon/program_icon.h"
#include "app/panel/panel_load.h"
#include "app/start_up/app_font.h"
#include "app/start_up/program_folder.h"
#include "app/start_up/start_up.h"
#include "base/window/first_paint_clock.h"
#include "probes/linux/screen_source.h"

namespace {

using namespace tansaku;

// The screen as Qt saw it when the panel's load started: the load runs on another
// thread, which asks this instead of Qt.
std::optional<probes::linuxfs::ScreenSize> screenAtLoad;
std::optional<probes::linuxfs::ScreenSize> screenOfLoad() { return screenAtLoad; }

// The panel's load as SystemWindow makes it (the system, then each label's text in its
// order), on a thread of its own.
std::future<SystemWindow::LoadedPanel> loadPanelAhead() {
    screenAtLoad = probes::linuxfs::screenFromQtGui();
    probes::linuxfs::SetGuiScreenSource(&screenOfLoad);
    return std::async(std::launch::async, [] {
        SystemWindow::LoadedPanel loaded;
        loaded.system = std::make_unique<probes::clsSystem>();
        panel::LoadPanel(*loaded.system, [&loaded](panel::Label label, std::u16string text) {
            loaded.texts.emplace_back(label, std::move(text));
        });
        return loaded;
    });
}

// Fontconfig reads its configuration and its font caches on first use, which Qt makes
// with the first font asked for (some milliseconds); started on a thread of its own, that
// is done in the meantime. Fontconfig's set-up is safe from any thread; the module links
// Qt Gui, which has loaded the library.
std::jthread startFontconfig() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return {};
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"));
    if (!init) {
        ::dlclose(library);
        return {};
    }
    return std::jthread([library, init] {
        init();
        ::dlclose(library);
    });
}

}  // namespace

extern "C" int TansakuWindowMain(const tansaku::WindowStart* start) {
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
    // Fontconfig's set-up, the first font's wait otherwise, runs beside QApplication's
    // construction, which asks nothing of fontconfig (only its end does).
    std::jthread fontconfig = startFontconfig();
    QApplication application(qtArgc, qtArgv);
    if (start->displayConnected) start->displayConnected();
    // The screen size probe asks this application's screen.
    probes::linuxfs::UseQtGuiScreen();
    // Started once Qt is up (the screen size is Qt's), and not before it: threads that
    // run while Qt loads its platform slow that down more than they save. The drives
    // apart, as a drive that does not answer holds its list up to the time limit.
    std::future<std::vector<DriveInfo>> drivesAhead =
        std::async(std::launch::async, [] { return ReadDrives(); });
    std::future<SystemWindow::LoadedPanel> panelAhead = loadPanelAhead();
    // Qt reads the list of its image plug-ins the first time a picture is read (the menu
    // bar's own button has one); read here, the main thread finds it ready.
    std::jthread imageFormats([] { (void)QImageReader::supportedImageFormats(); });
    QApplication::setApplicationName(QStringLiteral("Tansaku"));
    QApplication::setApplicationVersion(QStringLiteral(TANSAKU_VERSION));
    // The desktop entry's name: a Wayland desktop finds the window's icon and name by it.
    QApplication::setDesktopFileName(QStringLiteral(TANSAKU_APP_ID));
    // The icon theme's folders: installed, the prefix's share/icons is one of them
    // already; in the build tree the icons rendered into build/share/icons stand beside
    // build/bin the same way. The application icon is built in (app/icon/).
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QCoreApplication::applicationDirPath() +
                                                                QStringLiteral("/../share/icons"));
    QApplication::setWindowIcon(ProgramIcon());
    // The program ends when its main window unloads, not when the help window, the last
    // one left open by some other path, closes.
    QApplication::setQuitOnLastWindowClosed(false);
    if (fontconfig.joinable()) fontconfig.join();
    UseJapaneseFont(application);
    UseJapaneseQtTexts(application);
    if (!PrepareProgram(line.settingsFile, false)) return 1;

    SystemWindow::Parts parts;
    parts.loadPanel = [&panelAhead] { return panelAhead.get(); };
    // The first list is the one read ahead; any later one is read afresh.
    parts.readDrives = [&drivesAhead] {
        return drivesAhead.valid() ? drivesAhead.get() : ReadDrives();
    };
    SystemWindow window(
        [](SystemWindowEvents& events) { return std::make_unique<SystemWindowQt>(events); },
        std::move(parts));
    window.Show();
    // The panel has been read (or its load was given up): the screen is Qt's again.
    if (panelAhead.valid()) panelAhead.wait();
    probes::linuxfs::UseQtGuiScreen();
    // For the start-up benchmark: end as soon as the loaded window has been shown.
    if (std::getenv("TANSAKU_QUIT_AFTER_LOAD"))
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
    // Or once the window has been painted.
    ui::QuitAfterFirstPaint quitAfterPaint;
    if (std::getenv("TANSAKU_QUIT_AFTER_PAINT")) application.installEventFilter(&quitAfterPaint);
    return application.exec();
}
