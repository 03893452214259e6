#pragma once
// The folder of the running program file (/proc/self/exe), without a final "/".

#include <filesystem>

namespace tansaku {

std::filesystem::path ProgramFolder();

}  // namespace tansaku
