/*
 * Looks for the program's folder in three places in turn: the /proc/self/exe link, Qt's
 * application folder once an application object exists, then the current folder.
 */
#include "app/start_up/program_folder.h"

#include <QCoreApplication>

namespace tansaku {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self.parent_path();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    return std::filesystem::current_path(ec);
}

}  // namespace tansaku
