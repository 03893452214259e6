// SPDX-License-Identifier: MIT
// The library exports, the class objects and the component client, on a library that has
// the real C face over a recording stand-in for the job (library_fake_send_email.cpp).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "mail/component/component_client.h"
#include "mail/component/component_registry.h"
#include "mail/component/hikyaku.h"

namespace fs = std::filesystem;
using hikyaku::client::SendEmailComponent;

namespace {

// The fake library's exports, looked up once.
struct FakeLibrary {
    // Must stay the first member: the initializers below run in declaration order and look their
    // names up through this handle. RTLD_LOCAL keeps the library's symbols from resolving
    // references in libraries loaded later.
    void* handle = dlopen(FAKE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // The caller supplies the function type, and nothing checks it against the export. A name that
    // is not found gives a null pointer, which must not be called.
    template <typename F>
    F get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    int32_t (*registerServer)() = get<int32_t (*)()>("DllRegisterServer");
    int32_t (*unregisterServer)() = get<int32_t (*)()>("DllUnregisterServer");
    int32_t (*getClassObject)(const HikyakuGuid*, const HikyakuGuid*, void**) =
        get<int32_t (*)(const HikyakuGuid*, const HikyakuGuid*, void**)>("DllGetClassObject");
    int32_t (*canUnloadNow)() = get<int32_t (*)()>("DllCanUnloadNow");
    int (*calls)() = get<int (*)()>("HikyakuFakeCalls");
    const uint16_t* (*textAt)(int,
                              size_t*) = get<const uint16_t* (*)(int, size_t*)>("HikyakuFakeText");

    const uint16_t* (*optionAt)(int, size_t*) =
        get<const uint16_t* (*)(int, size_t*)>("HikyakuFakeOption");
    int32_t (*sendEx)(const char*, const char*, const char*, const char*, const char*, const char*,
                      const char*, const char*, const char*, const char*, const char*, const char*,
                      const HikyakuSendOptions*) = get<decltype(sendEx)>("HikyakuSendEmailEx");

    // Builds the string from the reported length rather than up to a terminator, so a NUL inside
    // the text would survive. The index follows the order security, user name, password, CA file,
    // charset.
    std::u16string option(int index) const {
        size_t length = 0;
        const uint16_t* units = optionAt(index, &length);
        return std::u16string(reinterpret_cast<const char16_t*>(units), length);
    }

    // Gives argument `index` of the latest SendEmail, counted from 0 in parameter order: 0 is the
    // server and 11 is TimedOut.
    std::u16string received(int index) const {
        size_t length = 0;
        const uint16_t* units = textAt(index, &length);
        return std::u16string(reinterpret_cast<const char16_t*>(units), length);
    }
};

// Loaded on first use and kept for the whole process, so call counts, live objects and locks carry
// over from test to test. Tests therefore compare counts with an earlier reading and give back
// what they take.
const FakeLibrary& fake() {
    static const FakeLibrary library;
    return library;
}

// Borrows the string's storage, so the string must outlive every use of the result. Pass a named
// string or one that lives to the end of the call expression.
HikyakuText textOf(const std::u16string& s) {
    return {reinterpret_cast<const uint16_t*>(s.data()), s.size()};
}

// A file that cannot be opened reads as an empty string, so callers check existence or parse the
// result.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own empty data directory through XDG_DATA_HOME, so registering and
// unregistering work on temporary files instead of the user's own entries.
class pkgComponent : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no test calls through pointers looked up on
        // a failed load.
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(fake().handle) << dlerror();
        // Copied before setenv, which may invalidate the pointer getenv returned. An empty
        // variable counts as unset, and TearDown then removes it.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldXdg = old;
        setenv("XDG_DATA_HOME", temp.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        if (oldXdg.empty()) {
            unsetenv("XDG_DATA_HOME");
        } else {
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        }
    }
    // The place where registration is expected to write below XDG_DATA_HOME. Tests also pass it as
    // the sole search directory, to keep other entries out of the lookup.
    fs::path userDir() const {
        return fs::path(temp.path().toStdString()) / "hikyaku" / "components";
    }
    // Deletes the directory when the fixture is destroyed, which happens after TearDown has put
    // the environment back.
    QTemporaryDir temp;
    std::string oldXdg;
};

}  // namespace

