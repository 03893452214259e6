// SPDX-License-Identifier: MIT
#include "mail/component/class_object.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "mail/component/component_registry.h"
#include "mail/job/cls_send_email.h"
#include "mail/smtp/send_options.h"

namespace hikyaku::com {
namespace {

// Builds the objects that callers drive through C function tables and keeps them alive by
// reference counting. Each object starts with its table pointer, so a table function can cast the
// pointer it receives back to the whole object and, for mail, forward to the clsSendEmail inside.
// Creation gives one reference, and the Release that brings the count to zero deletes the object.
// Two counters shared by the whole library follow the live objects and the server locks.
std::atomic<std::int32_t> gLiveObjects{0};
std::atomic<std::int32_t> gServerLocks{0};

using registry::sameGuid;

// The table pointer comes first, so a pointer to the object is a pointer to its C face.
struct SendEmailObject {
    Hikyaku_clsSendEmail face;
    // Starts at 1 for whoever creates the object; that reference must be given back through
    // Release.
    std::atomic<std::uint32_t> references{1};
    clsSendEmail mail;  // the object's properties live here
};

struct ClassFactoryObject {
    HikyakuClassFactory face;
    std::atomic<std::uint32_t> references{1};
};

// The cast relies on face being the first member and on the pointer coming from
// newSendEmailObject. Another member placed ahead of face would break the table calls.
SendEmailObject* self(Hikyaku_clsSendEmail* face) {
    return reinterpret_cast<SendEmailObject*>(face);
}
ClassFactoryObject* self(HikyakuClassFactory* face) {
    return reinterpret_cast<ClassFactoryObject*>(face);
}

// Copies the text. The length counts UTF-16 units and no terminator is needed; the early return
// for zero keeps a null units pointer from being used.
std::u16string toText(const HikyakuText& text) {
    if (text.length == 0) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text.units), text.length);
}

// --- clsSendEmail ---------------------------------------------------------------------

int32_t objectQueryInterface(Hikyaku_clsSendEmail* face, const HikyakuGuid* iid, void** object) {
    if (!object) return HIKYAKU_E_POINTER;
    *object = nullptr;
    if (!iid) return HIKYAKU_E_POINTER;
    // One table serves both identifiers, so both yield the same pointer. A refused identifier
    // leaves the out pointer null and the count untouched.
    if (!sameGuid(*iid, HIKYAKU_IID_IUnknown) && !sameGuid(*iid, HIKYAKU_IID_clsSendEmailInterface))
        return HIKYAKU_E_NOINTERFACE;
    // This reference belongs to the caller, who must release it.
    face->lpVtbl->AddRef(face);
    *object = face;
    return HIKYAKU_S_OK;
}

uint32_t objectAddRef(Hikyaku_clsSendEmail* face) { return ++self(face)->references; }

uint32_t objectRelease(Hikyaku_clsSendEmail* face) {
    // The decrement and its result are one atomic step, so when several threads release at once
    // only one of them sees zero. Reading the member again afterwards would lose that guarantee.
    const std::uint32_t left = --self(face)->references;
    if (left == 0) {
        // The object is destroyed before the live count drops, so the count cannot reach zero
        // while its destructor is still running.
        delete self(face);
        --gLiveObjects;
    }
    // The local copy is returned because the object may be gone by now.
    return left;
}

// Reports zero type descriptions, which agrees with GetTypeInfo answering "not implemented".
int32_t objectGetTypeInfoCount(Hikyaku_clsSendEmail*, uint32_t* count) {
    if (!count) return HIKYAKU_E_POINTER;
    *count = 0;
    return HIKYAKU_S_OK;
}

int32_t objectGetTypeInfo(Hikyaku_clsSendEmail*, uint32_t, uint32_t, void** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return HIKYAKU_E_NOTIMPL;
}

// Calling by name is not offered, neither here nor in Invoke; callers go through the table's own
// entries.
int32_t objectGetIDsOfNames(Hikyaku_clsSendEmail*, const HikyakuGuid*, const uint16_t**, uint32_t,
                            uint32_t, int32_t*) {
    return HIKYAKU_E_NOTIMPL;
}

