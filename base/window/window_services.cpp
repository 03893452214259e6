// SPDX-License-Identifier: MIT
#include "base/window/window_services.h"

namespace tansaku::ui {

namespace {

// Null sends every services() call on to defaultServices(). Each ScopedServices saves the pointer
// it found and puts it back, so nested scopes must end in reverse order.
WindowServices* replacement = nullptr;

}  // namespace

WindowServices& services() {
    if (replacement) return *replacement;
    return defaultServices();
}

bool WindowServices::askPassword(const PasswordPrompt&, std::u16string&) { return false; }

ScopedServices::ScopedServices(WindowServices& replacementServices) : previous_(replacement) {
    replacement = &replacementServices;
}

ScopedServices::~ScopedServices() { replacement = previous_; }

}  // namespace tansaku::ui
