// SPDX-License-Identifier: MIT
#pragma once
// The keyboard on Linux, from the XKB model of the console and X setup
// (/etc/default/keyboard): Japanese models (jp106, jp109, ... or a pc10x model with the
// "jp" layout) give type 7, the pc101-pc105 models type 4, anything else type 0. Both PC
// types have 12 function keys; for an unknown keyboard the count is 0.

#include "probes/linux/linux_roots.h"

namespace tansaku::probes::linuxfs {

// The value GetKeyboardType(0) would give.
int readKeyboardType(const LinuxRoots& roots);

// The value GetKeyboardType(2) would give for a keyboard type.
int functionKeysFor(int keyboardType);

}  // namespace tansaku::probes::linuxfs
