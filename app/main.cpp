// SPDX-License-Identifier: MIT
// tansaku: the PC information window, and its terminal face (--report, --json, --send,
// --read-reports).

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/start_up/program_folder.h"
#include "app/start_up/start_up.h"
#include "app/terminal/command_line.h"
#include "app/terminal/read_reports.h"
#include "app/terminal/terminal_face.h"
#include "app/window_start.h"
#include "base/window/display_probe.h"

namespace {

void write(std::FILE* stream, const std::u16string& text) { tansaku::WriteText(stream, text); }

void write(std::FILE* stream, const QString& text) { write(stream, text.toStdU16String()); }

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
        write(stderr, u"tansaku: " + parsed.error + u'\n' + UsageText());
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
        options.paths = line.reportPaths;
        options.csv = line.csv;
        options.latest = line.latest;
        return RunReadReports(options);
    }

    // Qt reads only the program name: the command line is ours.
    static char* qtArgv[2] = {argv[0], nullptr};
    static int qtArgc = 1;

    // A window only on a display that has answered: Qt would end the program on one that
    // does not. The platform that answered is the one Qt is told to use.
    const hikyaku::DisplayChoice display =
        line.mode == Mode::Window ? hikyaku::ProbeDisplay() : hikyaku::DisplayChoice{};
    if (line.mode != Mode::Window || !display.usable) {
        QCoreApplication application(qtArgc, qtArgv);
        if (!PrepareProgram(line.settingsFile, true)) return 1;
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

    // The window, from its module; without it the report is written as without a display.
    const WindowStart start{argv[0], &line, display.platform.c_str()};
    int status = 0;
    std::u16string error;
    if (StartWindow(start, status, error)) return status;
    QCoreApplication application(qtArgc, qtArgv);
    if (!PrepareProgram(line.settingsFile, true)) return 1;
    const int reportStatus = RunReport();
    write(stderr, u"tansaku: " + error + u"レポートを書きました。\n");
    return reportStatus;
}
