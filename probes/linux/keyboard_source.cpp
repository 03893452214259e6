// SPDX-License-Identifier: MIT
#include "probes/linux/keyboard_source.h"

#include <string>

#include "probes/linux/file_text.h"

namespace tansaku::probes::linuxfs {

// Derives a keyboard type from the XKB model and layout, and the function key count from that
// type.
int readKeyboardType(const LinuxRoots& roots) {
    const auto text = readFile(roots.etc + "/default/keyboard");
    if (!text) return 0;
    // A missing key reads as empty text, so a file without XKBMODEL gives type 0.
    const std::string model = keyValue(*text, "XKBMODEL", '=').value_or(std::string());
    const std::string layout = keyValue(*text, "XKBLAYOUT", '=').value_or(std::string());
    if (model.starts_with("jp")) return 7;
    // The length test comes first, which makes model[4] valid and rules out longer names.
    const bool pc10x =
        model.size() == 5 && model.starts_with("pc10") && model[4] >= '1' && model[4] <= '5';
    if (!pc10x) return 0;
    // The first layout is the keyboard's own; "jp,us" is a Japanese keyboard.
    const std::string first = layout.substr(0, layout.find(','));
    return first == "jp" ? 7 : 4;
}

int functionKeysFor(int keyboardType) { return keyboardType == 4 || keyboardType == 7 ? 12 : 0; }

}  // namespace tansaku::probes::linuxfs
