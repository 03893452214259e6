// SPDX-License-Identifier: MIT
// The C face of the component: the UTF-8 call and the four library exports.

#include <dlfcn.h>

#include <QString>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mail/component/class_object.h"
#include "mail/component/component_registry.h"
#include "mail/component/hikyaku.h"
#include "mail/job/cls_send_email.h"

namespace {

// Offers the mail job and its component objects to callers that speak plain C. The two send calls
// turn UTF-8 arguments into UTF-16, a null one becoming empty, and use a new clsSendEmail each
// time, so no options carry over from one call to the next. The registration pair writes or
// removes entries in the user's registry folder, using the path this library was loaded from. The
// last two exports hand out reference-counted objects and tell whether any object or lock remains.
// The send and registration calls turn exceptions into result codes, since none may pass into a C
// caller.
std::u16string fromUtf8(const char* text) {
    if (!text) return {};
    return QString::fromUtf8(text).toStdU16String();
}

// The file the kernel mapped at `address`, from /proc/self/maps (always absolute).
std::filesystem::path mappedFile(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0, end = 0;
        // Each line begins with the mapping's range in hexadecimal, as in "7f1000-7f3000 r-xp"; a
        // line that does not give both numbers is skipped.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2) continue;
        // The end is exclusive: for 7f1000-7f3000 the address 7f2fff matches and 7f3000 does not.
        if (where < start || where >= end) continue;
        // The fields before the path hold no slash, so the first one starts the path. A mapping
        // without a file behind it has none and gives an empty path.
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) return {};
        return std::filesystem::path(line.substr(slash));
    }
    return {};
}

// The absolute path of this library as it was loaded (the versioned link name, not the
// file it resolves to, so that an upgrade behind the same name keeps working).
std::filesystem::path libraryPath() {
    // The address of a function defined here is the key for both lookups, dladdr and the memory
    // map.
    const void* self = reinterpret_cast<const void*>(&DllRegisterServer);
    Dl_info info{};
    if (dladdr(self, &info) == 0 || !info.dli_fname) return {};
    const std::filesystem::path loaded(info.dli_fname);
    // A name loaded through a relative search path is relative to the folder current at
    // load time, which the send job changes; the mapping itself knows the real file.
    if (loaded.is_absolute()) return loaded.lexically_normal();
    const std::filesystem::path mapped = mappedFile(self);
    std::error_code ec;
    // This is a guess that holds only if the current folder is still the one from load time.
    // Loaded as "lib/x.so" with /opt/app current, it gives /opt/app/lib/x.so.
    const std::filesystem::path here = std::filesystem::absolute(loaded, ec).lexically_normal();
    // The guess is used only when it names the same file as the mapping, which keeps the link
    // name. If the folder has changed or a step fails, the mapped path is returned instead.
    if (!ec && !mapped.empty() && std::filesystem::equivalent(here, mapped, ec)) return here;
    return mapped;
}

}  // namespace

