// SPDX-License-Identifier: MIT
// Tansaku.exe: the PC information window, and its terminal face (--report, --json, --send).
// A program of the GUI subsystem, so that a start from the Start menu or Explorer opens no
// console; the terminal options write to the console the program was started from
// (AttachConsole), or to the pipe or file its output is redirected to.

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/start_up/start_up.h"
#include "app/terminal/command_line.h"
#include "app/terminal/console_services_win32.h"
#include "app/terminal/terminal_face.h"
#include "app/window_start_win32.h"
#include "base/text/file_names.h"
#include "base/window/window_services.h"

namespace {

using namespace tansaku;

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the program that started this one (cmd.exe, PowerShell), for the
// standard handles that are not redirected already: a redirected handle (a pipe, a file)
// stays as it is. Without such a console (a start from Explorer) nothing changes.
void useParentConsole() {
    const bool outputGiven = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errorGiven = usable(GetStdHandle(STD_ERROR_HANDLE));
    const bool inputGiven = usable(GetStdHandle(STD_INPUT_HANDLE));
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const auto open = [](const wchar_t* name, DWORD access) {
        return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    };
    if (!outputGiven) SetStdHandle(STD_OUTPUT_HANDLE, open(L"CONOUT$", GENERIC_READ | GENERIC_WRITE));
    if (!errorGiven) SetStdHandle(STD_ERROR_HANDLE, open(L"CONOUT$", GENERIC_READ | GENERIC_WRITE));
    if (!inputGiven) SetStdHandle(STD_INPUT_HANDLE, open(L"CONIN$", GENERIC_READ | GENERIC_WRITE));
}

// The arguments after the program's name, as UTF-8 (the form the command line is read in
// on every platform).
std::vector<std::string> commandArguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i) {
        const std::wstring word(words[i]);
        arguments.push_back(hikyaku::Utf8Bytes(std::u16string(word.begin(), word.end())));
    }
    if (words) LocalFree(words);
    return arguments;
}

int run() {
    // Paths on the command line are taken from the folder the program was started in,
    // before the start-up makes the program's own folder current.
    std::error_code ec;
    const CommandLineResult parsed =
        ParseCommandLine(commandArguments(), std::filesystem::current_path(ec));
    if (!parsed.commandLine) {
        useParentConsole();
        WriteText(stderr, u"tansaku: " + parsed.error + u"\n" + UsageText());
        return ExitUsage;
    }
    const CommandLine& line = *parsed.commandLine;
    if (line.mode == Mode::Window) return RunMainWindow(line);

    useParentConsole();
    ConsoleServices console;
    ui::ScopedServices scope(console);
    switch (line.mode) {
        case Mode::Help:
            WriteText(stdout, HelpText());
            return 0;
        case Mode::Version:
            WriteText(stdout, VersionText());
            return 0;
        case Mode::ReadReports:
            WriteText(stderr, u"tansaku: --read-reports は Windows 版にはありません。\n");
            return ExitUsage;
        default:
            break;
    }
    if (!PrepareProgram(line.settingsFile, true)) return 1;
    switch (line.mode) {
        case Mode::Json:
            return RunJson();
        case Mode::Send:
            return RunSend();
        default:
            return RunReport();
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return run(); }
