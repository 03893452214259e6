// SPDX-License-Identifier: MIT
// The hikyaku program's command line: what reaches SendEmail, what is refused.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/hikyaku_options.h"

using namespace hikyaku::cli;
namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::u16string>;

// Runs argument lists through parseArguments and checks either the request it fills in or the
// option its error names. The later tests take up what happens after parsing: reading the body and
// password files, mending line ends and making attachment paths absolute. Parsing only notes the
// names of the body and password files, so those readers are tested on their own, with real files
// in a TemporaryFolder. Many command lines are kRequired plus a few options, which isolates the
// effect of the added ones.
Arguments args(std::initializer_list<const char*> items) {
    Arguments list;
    for (const char* item : items) list.push_back(fromUtf8(item));
    return list;
}

// The left side is taken by value, so kRequired stays as it is for the next test. Its items come
// first, which lets an added option such as a second --to override the one in kRequired.
Arguments operator+(Arguments a, const Arguments& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string shown(const std::u16string& text) { return toUtf8(text); }

std::string shown(const Arguments& arguments) {
    std::string line;
    for (const std::u16string& a : arguments) line += (line.empty() ? "" : " ") + toUtf8(a);
    return line;
}

bool contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// A folder of its own for one test, removed when it goes.
struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        // The counter keeps folders of one process apart even when the clock gives the same stamp
        // twice; the stamp helps keep apart test programs that run at the same time.
        static std::atomic<int> count{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = fs::temp_directory_path() /
               ("hikyaku-cli-" + std::to_string(stamp) + "-" + std::to_string(count++));
        fs::create_directories(path);
    }
    ~TemporaryFolder() {
        // The overload with an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // The path of `name` (UTF-8) in the folder, as the program's text.
    std::u16string file(const char* name) const {
        // The name goes through UTF-16 because Windows would read a narrow string in its ANSI code
        // page and garble a name such as 本文.txt.
        return (path / fs::path(fromUtf8(name))).u16string();
    }
    std::u16string text() const { return path.u16string(); }
};

void writeFile(const std::u16string& path, std::string_view bytes) {
    // Binary mode, or Windows would turn each LF into CR LF and the tests of mixed line ends would
    // read other bytes than they wrote.
    std::ofstream out(fs::path(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const Arguments kRequired =
    args({"--server", "mail.example.jp", "--from", "a@example.jp", "--to", "b@example.jp"});

}  // namespace

TEST(pkgCliOptions, DefaultsOfAMinimalCommandLine) {
    const ParseResult parsed = parseArguments(kRequired);
    // Stops here when parsing failed, since the next line dereferences the optional; the error
    // text is printed as the reason.
    ASSERT_TRUE(parsed.options) << shown(parsed.error);
    const hikyaku::SendRequest& r = parsed.options->request;
    EXPECT_EQ(r.SmtpServer, u"mail.example.jp");
    EXPECT_EQ(r.SmtpPort, u"25");
    EXPECT_EQ(r.SmtpFrom, u"a@example.jp");
    EXPECT_EQ(r.SmtpFromName, u"");
    EXPECT_EQ(r.SmtpTo, u"b@example.jp");
    EXPECT_EQ(r.SmtpSubject, u"");
    EXPECT_EQ(r.SmtpMessage, u"");
    EXPECT_EQ(r.SmtpFile, u"");
    EXPECT_EQ(r.PopupMessageFlag, u"0");
    EXPECT_EQ(r.AutoRun, u"1");
    EXPECT_EQ(r.AutoExit, u"1");
    EXPECT_EQ(r.TimedOut, u"30");
    EXPECT_EQ(parsed.options->window, WindowChoice::Automatic);
    EXPECT_EQ(parsed.options->action, Action::Send);
}

TEST(pkgCliOptions, EveryOptionReachesItsText) {
    const ParseResult parsed = parseArguments(
        kRequired + args({"--port", "0587", "--from-name", "山田 太郎", "--to", "c@x.jp;d@x.jp",
                          "--subject=月次報告", "--body", "一行目\n二行目\r\n三行目", "--attach",
                          "/a.txt,b.bin", "--timeout", "5", "--popup", "1.0", "--no-gui"}));
    ASSERT_TRUE(parsed.options) << shown(parsed.error);
    const hikyaku::SendRequest& r = parsed.options->request;
    // The port is passed on as a plain number: "0587" loses its leading zero.
    EXPECT_EQ(r.SmtpPort, u"587");
    EXPECT_EQ(r.SmtpFromName, u"山田 太郎");
    EXPECT_EQ(r.SmtpTo, u"c@x.jp;d@x.jp");  // the last --to counts
    EXPECT_EQ(r.SmtpSubject, u"月次報告");
    // The bare LF gains a CR, while the CR LF already there is not doubled.
    EXPECT_EQ(r.SmtpMessage, u"一行目\r\n二行目\r\n三行目");
    EXPECT_EQ(r.SmtpFile, u"/a.txt,b.bin");  // made absolute later, in absoluteAttachments
    EXPECT_EQ(r.TimedOut, u"5");
    EXPECT_EQ(r.PopupMessageFlag, u"1.0");  // the job reads the flag
    EXPECT_EQ(parsed.options->window, WindowChoice::NoGui);

    // A second command line is needed because --gui excludes --no-gui and --body-file excludes
    // --body. The file x.txt need not exist, as parsing keeps only its name.
    const ParseResult gui = parseArguments(kRequired + args({"--gui", "--body-file", "x.txt"}));
    ASSERT_TRUE(gui.options);
    EXPECT_EQ(gui.options->window, WindowChoice::Gui);
    EXPECT_EQ(gui.options->bodyFile, u"x.txt");
}

TEST(pkgCliOptions, ActionsWithoutAMail) {
    struct Case {
        Arguments arguments;
        Action action;
    };
    // The rows with just --server show that help and version are answered before the required
    // options are checked: --from and --to are absent there, yet parsing succeeds.
    const Case cases[] = {{args({"--help"}), Action::Help},
                          {args({"-h"}), Action::Help},
                          {args({"--server", "x", "--help"}), Action::Help},
                          {args({"--version"}), Action::Version},
                          {args({"--server", "x", "--version"}), Action::Version},
                          {args({"--register"}), Action::Register},
                          {args({"--unregister"}), Action::Unregister}};
    for (const Case& c : cases) {
        const ParseResult parsed = parseArguments(c.arguments);
        ASSERT_TRUE(parsed.options) << shown(c.arguments);
        EXPECT_EQ(parsed.options->action, c.action);
    }
}

TEST(pkgCliOptions, RefusesBadCommandLines) {
    struct Case {
        Arguments arguments;
        const char* named;  // the error text names this
    };
    // The numbers sit at the edges: port 0 and 65536 lie just outside 1 to 65535. A blank --to
    // after the valid one is refused too, because the last one counts. Where the remedy is another
    // option, the error must name that one: --password points to HIKYAKU_PASSWORD, and --user
    // without encryption points to --starttls.
    const Case cases[] = {
        {args({}), "--server"},
        {args({"--from", "a@x", "--to", "b@x"}), "--server"},
        {args({"--server", "h", "--to", "b@x"}), "--from"},
        {args({"--server", "h", "--from", "a@x"}), "--to"},
        {args({"--server", "", "--from", "a@x", "--to", "b@x"}), "--server"},
        {kRequired + args({"--to", " "}), "--to"},
        {kRequired + args({"--port", "0"}), "--port"},
        {kRequired + args({"--port", "65536"}), "--port"},
        {kRequired + args({"--port", "25x"}), "--port"},
        {kRequired + args({"--port", "-1"}), "--port"},
        {kRequired + args({"--timeout", "66"}), "--timeout"},
        {kRequired + args({"--timeout", "1.5"}), "--timeout"},
        {kRequired + args({"--body", "a", "--body-file", "b"}), "--body"},
        {kRequired + args({"--body-file", ""}), "--body-file"},
        {kRequired + args({"--gui", "--no-gui"}), "--gui"},
        {kRequired + args({"--subject"}), "--subject"},
        {kRequired + args({"--no-gui=1"}), "--no-gui"},
        {args({"--version=1"}), "--version"},
        {kRequired + args({"--verbose"}), "--verbose"},
        {kRequired + args({"stray"}), "stray"},
        {kRequired + args({"--starttls", "--tls"}), "--tls"},
        {kRequired + args({"--tls=1"}), "--tls"},
        {kRequired + args({"--tls", "--user", "u", "--password", "secret"}), "HIKYAKU_PASSWORD"},
        {kRequired + args({"--user", "u"}), "--starttls"},
        {kRequired + args({"--tls", "--password-file", "p"}), "--user"},
        {kRequired + args({"--tls", "--user", ""}), "--user"},
        {kRequired + args({"--ca-file", ""}), "--ca-file"},
        {kRequired + args({"--charset", "utf8"}), "--charset"},
        {kRequired + args({"--charset", ""}), "--charset"},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parseArguments(c.arguments);
        // EXPECT rather than ASSERT, so one wrongly accepted line does not hide the results of the
        // rows after it.
        EXPECT_FALSE(parsed.options) << shown(c.arguments);
        EXPECT_TRUE(contains(parsed.error, fromUtf8(c.named)))
            << shown(c.arguments) << " -> " << shown(parsed.error);
    }
}

TEST(pkgCliOptions, HelpExplainsEveryOptionAndOutcome) {
    const std::u16string help = helpText();
    for (const char* option :
         {"--server",         "--port",     "--from",      "--from-name", "--to",
          "--subject",        "--body",     "--body-file", "--attach",    "--timeout",
          "--popup",          "--gui",      "--no-gui",    "--register",  "--unregister",
          "--help",           "--starttls", "--tls",       "--user",      "--password-file",
          "HIKYAKU_PASSWORD", "--ca-file",  "--charset"}) {
        EXPECT_TRUE(contains(help, fromUtf8(option))) << option;
    }
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 64, 66, 73}) {
        std::string line = std::to_string(status) + "  ";
        // Right-aligns the number in the help's table: "0  " has 3 characters and gets 3 blanks,
        // "14  " has 4 and gets 2, so both end up 6 wide. A status of more than four digits would
        // make the subtraction wrap around.
        line.insert(0, 6 - line.size(), ' ');
        // The line break in front ties the match to the start of a line, so a status cannot be
        // found in the middle of some other text.
        EXPECT_TRUE(contains(help, u'\n' + fromUtf8(line))) << status;
    }
}

TEST(pkgCliOptions, LineEndsBecomeCrLf) {
    // In "a\r\n\nb\n" the first LF already has its CR and stays, while the second and third each
    // gain one.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"a\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb"},
        {u"\n\n", u"\r\n\r\n"},
        {u"a\r\n\nb\n", u"a\r\n\r\nb\r\n"},
        {u"a\rb", u"a\rb"},  // a lone CR is the composition's to mend, not the file reader's
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(toCrLf(in), out);
}

// The body file's bytes get their line ends before they are decoded: the text is what
// decoding first and then toCrLf gives, bytes that are not UTF-8 included.
TEST(pkgCliOptions, BodyFileTextIsDecodedThenCrLf) {
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\n",
        "\n\r\n\n",
        "\xE4\xBA\x8C\n\xE8\xA1\x8C\r\n",
        "\xE4\xBA\n",      // a character cut short before the line end
        "\xE4\r\n\n",      // and before CR LF
        "\xFF\n\xC0\x8A",  // not UTF-8 at all; an overlong LF is no line end
        "\xEF\xBB\n",      // half a byte-order mark
    };
    for (const std::string& bytes : cases) {
        std::string_view text = bytes;
        // The expected text is built the slow way: drop the mark, decode, then mend the line ends.
        // substr gives what there is when the text is shorter than 3 bytes, so the empty case is
        // no error, and the half mark does not match and stays in the text to be decoded.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        EXPECT_EQ(bodyFileText(bytes), toCrLf(hikyaku::fileNameText(text))) << bytes;
    }
}

