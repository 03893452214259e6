// SPDX-License-Identifier: MIT
#include "app/start_up/program_folder.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdlib>

namespace tansaku {

namespace fs = std::filesystem;

namespace {

// Built on first use and shared by RememberStartName, which fills it, and ProgramFolder, which
// reads it. It stays empty when no program file was found.
std::optional<fs::path>& rememberedProgram() {
    static std::optional<fs::path> program;
    return program;
}

// A folder can pass the X_OK test too, so the file type is checked as well. A missing file fails
// the first test.
bool isProgramFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> ProgramFileFromStartName(const std::string& startName,
                                                 const fs::path& startFolder,
                                                 std::string_view pathVariable) {
    if (startName.empty()) return std::nullopt;
    std::optional<fs::path> file;
    if (startName.find('/') != std::string::npos) {
        const fs::path named(startName);
        file = named.is_absolute() ? named : startFolder / named;
        if (!isProgramFile(*file)) return std::nullopt;
    } else {
        while (!file && !pathVariable.empty()) {
            const std::size_t colon = pathVariable.find(':');
            const fs::path folder(std::string(pathVariable.substr(0, colon)));
            // Cuts off the entry just read and its colon, or the whole rest at the last entry, so
            // the loop ends. "/usr/bin:/opt/x" gives "/usr/bin", then "/opt/x".
            pathVariable.remove_prefix(colon == std::string_view::npos ? pathVariable.size()
                                                                       : colon + 1);
            // Empty and relative entries would name the current folder: not a place to
            // take a program from.
            if (folder.is_absolute() && isProgramFile(folder / startName)) {
                file = folder / startName;
            }
        }
        if (!file) return std::nullopt;
    }
    // When the links cannot be resolved, the found name still serves, with "." and ".." removed by
    // text alone.
    std::error_code ec;
    const fs::path real = fs::canonical(*file, ec);
    return ec ? file->lexically_normal() : real;
}

// Has to run before PrepareProgramState changes the folder, since a relative start name is
// resolved against the folder current now.
void RememberStartName(const char* argv0) {
    if (argv0 == nullptr) return;
    std::error_code ec;
    const char* path = std::getenv("PATH");
    rememberedProgram() =
        ProgramFileFromStartName(argv0, fs::current_path(ec), path != nullptr ? path : "");
}

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self.parent_path();
    // Without /proc (a chroot that has not mounted it): the name the program was started
    // by, still in its own bytes.
    if (rememberedProgram()) return rememberedProgram()->parent_path();
    // Qt gives the folder as a QString, and encodeName turns it back into a file name in bytes.
    if (QCoreApplication::instance()) {
        return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    }
    return fs::current_path(ec);
}

}  // namespace tansaku
