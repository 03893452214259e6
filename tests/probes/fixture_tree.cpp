// SPDX-License-Identifier: MIT
#include "fixture_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Builds a throwaway folder that stands for a machine's root, and removes it with the object.
// Everything goes through path_: the readers get it by roots(), and the tests change files under
// it by relative path, also while probes made from it are in use.
FixtureTree::FixtureTree(const std::string& fixture) {
    std::string pattern = (fs::temp_directory_path() / "probes-fixture-XXXXXX").string();
    // mkdtemp writes the unique name over the X's, so pattern is the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (!fixture.empty()) {
        fs::copy(fs::path(TEST_SOURCE_DIR) / "fixtures" / fixture, path_,
                 fs::copy_options::recursive);
    }
}

FixtureTree::~FixtureTree() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

tansaku::probes::linuxfs::LinuxRoots FixtureTree::roots() const {
    return tansaku::probes::linuxfs::LinuxRoots::under(path_);
}

void FixtureTree::write(const std::string& relative, const std::string& content) const {
    const fs::path file = fs::path(path_) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

void FixtureTree::remove(const std::string& relative) const {
    // A missing path is no error here, and a folder goes with its contents.
    fs::remove_all(fs::path(path_) / relative);
}

void FixtureTree::setModified(const std::string& relative, std::time_t when) const {
    const std::string file = (fs::path(path_) / relative).string();
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}