TEST(pkgCliOptions, BodyFileIsUtf8WithEitherLineEnd) {
    TemporaryFolder dir;
    const std::u16string path = dir.file("本文.txt");
    writeFile(path,
              "\xEF\xBB\xBF"
              "\xE4\xBA\x8C\xE8\xA1\x8C\n"
              ".dot\r\nend\n");  // BOM, 二行, mixed ends
    std::u16string error;
    const auto body = readBodyFile(path, &error);
    ASSERT_TRUE(body) << shown(error);
    // The byte-order mark is gone and both kinds of line end came out as CR LF. The dot that opens
    // the second line is not doubled at this stage.
    EXPECT_EQ(*body, u"二行\r\n.dot\r\nend\r\n");

    EXPECT_FALSE(readBodyFile(dir.file("missing.txt"), &error));
    EXPECT_TRUE(contains(error, u"missing.txt"));
    EXPECT_FALSE(readBodyFile(dir.text(), &error));  // a folder is not a body
}

TEST(pkgCliOptions, ADeviceIsNoBodyFile) {
    // A device never ends (or never answers): refused as no regular file, whatever it is.
#if defined(_WIN32)
    const std::u16string devices[] = {u"NUL", u"\\\\.\\NUL"};
#else
    // Reading would not reveal the problem: /dev/null would pass as an empty body and /dev/zero
    // would never finish. The refusal has to rest on the kind of file.
    const std::u16string devices[] = {u"/dev/null", u"/dev/zero"};
#endif
    for (const std::u16string& device : devices) {
        std::u16string error;
        EXPECT_FALSE(readBodyFile(device, &error)) << shown(device);
        EXPECT_TRUE(contains(error, u"通常のファイルではありません")) << shown(error);
        // The password reader must refuse the same devices, though its error text is not compared.
        EXPECT_FALSE(readPasswordFile(device, &error)) << shown(device);
    }
}

