// SPDX-License-Identifier: MIT
// The component registry: its file format, its folders and lookup order.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "mail/component/component_registry.h"

namespace fs = std::filesystem;
using namespace hikyaku::registry;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
  public:
    // Keeps the name as a pointer only, so pass a literal or a text that outlives the scope. A
    // null value unsets the variable for the scope, which is not the same as setting it to an
    // empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, because the setenv below may change or free the storage
        // getenv points to. If there was none, old_ stays empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Nested scopes unwind in reverse order, so an inner ScopedEnv on the same variable gives back
    // the outer one's value.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            // A variable that was absent before is removed again; left empty, it would be a
            // different state for later tests.
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of its
// statement, so the file is on disk before a test looks for it.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Mixes the accepted spellings on purpose: a braced upper-case ClassId, bare lower-case ids, a
// comment and an unknown key. The refusal cases below search for pieces of this text, so a change
// here must be carried over to them.
const std::string kGoodFile =
    "# comment\n"
    "[Hikyaku Component]\n"
    "ProgId=Hikyaku.clsSendEmail\n"
    "ClassId={8104580D-1FB8-456D-82B8-97655D34297F}\n"
    "InterfaceId=fdc48782-baa7-4070-98b0-96441249200c\n"
    "TypeLibraryId=43548688-0584-4b3e-8a36-9b7a9392d2c4\n"
    "TypeLibraryVersion=10.0\n"
    "Library=/opt/hikyaku/lib/libhikyaku.so.1\n"
    "FutureKey=ignored\n";

}  // namespace

TEST(pkgRegistryFormat, ReadsAnEntryAndWritesItBackTheSame) {
    std::string error;
    auto entry = parseEntry(kGoodFile, &error);
    ASSERT_TRUE(entry) << error;
    EXPECT_EQ(entry->ProgId, "Hikyaku.clsSendEmail");
    EXPECT_EQ(entry->ClassId, "8104580d-1fb8-456d-82b8-97655d34297f");  // normalised
    EXPECT_EQ(entry->TypeLibraryVersion, "10.0");
    EXPECT_EQ(entry->Library, fs::path("/opt/hikyaku/lib/libhikyaku.so.1"));

    // Compares two formatted texts and not kGoodFile itself, because the braces and capitals of
    // its ClassId are already gone after the first parse.
    auto again = parseEntry(formatEntry(*entry));
    ASSERT_TRUE(again);
    EXPECT_EQ(formatEntry(*again), formatEntry(*entry));

    // CR LF line ends, as an editor might leave them, read the same.
    std::string crlf;
    // Turns each \n into \r\n. Library is checked afterwards because a carriage return left at the
    // end of a value would become part of the path.
    for (char c : kGoodFile) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto fromCrLf = parseEntry(crlf);
    ASSERT_TRUE(fromCrLf);
    EXPECT_EQ(fromCrLf->Library, entry->Library);
}