int32_t objectInvoke(Hikyaku_clsSendEmail*, int32_t, const HikyakuGuid*, uint32_t, uint16_t, void*,
                     void*, void*, uint32_t*) {
    return HIKYAKU_E_NOTIMPL;
}

int32_t objectSendEmail(Hikyaku_clsSendEmail* face, HikyakuText SmtpServer, HikyakuText SmtpPort,
                        HikyakuText SmtpFrom, HikyakuText SmtpFromName, HikyakuText SmtpTo,
                        HikyakuText SmtpSubject, HikyakuText SmtpMessage, HikyakuText SmtpFile,
                        HikyakuText PopupMessageFlag, HikyakuText AutoRun, HikyakuText AutoExit,
                        HikyakuText TimedOut, int32_t* outcome) {
    // Two results are kept apart: the return code says whether the call itself was valid, while
    // outcome says what became of the mail. An exception during sending therefore still returns
    // HIKYAKU_S_OK.
    if (!outcome) return HIKYAKU_E_POINTER;
    const HikyakuText* all[] = {&SmtpServer,       &SmtpPort,    &SmtpFrom,    &SmtpFromName,
                                &SmtpTo,           &SmtpSubject, &SmtpMessage, &SmtpFile,
                                &PopupMessageFlag, &AutoRun,     &AutoExit,    &TimedOut};
    for (const HikyakuText* text : all) {
        // All twelve texts are checked before any work starts. Null with length 0 is a valid empty
        // text; null with any other length is refused.
        if (!text->units && text->length != 0) return HIKYAKU_E_POINTER;
    }
    try {
        *outcome = self(face)->mail.SendEmail(
            toText(SmtpServer), toText(SmtpPort), toText(SmtpFrom), toText(SmtpFromName),
            toText(SmtpTo), toText(SmtpSubject), toText(SmtpMessage), toText(SmtpFile),
            toText(PopupMessageFlag), toText(AutoRun), toText(AutoExit), toText(TimedOut));
    } catch (...) {
        // Nothing leaves the component as an error; the mail was not sent.
        *outcome = HIKYAKU_OUTCOME_NOT_SENT;
    }
    return HIKYAKU_S_OK;
}

// The properties: put takes a counted text; get copies what fits and tells the length.
template <void (clsSendEmail::*put)(std::u16string)>
int32_t objectPut(Hikyaku_clsSendEmail* face, HikyakuText value) {
    // Shared by all the put entries, with the setter chosen at compile time. Null units are
    // accepted only for an empty text.
    if (!value.units && value.length != 0) return HIKYAKU_E_POINTER;
    try {
        std::u16string text = toText(value);
        (self(face)->mail.*put)(std::move(text));
        // The same template carries the password, so the local is handed to WipeText once the
        // setter has taken the value.
        WipeText(text);
    } catch (...) {
        return HIKYAKU_E_OUTOFMEMORY;
    }
    return HIKYAKU_S_OK;
}

template <std::u16string (clsSendEmail::*get)() const>
int32_t objectGet(Hikyaku_clsSendEmail* face, uint16_t* units, size_t capacity, size_t* length) {
    // Null units with capacity 0 are allowed, which lets a caller ask for the length first.
    if (!length || (!units && capacity != 0)) return HIKYAKU_E_POINTER;
    try {
        const std::u16string value = (self(face)->mail.*get)();
        // Copies what fits without a terminator, while length reports the full size. For a value
        // of 12 units and a capacity of 8, 8 are copied and length is 12, which tells the caller
        // to ask again with more room.
        const size_t copied = std::min(capacity, value.size());
        std::copy_n(value.data(), copied, reinterpret_cast<char16_t*>(units));
        *length = value.size();
    } catch (...) {
        return HIKYAKU_E_OUTOFMEMORY;
    }
    return HIKYAKU_S_OK;
}

