// SPDX-License-Identifier: MIT
// The hikyaku program on POSIX systems: UTF-8 arguments, the terminal without echo for
// the password, the Linux component registry for --register, and Qt's application object
// chosen by whether a display answers.

#include <fcntl.h>
#include <string.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/window/display_probe.h"
#include "mail/component/component_registry.h"
#include "mail/component/hikyaku.h"
#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/program_platform.h"

namespace hikyaku::cli {
namespace {

char* programName = nullptr;

void write(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = toUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

void writeOutput(std::u16string_view text) { write(stdout, text); }
void writeError(std::u16string_view text) { write(stderr, text); }

std::optional<std::u16string> askPassword(const std::u16string& user) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return std::nullopt;
    termios saved{};
    const bool canHide = ::tcgetattr(tty, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const std::string prompt = toUtf8(user + u" のパスワード: ");
    [[maybe_unused]] ssize_t written = ::write(tty, prompt.data(), prompt.size());
    std::string line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') line += c;
    c = 0;
    if (canHide) ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::u16string password = fromUtf8(line);
    explicit_bzero(line.data(), line.capacity());
    return password;
}

std::optional<std::u16string> takePasswordFromEnvironment() {
    char* value = std::getenv("HIKYAKU_PASSWORD");
    if (!value) return std::nullopt;
    std::u16string password = fromUtf8(value);
    // Not handed on to anything this process might start.
    explicit_bzero(value, std::strlen(value));
    unsetenv("HIKYAKU_PASSWORD");
    return password;
}

int recordRegistration(bool registering) {
    const int32_t result = registering ? DllRegisterServer() : DllUnregisterServer();
    const std::u16string file =
        fromUtf8(registry::entryFile(registry::userRegistryDir(), HIKYAKU_PROGID).string());
    if (result != HIKYAKU_S_OK) {
        writeError((registering ? u"hikyaku: 登録を書けませんでした: "
                                : u"hikyaku: 登録を消せませんでした: ") +
                   file + u"\n");
        return ExitCannotRecord;
    }
    writeOutput((registering ? u"登録しました: " : u"登録を消しました: ") + file + u"\n");
    return 0;
}

std::shared_ptr<void> keepOutOfCoreDumps() {
    const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return std::shared_ptr<void>(nullptr, [before](void*) {
        if (before > 0) ::prctl(PR_SET_DUMPABLE, before, 0, 0, 0);
    });
}

SendReadiness prepareSend(WindowChoice choice) {
    // A window only on a display that has answered: Qt would end the program on one that
    // does not.
    const DisplayChoice display = choice == WindowChoice::NoGui ? DisplayChoice{} : ProbeDisplay();
    const bool gui = choice != WindowChoice::NoGui && display.usable;
    if (choice == WindowChoice::Gui && !gui)
        writeError(u"hikyaku: ディスプレイがないため、ウィンドウなしで送ります\n");
    // Without a window the program runs under a QCoreApplication of its own. With one,
    // the component makes the QApplication itself, from its Widgets half, which it loads
    // only then: so that a send without a window never loads Qt Widgets or Gui.
    if (gui) return {};
    static char* qtArgv[2] = {programName, nullptr};
    static int qtArgc = 1;
    return {std::make_shared<QCoreApplication>(qtArgc, qtArgv), std::nullopt};
}

}  // namespace hikyaku::cli

int main(int argc, char** argv) {
    // A reader of the status lines that goes away (| head) must not end the send: a
    // write to a closed pipe fails and is let go, it is no signal that kills the program.
    std::signal(SIGPIPE, SIG_IGN);

    hikyaku::cli::programName = argv[0];
    // Arguments are UTF-8 whatever the locale says.
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(hikyaku::cli::fromUtf8(argv[i]));
    return hikyaku::cli::runProgram(arguments);
}
