// SPDX-License-Identifier: MIT
// The program's folder on Windows: the folder of the module the process was started
// from (GetModuleFileNameW, asked again with a larger buffer for a long path).
#include "app/start_up/program_folder.h"

#include <windows.h>

#include <string>

namespace tansaku {

namespace fs = std::filesystem;

// Windows names the program file itself; the start name adds nothing.
void RememberStartName(const char*) {}

fs::path ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            std::error_code ec;
            return fs::current_path(ec);
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);  // cut short: the buffer was too small
    }
    return fs::path(name).parent_path();
}

}  // namespace tansaku