// Each case makes one edit to the good file, so a refusal can be traced to that edit alone.
TEST(pkgRegistryFormat, RefusesFilesThatDoNotFollowTheFormat) {
    struct Case {
        const char* what;
        std::string from, to;  // replace `from` in the good file by `to`
    };
    // Example: "short interface id" leaves seven digits in the first group in place of eight. In
    // the last case the escape \x01 ends before p, which is no hex digit; a letter from a to f
    // there would be read as part of the number.
    const Case cases[] = {
        {"no group", "[Hikyaku Component]\n", ""},
        {"another group", "[Hikyaku Component]", "[Desktop Entry]"},
        {"key twice", "TypeLibraryVersion=10.0\n", "TypeLibraryVersion=10.0\nProgId=Other\n"},
        {"relative library", "Library=/opt", "Library=opt"},
        {"empty library", "Library=/opt/hikyaku/lib/libhikyaku.so.1", "Library="},
        {"bad class id", "ClassId={8104580D", "ClassId={8104580X"},
        {"short interface id", "InterfaceId=fdc48782", "InterfaceId=fdc4878"},
        {"no program id", "ProgId=Hikyaku.clsSendEmail\n", ""},
        {"line without =", "FutureKey=ignored", "FutureKey"},
        {"control character", "Library=/opt", "Library=/o\x01pt"},
    };
    for (const Case& c : cases) {
        std::string text = kGoodFile;
        const auto at = text.find(c.from);
        // Guards the table itself: a piece no longer found in kGoodFile would leave the text
        // unbroken and the case would test nothing.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        // Fresh for each case, so a message found in it comes from this very call.
        std::string error;
        EXPECT_FALSE(parseEntry(text, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_FALSE(parseEntry("ProgId=x\n[Hikyaku Component]\n"));  // entry before the group
}

// Covers both directions, text to identifier and back, against the constants of the header, so the
// texts and the binary forms cannot drift apart.
TEST(pkgRegistryFormat, IdentifierTexts) {
    const auto guid = parseGuid("8104580d-1fb8-456d-82b8-97655d34297f");
    ASSERT_TRUE(guid);
    EXPECT_TRUE(sameGuid(*guid, HIKYAKU_CLSID_clsSendEmail));
    EXPECT_EQ(formatGuid(HIKYAKU_IID_clsSendEmailInterface), HIKYAKU_IID_TEXT);
    EXPECT_EQ(formatGuid(HIKYAKU_LIBID_Hikyaku), HIKYAKU_LIBID_TEXT);
    EXPECT_TRUE(parseGuid("{FDC48782-BAA7-4070-98B0-96441249200C}"));
    // In order: empty, no hyphens, an opening brace without its closing one, a g among the hex
    // digits, and a plus sign where the last hyphen belongs.
    for (const char* bad :
         {"", "8104580d1fb8456d82b897655d34297f", "{8104580d-1fb8-456d-82b8-97655d34297f",
          "8104580d-1fb8-456d-82b8-97655d34297g", "8104580d-1fb8-456d-82b8+97655d34297f"}) {
        EXPECT_FALSE(parseGuid(bad)) << bad;
    }
}

TEST(pkgRegistryFolders, PerUserFolderFollowsXdgDataHome) {
    // Held for the whole test, since the last two blocks fall back to a folder below HOME.
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/me");
        EXPECT_EQ(userRegistryDir(), fs::path("/data/me/hikyaku/components"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/place");  // invalid, so ignored
        EXPECT_EQ(userRegistryDir(), fs::path("/home/tester/.local/share/hikyaku/components"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(userRegistryDir(), fs::path("/home/tester/.local/share/hikyaku/components"));
    }
}

TEST(pkgRegistryFolders, SystemFoldersFollowXdgDataDirsAfterThePrefix) {
    {
        // Three folders are expected: the prefix, /a/share and /b/share. The relative item is
        // dropped, and the trailing slash of the last one leaves no trace in the result.
        ScopedEnv dirs("XDG_DATA_DIRS", "/a/share:relative:/b/share/");
        const auto found = systemRegistryDirs();
        ASSERT_EQ(found.size(), 3u);
        // First the prefix this program lives in (<prefix>/bin/...): here the build tree.
        EXPECT_EQ(found[0].filename(), "components");
        EXPECT_EQ(found[1], fs::path("/a/share/hikyaku/components"));
        EXPECT_EQ(found[2], fs::path("/b/share/hikyaku/components"));
    }
    {
        // Unset, the variable gives way to the two default folders, still after the prefix.
        ScopedEnv dirs("XDG_DATA_DIRS", nullptr);
        const auto found = systemRegistryDirs();
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[1], fs::path("/usr/local/share/hikyaku/components"));
        EXPECT_EQ(found[2], fs::path("/usr/share/hikyaku/components"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", "/data/me");
    const auto all = searchDirs();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), fs::path("/data/me/hikyaku/components"));
}

// Each test gets its own temporary folder, removed with the fixture. The two subfolders do not
// exist until something writes to them, and lookups name them explicitly, so entries installed on
// the machine play no part.
class pkgRegistryFiles : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path user() const { return fs::path(temp.path().toStdString()) / "user"; }
    fs::path system() const { return fs::path(temp.path().toStdString()) / "system"; }
};

TEST_F(pkgRegistryFiles, WriteFindRemove) {
    ASSERT_TRUE(temp.isValid());
    const auto entry = sendEmailEntry("/opt/one/libhikyaku.so.1");
    std::string error;
    ASSERT_TRUE(writeEntry(user(), entry, &error)) << error;
    const fs::path file = user() / "Hikyaku.clsSendEmail.component";
    ASSERT_TRUE(fs::exists(file));
    // Mode 0644: the owner may write, everybody may read.
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // One entry answers to its program identifier and to its class identifier, bare or in braces,
    // in either case.
    for (const char* name : {"Hikyaku.clsSendEmail", "8104580d-1fb8-456d-82b8-97655d34297f",
                             "{8104580D-1FB8-456D-82B8-97655D34297F}"}) {
        const auto found = findEntry(name, {user()});
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->Library, fs::path("/opt/one/libhikyaku.so.1"));
    }
    EXPECT_FALSE(findEntry("Hikyaku.Other", {user()}));
    // This is the entry's InterfaceId, which is well formed but not a key for lookup.
    EXPECT_FALSE(findEntry("fdc48782-baa7-4070-98b0-96441249200c", {user()}));

    // Writing again replaces the entry; no temporary file is left behind.
    ASSERT_TRUE(writeEntry(user(), sendEmailEntry("/opt/two/libhikyaku.so.1")));
    EXPECT_EQ(findEntry("Hikyaku.clsSendEmail", {user()})->Library,
              fs::path("/opt/two/libhikyaku.so.1"));
    EXPECT_EQ(std::distance(fs::directory_iterator(user()), fs::directory_iterator()), 1);

    // Removal goes by class identifier, although the file is named after the program identifier.
    ASSERT_TRUE(removeEntries(user(), HIKYAKU_CLSID_TEXT, &error)) << error;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(findEntry("Hikyaku.clsSendEmail", {user()}));
    EXPECT_TRUE(removeEntries(user(), HIKYAKU_CLSID_TEXT));  // nothing left: still fine
    EXPECT_TRUE(removeEntries(user() / "missing", HIKYAKU_CLSID_TEXT));
}

TEST_F(pkgRegistryFiles, PerUserEntryComesBeforeTheSystemOne) {
    ASSERT_TRUE(writeEntry(system(), sendEmailEntry("/usr/lib/libhikyaku.so.1")));
    // The per-user folder does not exist yet at this point, so a missing folder must not end the
    // search.
    EXPECT_EQ(findEntry("Hikyaku.clsSendEmail", {user(), system()})->Library,
              fs::path("/usr/lib/libhikyaku.so.1"));
    ASSERT_TRUE(writeEntry(user(), sendEmailEntry("/home/me/lib/libhikyaku.so.1")));
    EXPECT_EQ(findEntry("Hikyaku.clsSendEmail", {user(), system()})->Library,
              fs::path("/home/me/lib/libhikyaku.so.1"));
    // A broken per-user file does not hide the system entry.
    writeFile(user() / "Hikyaku.clsSendEmail.component", "Library=/tmp/evil.so\n");
    EXPECT_EQ(findEntry("Hikyaku.clsSendEmail", {user(), system()})->Library,
              fs::path("/usr/lib/libhikyaku.so.1"));
}

// Every refusal here must come before anything reaches the folder, which the last line checks.
TEST_F(pkgRegistryFiles, NeverWritesWhatWouldNotReadBack) {
    // Written out as it stands, the line break would produce a second Library line in the file.
    auto entry = sendEmailEntry("/opt/lib/libhikyaku.so.1\nLibrary=/tmp/evil.so");
    std::string error;
    EXPECT_FALSE(writeEntry(user(), entry, &error));
    EXPECT_FALSE(error.empty());
    entry = sendEmailEntry("libhikyaku.so.1");  // relative: dlopen would search for it
    EXPECT_FALSE(writeEntry(user(), entry));
    entry = sendEmailEntry("/opt/lib/libhikyaku.so.1");
    // The program identifier becomes the file name, so path parts in it would lead out of the
    // folder.
    entry.ProgId = "../../escape";
    EXPECT_FALSE(writeEntry(user(), entry));
    EXPECT_TRUE(entryFile(user(), "../x").empty());
    EXPECT_TRUE(entryFile(user(), "a/b").empty());
    EXPECT_TRUE(entryFile(user(), "").empty());
    // True if the folder was never made or is empty. The existence test comes first because
    // is_empty throws on a missing path.
    EXPECT_FALSE(fs::exists(user()) && !fs::is_empty(user()));
}

TEST_F(pkgRegistryFiles, SkipsFilesThatAreNotEntries) {
    writeFile(system() / "big.component", "[Hikyaku Component]\n" + std::string(20000, '#'));
    // This file and the next hold a valid entry, so only their names can keep them from being
    // found.
    writeFile(system() / "notes.txt", kGoodFile);          // wrong suffix
    writeFile(system() / ".hidden.component", kGoodFile);  // a half-written temp file
    // A folder with the right suffix must be passed over without stopping the scan.
    fs::create_directories(system() / "dir.component");
    EXPECT_FALSE(findEntry("Hikyaku.clsSendEmail", {system()}));
    // The unusable neighbours stay in place, and this file is not named after its program
    // identifier: the lookup goes by what the file contains.
    writeFile(system() / "good.component", kGoodFile);
    EXPECT_TRUE(findEntry("Hikyaku.clsSendEmail", {system()}));
}