// Follows one entry through its life: the library writes it, the client finds it and loads the
// library it names, a mail goes through, and unregistering makes the same lookup fail.
TEST_F(pkgComponent, RegisterFindCreateCallUnregister) {
    ASSERT_EQ(fake().registerServer(), HIKYAKU_S_OK);
    const fs::path file = userDir() / "Hikyaku.clsSendEmail.component";
    ASSERT_TRUE(fs::exists(file));
    const auto entry = hikyaku::registry::parseEntry(readFile(file));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->ProgId, "Hikyaku.clsSendEmail");
    EXPECT_EQ(entry->ClassId, HIKYAKU_CLSID_TEXT);
    EXPECT_EQ(entry->InterfaceId, HIKYAKU_IID_TEXT);
    EXPECT_EQ(entry->TypeLibraryId, HIKYAKU_LIBID_TEXT);
    EXPECT_EQ(entry->TypeLibraryVersion, "10.0");
    // Both sides are made canonical, so symbolic links or a different spelling of the path do not
    // matter, only that they lead to the same file.
    EXPECT_EQ(fs::canonical(entry->Library), fs::canonical(FAKE_LIBRARY));
    EXPECT_TRUE(entry->Library.is_absolute());

    std::string error;
    auto mail =
        SendEmailComponent::create("Hikyaku.clsSendEmail", &error, hikyaku::registry::searchDirs());
    ASSERT_TRUE(mail) << error;
    EXPECT_EQ(mail->canUnloadNow(), HIKYAKU_S_FALSE);  // our object is alive

    // Twelve distinct texts, Japanese and a NUL inside one, arrive in order and unchanged.
    const std::u16string texts[12] = {u"smtp.example.jp",
                                      u"587",
                                      u"taro@example.jp",
                                      u"山田 太郎",
                                      u"a@example.jp; b@example.jp",
                                      u"件名ｶﾞ",
                                      std::u16string(u"本文\r\n2行目\0x", 10),
                                      u"/tmp/a.txt,/tmp/b.bin",
                                      u"1.0",
                                      u"01",
                                      u"",
                                      u"7"};
    // The counter belongs to the process and may already be above zero from earlier tests, so only
    // the increase is checked.
    const int before = fake().calls();
    EXPECT_EQ(mail->SendEmail(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                              texts[7], texts[8], texts[9], texts[10], texts[11]),
              7);
    // The client loads the same file that fake() holds open, and the loader keeps one instance of
    // it. That is why the client's call shows up in this counter.
    EXPECT_EQ(fake().calls(), before + 1);
    // Compared by length, not up to a NUL: texts[6] has ten units, with a NUL at position 7 and
    // the literal's own terminator at position 9. Stopping at the first NUL would lose three
    // units.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(fake().received(i), texts[i]) << "argument " << i;

    // Dropping the client's object must release the last reference; the answer is read through
    // fake()'s own handle, which keeps the library loaded.
    mail.reset();
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_OK);

    // By class identifier as well.
    EXPECT_TRUE(
        SendEmailComponent::create("{8104580D-1FB8-456D-82B8-97655D34297F}", &error, {userDir()}));

    ASSERT_EQ(fake().unregisterServer(), HIKYAKU_S_OK);
    EXPECT_FALSE(fs::exists(file));
    // Only the temporary directory is searched, so an entry installed elsewhere on the machine
    // cannot satisfy the lookup.
    EXPECT_FALSE(SendEmailComponent::create("Hikyaku.clsSendEmail", &error, {userDir()}));
    EXPECT_NE(error.find("not registered"), std::string::npos);
    EXPECT_EQ(fake().unregisterServer(), HIKYAKU_S_OK);  // twice is fine
}

// Goes through the reasons to refuse in turn: a path that is not absolute, a file that does not
// exist, a library without the needed export, and an entry for a different class.
TEST_F(pkgComponent, ClientRefusesWhatItCannotLoadSafely) {
    std::string error;
    // A bare name would leave the choice of file to the loader's search path, so it has to be
    // refused before loading.
    EXPECT_FALSE(SendEmailComponent::fromLibrary("libhikyaku.so.1", &error));
    EXPECT_NE(error.find("not absolute"), std::string::npos);
    EXPECT_FALSE(SendEmailComponent::fromLibrary(userDir() / "missing.so", &error));
    EXPECT_FALSE(error.empty());
    // A library without the export (the C library itself will do).
    const char* libc = "/lib/x86_64-linux-gnu/libc.so.6";
    // This path exists only on some Linux layouts; elsewhere the check is skipped rather than
    // failed.
    if (fs::exists(libc)) {
        EXPECT_FALSE(SendEmailComponent::fromLibrary(libc, &error));
        EXPECT_NE(error.find("DllGetClassObject"), std::string::npos);
    }
    // An entry that names another class.
    auto other = hikyaku::registry::sendEmailEntry(FAKE_LIBRARY);
    // The library path stays valid and the ProgId matches the later request, so the foreign class
    // identifier is what remains to be refused.
    other.ProgId = "Other.Thing";
    other.ClassId = "00000000-0000-0000-0000-000000000001";
    ASSERT_TRUE(hikyaku::registry::writeEntry(userDir(), other));
    EXPECT_FALSE(SendEmailComponent::create("Other.Thing", &error, {userDir()}));
}

