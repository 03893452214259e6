// SPDX-License-Identifier: MIT
#include "mail/component/component_client.h"

#include <dlfcn.h>
#include <string.h>

#include <cstdio>
#include <utility>

namespace hikyaku::client {
namespace {

using GetClassObjectFn = int32_t (*)(const HikyakuGuid*, const HikyakuGuid*, void**);
using CanUnloadNowFn = int32_t (*)();

// Finds the mail component, loads its library and drives it through the object's function table. A
// lookup by name ends in the same loading step as a direct path; that step asks the library for
// the object and wraps its one reference, which the destructor gives back. Until the object
// exists, failures return null and leave a reason if the caller passed a string for it. Texts are
// lent to the table calls, not copied, so the strings must outlive each call.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Borrows the string's buffer, so the result is valid only while that string lives unchanged. The
// length is in UTF-16 units.
HikyakuText textOf(const std::u16string& text) {
    return HikyakuText{reinterpret_cast<const uint16_t*>(text.data()), text.size()};
}

// The cast shows a negative code as its bit pattern, so -1 gives 0xffffffff. That is 10 characters
// and a terminator, within the 16 available.
std::string hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

}  // namespace

std::unique_ptr<SendEmailComponent> SendEmailComponent::create(
    std::string_view name, std::string* error, const std::vector<std::filesystem::path>& dirs) {
    const auto entry = registry::findEntry(name, dirs);
    if (!entry) {
        setError(error, "component " + std::string(name) + " is not registered");
        return nullptr;
    }
    // A program identifier may be registered for some other class. Checking the class before
    // loading means that such a library's code is not run.
    if (registry::parseGuid(entry->ClassId).has_value() &&
        !registry::sameGuid(*registry::parseGuid(entry->ClassId), HIKYAKU_CLSID_clsSendEmail)) {
        setError(error, "component " + std::string(name) + " is not clsSendEmail");
        return nullptr;
    }
    return fromLibrary(entry->Library, error);
}

std::unique_ptr<SendEmailComponent> SendEmailComponent::fromLibrary(
    const std::filesystem::path& library, std::string* error) {
    if (!library.is_absolute()) {
        // A bare name would make dlopen search the library path instead of this file.
        setError(error, "library path is not absolute: " + library.string());
        return nullptr;
    }
    // RTLD_NOW resolves the symbols at once, so a missing one fails here and not in the middle of
    // a later call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded
    // later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The message belongs to the loader and later calls may replace it, so it is copied
        // straight away.
        const char* why = dlerror();
        setError(error, why ? why : "cannot load " + library.string());
        return nullptr;
    }
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) {
        setError(error, library.string() + " has no DllGetClassObject");
        return nullptr;  // the library stays loaded; unloading code that may have run is unsafe
    }
    void* object = nullptr;
    const int32_t result =
        getClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_clsSendEmailInterface, &object);
    // A success code alone is not enough: the table calls and the destructor use the pointer
    // without testing it.
    if (result != HIKYAKU_S_OK || !object) {
        setError(error, "DllGetClassObject failed with " + hex(result));
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    return std::unique_ptr<SendEmailComponent>(
        new SendEmailComponent(library, handle, static_cast<Hikyaku_clsSendEmail*>(object)));
}

// Takes over the reference that came with the object and adds none; object must not be null.
SendEmailComponent::SendEmailComponent(std::filesystem::path library, void* handle,
                                       Hikyaku_clsSendEmail* object)
    : library_(std::move(library)), handle_(handle), object_(object) {}

SendEmailComponent::~SendEmailComponent() {
    // Release the object; the library itself stays loaded (Qt inside it keeps state that
    // must not be unmapped under the host).
    object_->lpVtbl->Release(object_);
}

std::int32_t SendEmailComponent::SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                                           std::u16string SmtpTo, std::u16string SmtpSubject,
                                           std::u16string SmtpMessage, std::u16string SmtpFile,
                                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                                           std::u16string AutoExit, std::u16string TimedOut) {
    // Preset so that a call that returns without writing an outcome still reads as not sent.
    int32_t outcome = HIKYAKU_OUTCOME_NOT_SENT;
    const int32_t result = object_->lpVtbl->SendEmail(
        object_, textOf(SmtpServer), textOf(SmtpPort), textOf(SmtpFrom), textOf(SmtpFromName),
        textOf(SmtpTo), textOf(SmtpSubject), textOf(SmtpMessage), textOf(SmtpFile),
        textOf(PopupMessageFlag), textOf(AutoRun), textOf(AutoExit), textOf(TimedOut), &outcome);
    return result == HIKYAKU_S_OK ? outcome : HIKYAKU_OUTCOME_NOT_SENT;
}

void SendEmailComponent::put_Security(std::u16string value) {
    object_->lpVtbl->put_Security(object_, textOf(value));
}

void SendEmailComponent::put_UserName(std::u16string value) {
    object_->lpVtbl->put_UserName(object_, textOf(value));
}

void SendEmailComponent::put_Password(std::u16string value) {
    object_->lpVtbl->put_Password(object_, textOf(value));
    // Runs after the component has made its own copy. The size is in bytes, so 8 units clear 16,
    // and explicit_bzero is used because the compiler may drop a plain memset on memory that is
    // about to be freed.
    if (!value.empty()) explicit_bzero(value.data(), value.size() * sizeof(char16_t));
}

void SendEmailComponent::put_CAFile(std::u16string value) {
    object_->lpVtbl->put_CAFile(object_, textOf(value));
}

void SendEmailComponent::put_Charset(std::u16string value) {
    object_->lpVtbl->put_Charset(object_, textOf(value));
}

void SendEmailComponent::put_StatusLines(std::u16string value) {
    object_->lpVtbl->put_StatusLines(object_, textOf(value));
}

std::int32_t SendEmailComponent::canUnloadNow() const {
    // Without the export the answer is HIKYAKU_S_FALSE, meaning the library must stay.
    auto canUnload = reinterpret_cast<CanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
    return canUnload ? canUnload() : HIKYAKU_S_FALSE;
}

}  // namespace hikyaku::client