TEST(pkgCliOptions, RelativeAttachmentsBecomeAbsolute) {
#if defined(_WIN32)
    // A drive or a root folder in front: as given (the component names the file by the
    // text after the last "\" or "/").
    const std::u16string base = u"C:\\Users\\taro\\docs";
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a.txt", u"C:\\Users\\taro\\docs\\a.txt"},
        {u"Z:\\tmp\\x.bin,sub/../y.pdf", u"Z:\\tmp\\x.bin,C:\\Users\\taro\\docs\\y.pdf"},
        {u"/tmp/x.bin,\\\\server\\share\\z.doc", u"/tmp/x.bin,\\\\server\\share\\z.doc"},
        {u"a.txt,,b.txt", u"C:\\Users\\taro\\docs\\a.txt,,C:\\Users\\taro\\docs\\b.txt"},
        {u"報告書.xlsx", u"C:\\Users\\taro\\docs\\報告書.xlsx"},
    };
#else
    const std::u16string base = u"/home/taro/docs";
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a.txt", u"/home/taro/docs/a.txt"},
        {u"/tmp/x.bin,sub/../y.pdf", u"/tmp/x.bin,/home/taro/docs/y.pdf"},
        {u"a.txt,,b.txt", u"/home/taro/docs/a.txt,,/home/taro/docs/b.txt"},  // stray "," kept
        {u"報告書.xlsx", u"/home/taro/docs/報告書.xlsx"},
    };