// The entries are matched to the struct by position. The put entries share one signature, as do
// the get entries, so swapping two of them would still compile and reach the wrong property.
const Hikyaku_clsSendEmailVtbl kSendEmailTable = {
    objectQueryInterface,
    objectAddRef,
    objectRelease,
    objectGetTypeInfoCount,
    objectGetTypeInfo,
    objectGetIDsOfNames,
    objectInvoke,
    objectSendEmail,
    objectPut<&clsSendEmail::put_Security>,
    objectGet<&clsSendEmail::get_Security>,
    objectPut<&clsSendEmail::put_UserName>,
    objectGet<&clsSendEmail::get_UserName>,
    objectPut<&clsSendEmail::put_Password>,
    objectGet<&clsSendEmail::get_Password>,
    objectPut<&clsSendEmail::put_CAFile>,
    objectGet<&clsSendEmail::get_CAFile>,
    objectPut<&clsSendEmail::put_Charset>,
    objectGet<&clsSendEmail::get_Charset>,
    objectPut<&clsSendEmail::put_StatusLines>,
    objectGet<&clsSendEmail::get_StatusLines>,
};

// --- the class object ------------------------------------------------------------------

int32_t factoryQueryInterface(HikyakuClassFactory* face, const HikyakuGuid* iid, void** object) {
    if (!object) return HIKYAKU_E_POINTER;
    *object = nullptr;
    if (!iid) return HIKYAKU_E_POINTER;
    if (!sameGuid(*iid, HIKYAKU_IID_IUnknown) && !sameGuid(*iid, HIKYAKU_IID_IClassFactory))
        return HIKYAKU_E_NOINTERFACE;
    face->lpVtbl->AddRef(face);
    *object = face;
    return HIKYAKU_S_OK;
}

uint32_t factoryAddRef(HikyakuClassFactory* face) { return ++self(face)->references; }

uint32_t factoryRelease(HikyakuClassFactory* face) {
    // Same scheme as objectRelease: decide on the atomic result, delete, then lower the live
    // count.
    const std::uint32_t left = --self(face)->references;
    if (left == 0) {
        delete self(face);
        --gLiveObjects;
    }
    return left;
}

int32_t factoryCreateInstance(HikyakuClassFactory*, void* outer, const HikyakuGuid* iid,
                              void** object) {
    if (!object) return HIKYAKU_E_POINTER;
    *object = nullptr;
    if (!iid) return HIKYAKU_E_POINTER;
    // An object cannot be made part of an outer one, and this is refused before anything is
    // created.
    if (outer) return HIKYAKU_CLASS_E_NOAGGREGATION;
    Hikyaku_clsSendEmail* created = newSendEmailObject();
    if (!created) return HIKYAKU_E_OUTOFMEMORY;
    // On success the count goes from 1 to 2 and back to 1 with the Release below. If the interface
    // is refused it drops to 0, and the new object is freed.
    const int32_t result = created->lpVtbl->QueryInterface(created, iid, object);
    created->lpVtbl->Release(created);
    return result;
}

int32_t factoryLockServer(HikyakuClassFactory*, int32_t lock) {
    // Any nonzero value adds a lock. An unlock when none is held leaves the count at zero instead
    // of making it negative.
    if (lock) {
        ++gServerLocks;
    } else if (gServerLocks.load() > 0) {
        --gServerLocks;
    }
    return HIKYAKU_S_OK;
}

const HikyakuClassFactoryVtbl kClassFactoryTable = {
    factoryQueryInterface, factoryAddRef, factoryRelease, factoryCreateInstance, factoryLockServer,
};

}  // namespace

HikyakuClassFactory* newClassFactory() {
    // The nothrow form gives null when memory runs out, which callers turn into an error code. The
    // count of references takes its default of 1.
    auto* object = new (std::nothrow) ClassFactoryObject{{&kClassFactoryTable}};
    if (!object) return nullptr;
    ++gLiveObjects;
    return &object->face;
}

Hikyaku_clsSendEmail* newSendEmailObject() {
    auto* object = new (std::nothrow) SendEmailObject{{&kSendEmailTable}, {1}, {}};
    if (!object) return nullptr;
    // Counted only once the object exists, so a failed allocation does not keep the library marked
    // as in use.
    ++gLiveObjects;
    return &object->face;
}

std::int32_t liveObjects() { return gLiveObjects.load(); }
std::int32_t serverLocks() { return gServerLocks.load(); }

}  // namespace hikyaku::com