extern "C" {

int32_t HikyakuSendEmail(const char* SmtpServer, const char* SmtpPort, const char* SmtpFrom,
                         const char* SmtpFromName, const char* SmtpTo, const char* SmtpSubject,
                         const char* SmtpMessage, const char* SmtpFile,
                         const char* PopupMessageFlag, const char* AutoRun, const char* AutoExit,
                         const char* TimedOut) {
    try {
        return hikyaku::clsSendEmail().SendEmail(
            fromUtf8(SmtpServer), fromUtf8(SmtpPort), fromUtf8(SmtpFrom), fromUtf8(SmtpFromName),
            fromUtf8(SmtpTo), fromUtf8(SmtpSubject), fromUtf8(SmtpMessage), fromUtf8(SmtpFile),
            fromUtf8(PopupMessageFlag), fromUtf8(AutoRun), fromUtf8(AutoExit), fromUtf8(TimedOut));
    } catch (...) {
        return HIKYAKU_OUTCOME_NOT_SENT;
    }
}

int32_t HikyakuSendEmailEx(const char* SmtpServer, const char* SmtpPort, const char* SmtpFrom,
                           const char* SmtpFromName, const char* SmtpTo, const char* SmtpSubject,
                           const char* SmtpMessage, const char* SmtpFile,
                           const char* PopupMessageFlag, const char* AutoRun, const char* AutoExit,
                           const char* TimedOut, const HikyakuSendOptions* options) {
    try {
        hikyaku::clsSendEmail mail;
        // Null options leave the new object as constructed, so the call then acts like
        // HikyakuSendEmail.
        if (options) {
            // Only the fields the caller's struct has: one built against an older header
            // gives a smaller size.
            const auto has = [options](std::size_t offset) {
                // A field counts as present only when the whole pointer fits in the given size.
                // With 8-byte pointers, a field at offset 16 needs a size of at least 24; a size
                // of 20 leaves it out.
                return options->size >= offset + sizeof(const char*);
            };
            // The size test has to come before the field is read, because a missing field would
            // lie beyond the caller's struct.
            if (has(offsetof(HikyakuSendOptions, Security)))
                mail.put_Security(fromUtf8(options->Security));
            if (has(offsetof(HikyakuSendOptions, UserName)))
                mail.put_UserName(fromUtf8(options->UserName));
            if (has(offsetof(HikyakuSendOptions, Password)))
                mail.put_Password(fromUtf8(options->Password));
            if (has(offsetof(HikyakuSendOptions, CAFile)))
                mail.put_CAFile(fromUtf8(options->CAFile));
            if (has(offsetof(HikyakuSendOptions, Charset)))
                mail.put_Charset(fromUtf8(options->Charset));
            if (has(offsetof(HikyakuSendOptions, StatusLines)))
                mail.put_StatusLines(fromUtf8(options->StatusLines));
        }
        return mail.SendEmail(fromUtf8(SmtpServer), fromUtf8(SmtpPort), fromUtf8(SmtpFrom),
                              fromUtf8(SmtpFromName), fromUtf8(SmtpTo), fromUtf8(SmtpSubject),
                              fromUtf8(SmtpMessage), fromUtf8(SmtpFile), fromUtf8(PopupMessageFlag),
                              fromUtf8(AutoRun), fromUtf8(AutoExit), fromUtf8(TimedOut));
    } catch (...) {
        return HIKYAKU_OUTCOME_NOT_SENT;
    }
}

int32_t DllRegisterServer(void) {
    try {
        const std::filesystem::path library = libraryPath();
        const std::filesystem::path dir = hikyaku::registry::userRegistryDir();
        // Either path can come back empty when it cannot be determined; stopping here means
        // nothing is written in that case.
        if (library.empty() || dir.empty()) return HIKYAKU_SELFREG_E_CLASS;
        return hikyaku::registry::writeEntry(dir, hikyaku::registry::sendEmailEntry(library))
                   ? HIKYAKU_S_OK
                   : HIKYAKU_SELFREG_E_CLASS;
    } catch (...) {
        return HIKYAKU_SELFREG_E_CLASS;
    }
}

int32_t DllUnregisterServer(void) {
    try {
        const std::filesystem::path dir = hikyaku::registry::userRegistryDir();
        if (dir.empty()) return HIKYAKU_SELFREG_E_CLASS;
        // Entries are matched by class identifier, not by file name, and only in the user's
        // folder. Finding none to remove still counts as success.
        return hikyaku::registry::removeEntries(dir, HIKYAKU_CLSID_TEXT) ? HIKYAKU_S_OK
                                                                         : HIKYAKU_SELFREG_E_CLASS;
    } catch (...) {
        return HIKYAKU_SELFREG_E_CLASS;
    }
}

int32_t DllGetClassObject(const HikyakuGuid* clsid, const HikyakuGuid* iid, void** object) {
    using hikyaku::registry::sameGuid;
    // The out pointer is checked and cleared before the other tests, so a caller finds null there
    // after any later failure.
    if (!object) return HIKYAKU_E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return HIKYAKU_E_POINTER;
    if (!sameGuid(*clsid, HIKYAKU_CLSID_clsSendEmail)) return HIKYAKU_CLASS_E_CLASSNOTAVAILABLE;
    if (sameGuid(*iid, HIKYAKU_IID_clsSendEmailInterface)) {
        // The class is an application object: its interface can be had directly.
        Hikyaku_clsSendEmail* created = hikyaku::com::newSendEmailObject();
        if (!created) return HIKYAKU_E_OUTOFMEMORY;
        *object = created;
        return HIKYAKU_S_OK;
    }
    HikyakuClassFactory* factory = hikyaku::com::newClassFactory();
    if (!factory) return HIKYAKU_E_OUTOFMEMORY;
    // A successful query adds a second reference and the Release below drops the first, leaving
    // the caller with one. If the interface is refused, the same Release takes the count from 1 to
    // 0 and frees the factory.
    const int32_t result = factory->lpVtbl->QueryInterface(factory, iid, object);
    factory->lpVtbl->Release(factory);
    return result;
}

int32_t DllCanUnloadNow(void) {
    // Both counts must be zero: a lock keeps the library in use even when no object exists.
    return hikyaku::com::liveObjects() == 0 && hikyaku::com::serverLocks() == 0 ? HIKYAKU_S_OK
                                                                                : HIKYAKU_S_FALSE;
}

}  // extern "C"