#endif
    // The work is done on the text alone, so neither the base folder nor the files have to exist:
    // "sub/../y.pdf" folds to "y.pdf" under the base. An empty item between two commas stays empty
    // and does not turn into the base folder.
    for (const auto& [in, out] : cases) EXPECT_EQ(absoluteAttachments(in, base), out);
}

TEST(pkgCliOptions, SecurityAndLoginReachTheOptions) {
    const ParseResult parsed =
        parseArguments(kRequired + args({"--starttls", "--user", "taro", "--password-file", "pw",
                                         "--ca-file", "/etc/ca.pem"}));
    ASSERT_TRUE(parsed.options) << shown(parsed.error);
    const hikyaku::SendOptions& o = parsed.options->request.Options;
    EXPECT_EQ(o.Security, u"starttls");
    EXPECT_EQ(o.UserName, u"taro");
    EXPECT_EQ(o.Password, u"");  // read later, from the file, never from the line
    EXPECT_EQ(o.CAFile, u"/etc/ca.pem");
    EXPECT_EQ(parsed.options->passwordFile, u"pw");
    // Giving --tls twice is accepted; only the mix with --starttls is a conflict.
    const ParseResult tls = parseArguments(kRequired + args({"--tls", "--tls"}));
    ASSERT_TRUE(tls.options);
    EXPECT_EQ(tls.options->request.Options.Security, u"tls");
    // A command line without any security, login or charset option must leave the request a plain
    // one.
    EXPECT_FALSE(parseArguments(kRequired).options->request.Options.extended());
    // The charset is passed on in the spelling given, so "UTF-8" keeps its capitals.
    for (const char* charset : {"utf-8", "UTF-8", "iso-2022-jp"}) {
        const ParseResult form = parseArguments(kRequired + args({"--charset", charset}));
        ASSERT_TRUE(form.options) << charset;
        EXPECT_EQ(form.options->request.Options.Charset, fromUtf8(charset));
    }

    // A relative --ca-file is made absolute at once: the job changes the current folder.
    const ParseResult relative = parseArguments(kRequired + args({"--ca-file", "ca.pem"}));
    ASSERT_TRUE(relative.options);
    // The folder in front depends on where the test runs, so only the absolute form and the last
    // part of the path are checked.
    const fs::path ca(relative.options->request.Options.CAFile);
    EXPECT_TRUE(ca.is_absolute()) << shown(ca.u16string());
    EXPECT_EQ(ca.filename(), fs::path("ca.pem"));
}