TEST_F(pkgComponent, GetClassObjectAnswersOnlyForItsClassAndInterfaces) {
    // Starts as a non-null marker, so the null check after the first refusal shows that the call
    // cleared the result.
    void* object = reinterpret_cast<void*>(1);
    const HikyakuGuid stranger = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(fake().getClassObject(&stranger, &HIKYAKU_IID_IClassFactory, &object),
              HIKYAKU_CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, &stranger, &object),
              HIKYAKU_E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // A null interface identifier and a null result pointer are both reported as E_POINTER, even
    // though the class itself is known.
    EXPECT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, nullptr, &object),
              HIKYAKU_E_POINTER);
    EXPECT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_IUnknown, nullptr),
              HIKYAKU_E_POINTER);
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_OK);  // refused calls leave nothing alive
}

// Separates the two things that keep the library in use, live objects and the server lock, by
// dropping them one at a time and asking canUnloadNow after each step.
TEST_F(pkgComponent, ClassObjectMakesObjectsAndLocksTheServer) {
    void* raw = nullptr;
    ASSERT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_IClassFactory, &raw),
              HIKYAKU_S_OK);
    auto* factory = static_cast<HikyakuClassFactory*>(raw);
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_FALSE);

    void* made = reinterpret_cast<void*>(1);
    // Any non-null outer object asks for aggregation, which is refused even with a supported
    // interface; `made` must go from the marker 1 to null.
    int outer = 0;
    EXPECT_EQ(
        factory->lpVtbl->CreateInstance(factory, &outer, &HIKYAKU_IID_clsSendEmailInterface, &made),
        HIKYAKU_CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    // The class object makes mail objects only, so its own interface cannot be requested from a
    // new object.
    EXPECT_EQ(factory->lpVtbl->CreateInstance(factory, nullptr, &HIKYAKU_IID_IClassFactory, &made),
              HIKYAKU_E_NOINTERFACE);
    ASSERT_EQ(factory->lpVtbl->CreateInstance(factory, nullptr, &HIKYAKU_IID_clsSendEmailInterface,
                                              &made),
              HIKYAKU_S_OK);
    auto* mail = static_cast<Hikyaku_clsSendEmail*>(made);

    // The lock keeps the library in use after every object is gone.
    EXPECT_EQ(factory->lpVtbl->LockServer(factory, 1), HIKYAKU_S_OK);
    // Reaching 0 shows that neither the created object nor the lock holds a reference to the class
    // object. The mail stays usable afterwards.
    EXPECT_EQ(factory->lpVtbl->Release(factory), 0u);
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_FALSE);

    // The table: lifetime, dispatch slots without late binding, SendEmail.
    void* same = nullptr;
    // Asking for IUnknown gives the same pointer and adds a reference: the count goes from 1 to 2,
    // so the Release below returns 1.
    ASSERT_EQ(mail->lpVtbl->QueryInterface(mail, &HIKYAKU_IID_IUnknown, &same), HIKYAKU_S_OK);
    EXPECT_EQ(same, mail);
    EXPECT_EQ(mail->lpVtbl->Release(mail), 1u);
    // `same` still holds the mail pointer from before, so null afterwards proves that a refused
    // query clears its result.
    EXPECT_EQ(mail->lpVtbl->QueryInterface(mail, &HIKYAKU_IID_IClassFactory, &same),
              HIKYAKU_E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
    // The 99 shows that the count is really written as 0: the object offers no type information,
    // in line with the name lookup and Invoke answering E_NOTIMPL.
    uint32_t count = 99;
    EXPECT_EQ(mail->lpVtbl->GetTypeInfoCount(mail, &count), HIKYAKU_S_OK);
    EXPECT_EQ(count, 0u);
    int32_t id = 0;
    EXPECT_EQ(mail->lpVtbl->GetIDsOfNames(mail, &HIKYAKU_IID_IUnknown, nullptr, 0, 0, &id),
              HIKYAKU_E_NOTIMPL);
    EXPECT_EQ(mail->lpVtbl->Invoke(mail, 1, &HIKYAKU_IID_IUnknown, 0, 1, nullptr, nullptr, nullptr,
                                   nullptr),
              HIKYAKU_E_NOTIMPL);

    // Named variables rather than temporaries, because the HikyakuText values made from them only
    // point at their storage.
    const std::u16string empty, port = u"25", timeout = u"3";
    const HikyakuText e = textOf(empty);
    int32_t outcome = -1;
    EXPECT_EQ(mail->lpVtbl->SendEmail(mail, e, textOf(port), e, e, e, e, e, e, e, e, e,
                                      textOf(timeout), &outcome),
              HIKYAKU_S_OK);
    EXPECT_EQ(outcome, 3);
    const int before = fake().calls();
    EXPECT_EQ(mail->lpVtbl->SendEmail(mail, e, e, e, e, e, e, e, e, e, e, e, e, nullptr),
              HIKYAKU_E_POINTER);
    // Null with a length of 3 promises units that are not there, unlike null with length 0, which
    // is a valid empty text.
    const HikyakuText broken = {nullptr, 3};
    EXPECT_EQ(mail->lpVtbl->SendEmail(mail, e, e, e, e, broken, e, e, e, e, e, e, e, &outcome),
              HIKYAKU_E_POINTER);
    EXPECT_EQ(fake().calls(), before);  // refused calls never reach the job

    EXPECT_EQ(mail->lpVtbl->Release(mail), 0u);
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_FALSE);  // still locked
    // The lock belongs to the library, not to the class object that set it, so a newly obtained
    // one can undo it. Asking for IUnknown yields the class object, which makes the cast below
    // valid.
    void* again = nullptr;
    ASSERT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_IUnknown, &again),
              HIKYAKU_S_OK);
    factory = static_cast<HikyakuClassFactory*>(again);
    EXPECT_EQ(factory->lpVtbl->LockServer(factory, 0), HIKYAKU_S_OK);
    EXPECT_EQ(factory->lpVtbl->Release(factory), 0u);
    // Lock and references are balanced again, which later tests in the same process rely on when
    // they expect S_OK.
    EXPECT_EQ(fake().canUnloadNow(), HIKYAKU_S_OK);
}