TEST(pkgCliOptions, APasswordFileIsReadOnlyWhenPrivate) {
    TemporaryFolder dir;
    const std::u16string path = dir.file("pw");
    // The literal is split after \xA9 because a hex escape takes every hex digit that follows: the
    // "c" of "cret" would become part of it.
    writeFile(path,
              "s\xC3\xA9"
              "cret\r\nsecond line\n");
    std::u16string error;
    EXPECT_FALSE(readPasswordFile(dir.text(), &error));  // a folder
    EXPECT_FALSE(readPasswordFile(dir.file("none"), &error));
#if defined(_WIN32)
    // Who may read a Windows file is its access list, which Wine derives from the Linux
    // mode bits and does not let a program set; program_contract_test.py sets the bits.
#else
    using fs::perms;
    struct Case {
        perms permissions;
        bool read;
    };
    // Reading by the owner is enough, while one bit for the group or for others gets the file
    // refused, even a write bit that lets nobody read it.
    const Case cases[] = {
        {perms::owner_read | perms::owner_write, true},
        {perms::owner_read | perms::group_read, false},
        {perms::owner_read | perms::others_read, false},
        {perms::owner_read | perms::others_write, false},
    };
    for (const Case& c : cases) {
        // replace sets exactly these bits. Adding them would carry the group's read bit from the
        // second row into the later ones, which would then be refused for the wrong reason.
        fs::permissions(fs::path(path), c.permissions, fs::perm_options::replace);
        const auto password = readPasswordFile(path, &error);
        EXPECT_EQ(password.has_value(), c.read) << shown(error);
        if (password) {
            // Only the first line counts, without its CR LF, and it is decoded from UTF-8: the
            // bytes C3 A9 become the one character U+00E9.
            EXPECT_EQ(*password, u"s\u00e9cret");
        }
    }
#endif
}