// The properties ride on the object: set through the table (or the client), they reach the
// next SendEmail of that object and stay for the one after; the password is never read back.
TEST_F(pkgComponent, PropertiesReachSendEmailAndThePasswordIsNeverReadBack) {
    // Asking for the mail interface directly gives a ready object, with no class object to create
    // it and release afterwards.
    void* made = nullptr;
    ASSERT_EQ(fake().getClassObject(&HIKYAKU_CLSID_clsSendEmail, &HIKYAKU_IID_clsSendEmailInterface,
                                    &made),
              HIKYAKU_S_OK);
    auto* mail = static_cast<Hikyaku_clsSendEmail*>(made);
    const std::u16string security = u"starttls", user = u"taro", secret = u"ひみつ",
                         ca = u"/ca.pem", charset = u"utf-8";
    EXPECT_EQ(mail->lpVtbl->put_Security(mail, textOf(security)), HIKYAKU_S_OK);
    EXPECT_EQ(mail->lpVtbl->put_UserName(mail, textOf(user)), HIKYAKU_S_OK);
    EXPECT_EQ(mail->lpVtbl->put_Password(mail, textOf(secret)), HIKYAKU_S_OK);
    EXPECT_EQ(mail->lpVtbl->put_CAFile(mail, textOf(ca)), HIKYAKU_S_OK);
    EXPECT_EQ(mail->lpVtbl->put_Charset(mail, textOf(charset)), HIKYAKU_S_OK);
    // A refused value must not disturb the stored one: the user name is still "taro" when the
    // calls below reach the job.
    EXPECT_EQ(mail->lpVtbl->put_UserName(mail, HikyakuText{nullptr, 3}), HIKYAKU_E_POINTER);

    uint16_t buffer[4] = {};
    // Preset to 99 so that a getter which leaves the length untouched would fail the comparison.
    size_t length = 99;
    EXPECT_EQ(mail->lpVtbl->get_Security(mail, buffer, 4, &length), HIKYAKU_S_OK);
    EXPECT_EQ(length, security.size());  // the full length; only what fits is copied
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer), 4), u"star");
    // A null buffer with capacity 0 is a pure length query. With capacity 4 the same null is
    // refused further down, since there would be nowhere to copy to.
    EXPECT_EQ(mail->lpVtbl->get_UserName(mail, nullptr, 0, &length), HIKYAKU_S_OK);
    EXPECT_EQ(length, user.size());
    // Succeeds with length 0 although a password is set; that it was stored shows only in option 2
    // after SendEmail.
    EXPECT_EQ(mail->lpVtbl->get_Password(mail, buffer, 4, &length), HIKYAKU_S_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(mail->lpVtbl->get_CAFile(mail, buffer, 4, nullptr), HIKYAKU_E_POINTER);
    EXPECT_EQ(mail->lpVtbl->get_CAFile(mail, nullptr, 4, &length), HIKYAKU_E_POINTER);
    EXPECT_EQ(mail->lpVtbl->get_Charset(mail, buffer, 4, &length), HIKYAKU_S_OK);
    EXPECT_EQ(length, charset.size());

    const std::u16string empty, timedOut = u"0";
    int32_t outcome = -1;
    // The second round sets nothing again, so it passes only if sending leaves the properties on
    // the object.
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(mail->lpVtbl->SendEmail(mail, textOf(empty), textOf(empty), textOf(empty),
                                          textOf(empty), textOf(empty), textOf(empty),
                                          textOf(empty), textOf(empty), textOf(empty),
                                          textOf(empty), textOf(empty), textOf(timedOut), &outcome),
                  HIKYAKU_S_OK);
        EXPECT_EQ(fake().option(0), security);
        EXPECT_EQ(fake().option(1), user);
        EXPECT_EQ(fake().option(2), secret);
        EXPECT_EQ(fake().option(3), ca);
        EXPECT_EQ(fake().option(4), charset);
    }
    mail->lpVtbl->Release(mail);
}

// The options struct: its size tells which fields the caller has; NULL fields and a NULL
// struct are empty texts.
TEST_F(pkgComponent, SendEmailExReadsOnlyTheFieldsItsSizeCovers) {
    // Checked first because a missing export leaves a null pointer, and calling it would crash the
    // whole test program.
    ASSERT_TRUE(fake().sendEx);
    struct Case {
        uint32_t size;
        std::u16string security, user, password, ca, charset;
    };
    // The offset of a field, used as the size, covers everything before it. With the offset of
    // Password, the security and user name fields count, while the password, CA file and charset
    // must arrive empty.
    const Case cases[] = {
        {sizeof(HikyakuSendOptions), u"tls", u"hanako", u"pw", u"/etc/ca.pem", u"utf-8"},
        // A caller built before the Charset field.
        {offsetof(HikyakuSendOptions, Charset), u"tls", u"hanako", u"pw", u"/etc/ca.pem", u""},
        {offsetof(HikyakuSendOptions, Password), u"tls", u"hanako", u"", u"", u""},
        {sizeof(uint32_t), u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        // Every field is filled whatever the size says, so an empty text at the job can only mean
        // that the field was left unread.
        const HikyakuSendOptions options{c.size, "tls", "hanako", "pw", "/etc/ca.pem", "utf-8",
                                         "1"};
        EXPECT_EQ(fake().sendEx("s", "25", "f", nullptr, "t", "j", "m", nullptr, "0", "1", "1", "7",
                                &options),
                  7);
        EXPECT_EQ(fake().option(0), c.security) << c.size;
        EXPECT_EQ(fake().option(1), c.user) << c.size;
        EXPECT_EQ(fake().option(2), c.password) << c.size;
        EXPECT_EQ(fake().option(3), c.ca) << c.size;
        EXPECT_EQ(fake().option(4), c.charset) << c.size;
    }
    EXPECT_EQ(
        fake().sendEx("s", "25", "f", nullptr, "t", "j", "m", nullptr, "0", "1", "1", "3", nullptr),
        3);
    EXPECT_EQ(fake().option(0), u"");
}

// The client forwards each property through the table.
TEST_F(pkgComponent, ClientForwardsTheProperties) {
    // Loads straight from the path, so this test needs no registered entry.
    auto mail = SendEmailComponent::fromLibrary(FAKE_LIBRARY);
    ASSERT_TRUE(mail);
    mail->put_Security(u"tls");
    mail->put_UserName(u"jiro");
    mail->put_Password(u"secret");
    mail->put_CAFile(u"/ca");
    mail->put_Charset(u"utf-8");
    EXPECT_EQ(mail->SendEmail(u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"0"), 0);
    EXPECT_EQ(fake().option(0), u"tls");
    EXPECT_EQ(fake().option(1), u"jiro");
    EXPECT_EQ(fake().option(2), u"secret");
    EXPECT_EQ(fake().option(3), u"/ca");
    EXPECT_EQ(fake().option(4), u"utf-8");
}
