// SPDX-License-Identifier: MIT
#include "tools/hikyaku/hikyaku_options.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "tools/hikyaku/cli_text.h"
#include "tools/hikyaku/options_platform.h"

namespace hikyaku::cli {
namespace {

// substr clamps its count, so a text shorter than the head compares unequal instead of throwing.
bool startsWith(std::u16string_view text, std::u16string_view head) {
    return text.substr(0, head.size()) == head;
}

// White space as a reader sees it (the ASCII controls and Unicode's spaces).
bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// An empty text counts as blank, as does one made only of full-width spaces (U+3000), so --to
// refuses both with the same test.
bool isBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (!isSpace(c)) return false;
    }
    return true;
}

// The number when `value` is only digits (at most six) within low..high.
std::optional<int> wholeNumber(std::u16string_view value, int low, int high) {
    // Six digits reach 999999 at most, so the int below cannot overflow. Leading zeros count
    // towards the limit: "000025" gives 25, "0000025" is refused.
    if (value.empty() || value.size() > 6) return std::nullopt;
    int number = 0;
    for (char16_t c : value) {
        // A sign, a space or a full-width digit ends the attempt here, so no negative number comes
        // out.
        if (c < u'0' || c > u'9') return std::nullopt;
        number = number * 10 + (c - u'0');
    }
    if (number < low || number > high) return std::nullopt;
    return number;
}

// Relative to the current folder: neither a root folder ("/", "\\") nor a drive ("C:").
// Anything else goes on exactly as given.
bool isRelative(const std::filesystem::path& path) {
    // On Windows both tests matter: "C:x" has a root name but no root directory, "\x" the reverse,
    // and either one keeps a path from being joined to a folder.
    return !path.has_root_directory() && !path.has_root_name();
}

std::u16string decimal(int number) {
    const std::string digits = std::to_string(number);
    // Digits are ASCII, so each char widens to the UTF-16 unit of the same value.
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Fixed text that helpText also uses as its opening. It is not derived from the parser, so an
// option added to parseArguments has to be added here by hand.
std::u16string usageText() {
    return std::u16string(
        u"使い方: hikyaku --server HOST [--port PORT] --from ADDRESS [--from-name NAME] --to LIST\n"
        u"               [--subject TEXT] [--body TEXT | --body-file FILE] [--attach LIST]\n"
        u"               [--timeout SECONDS] [--popup FLAG] [--gui | --no-gui]\n"
        u"               [--starttls | --tls] [--user NAME [--password-file FILE]] [--ca-file "
        u"FILE]\n"
        u"               [--charset iso-2022-jp | utf-8]\n"
        u"       hikyaku --register | --unregister | --help | --version\n");
}

// The calls between the literals supply platform-dependent wording. Those placed among the option
// rows must yield whole lines with their own final line end, or nothing, because the next literal
// starts directly with a new row.
std::u16string helpText() {
    return usageText() +
           std::u16string(
               u"\n"
               u"日本語のメール (本文 ISO-2022-JP、件名と差出人名は符号化語、添付は base64) を\n"
               u"SMTP で 1 通送ります。") +
           std::u16string(argumentsHelp()) +
           std::u16string(
               u"\n"
               u"  --server HOST       SMTP サーバーのホスト名、IPv4 または IPv6 アドレス "
               u"(必須)。\n"
               u"                      名前のアドレスは IPv6、IPv4 とも順に試します\n"
               u"  --port PORT         ポート番号 1〜65535 (既定 25)\n"
               u"  --from ADDRESS      差出人アドレス: MAIL FROM と From ヘッダー (必須)\n"
               u"  --from-name NAME    差出人の表示名 (From ヘッダーのみ)\n"
               u"  --to LIST           宛先アドレス、複数は \";\" で区切る (必須)\n"
               u"  --subject TEXT      件名\n"
               u"  --body TEXT         本文 (改行は CR LF で送られます)\n"
               u"  --body-file FILE    本文を UTF-8 のファイルから読む (LF または CR LF、CR LF "
               u"で送信)\n"
               u"  --attach LIST       添付ファイルのパス、複数は \",\" で区切る。相対パスは今の\n"
               u"                      フォルダーを基に絶対パスにしてから渡します\n"
               u"  --timeout SECONDS   応答を待つ時間の上限 0〜65 秒、0 は無制限 (既定 30)\n"
               u"  --popup FLAG        1 でメッセージボックスを表示 (既定 0)\n") +
           std::u16string(windowHelp()) +
           std::u16string(
               u"  --starttls          EHLO のあと STARTTLS で暗号化する (ふつうはポート 587)\n"
               u"  --tls               最初から TLS で接続する (ふつうはポート 465)\n"
               u"                      どちらも証明書をシステムの認証局とサーバー名で検証し、\n"
               u"                      暗号化できなければ送りません (平文に戻りません)\n"
               u"  --user NAME         このユーザー名でログインする (AUTH PLAIN か AUTH LOGIN、\n"
               u"                      --starttls か --tls のときだけ)\n") +
           std::u16string(passwordHelp()) +
           std::u16string(
               u"  --ca-file FILE      システムの認証局に加えて信頼する認証局 (PEM)\n"
               u"  --charset NAME      メールの形式: iso-2022-jp (既定、従来の日本語の形式)\n"
               u"                      か utf-8 (UTF-8 の本文、件名と名前、添付ファイル名を\n"
               u"                      そのまま読める形で送る)\n") +
           std::u16string(registrationHelp()) +
           std::u16string(
               u"  --help              この説明\n"
               u"  --version           版を出します\n"
               u"\n"
               u"終了ステータス (送信結果):\n"
               u"   0  送信しました (データ終了行にサーバーが 2xx で応答)\n"
               u"   1  送信していません "
               u"(タイムアウト、ウィンドウが閉じられた、ソケットの初期化失敗)\n"
               u"   2  受信に失敗しました (データの送信中に拒否以外の応答が来たときも)\n"
               u"   3  サーバーが接続を切りました\n"
               u"   4  コマンドまたはメッセージ行を送信できませんでした (送信中に添付ファイルが\n"
               u"      変わった、または読めなくなったときも。メッセージは終了せずに切断します)\n"
               u"   5  サーバーの最初の応答が 220 ではありません\n"
               u"   6  HELO への応答が 250 ではありません\n"
               u"   7  MAIL FROM または最後以外の RCPT TO への応答が 250 ではありません\n"
               u"   8  最後の RCPT TO への応答が 250 ではありません\n"
               u"   9  DATA への応答が 354 ではありません\n"
               u"  10  接続できませんでした (ソケットを作れない、名前を解決できない、接続の失敗)\n"
               u"  11  サーバーがメッセージを受け付けませんでした (データ終了行への応答が 2 "
               u"以外、\n"
               u"      またはデータの送信中に 4xx か 5xx の応答)\n"
               u"  12  要求が不正です (差出人・宛先・件名に改行や NUL などの制御文字、\n"
               u"      アドレスに <、>、空白、ASCII 以外の文字、読めない添付ファイル、\n"
               u"      読み込みの間に変わった添付ファイル、暗号化なしのログイン、読めない\n"
               u"      --ca-file)。何も送っていません\n"
               u"  13  暗号化した接続ができませんでした (STARTTLS がない・拒否された、\n"
               u"      TLS のハンドシェイクの失敗、証明書またはサーバー名を検証できない)\n"
               u"  14  ログインできませんでした (サーバーが拒否した、使える認証方式がない)\n"
               u"  64  コマンドラインの誤り (必須のオプションがない、値が不正)\n"
               u"  66  --body-file を読めません。または --password-file を読めないか、\n"
               u"      所有者以外も読み書きできます\n"
               u"  69  送信ウィンドウを作れません (Windows で使えるデスクトップがない)。\n"
               u"      何も送っていません\n"
               u"  73  --register / --unregister で登録を書けません\n");
}

std::u16string versionText() {
    // HIKYAKU_VERSION must be a string literal set by the build. It is widened char by char below,
    // which is right for ASCII only.
    constexpr std::string_view release = HIKYAKU_VERSION;
    return u"hikyaku " + std::u16string(release.begin(), release.end()) + u"\n";
}

// Reads the arguments from left to right and stops at the first error. Rules about one value are
// checked in the loop; rules that relate options to each other or require them mostly wait until
// the loop has ended, so the order of options is free. The list must not include the program's
// name, which would be refused as an unknown option.
ParseResult parseArguments(const std::vector<std::u16string>& arguments) {
    Options options;
    SendRequest& r = options.request;
    // Defaults go in before the loop, so an option simply overwrites its own. AutoRun and AutoExit
    // have no option here and keep these values.
    r.SmtpPort = u"25";
    r.PopupMessageFlag = u"0";
    r.AutoRun = u"1";
    r.AutoExit = u"1";
    r.TimedOut = u"30";
    bool haveServer = false, haveFrom = false, haveTo = false, haveBody = false;
    bool haveGui = false, haveNoGui = false;
    Action action = Action::Send;

    // An error carries a message and no Options, so a caller cannot pick up a half-filled request.
    auto fail = [](std::u16string why) { return ParseResult{std::nullopt, std::move(why)}; };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::u16string name = arguments[i];
        std::optional<std::u16string> inlineValue;
        if (startsWith(name, u"--")) {
            // Only the first "=" splits: "--body=a=b" gives the name "--body" and the value "a=b".
            // With eq > 2 there must be a name after the dashes, so "--=x" stays whole and ends as
            // an unknown option.
            if (const std::size_t eq = name.find(u'='); eq != std::u16string::npos && eq > 2) {
                // The value is copied out before resize cuts it off the name.
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // Records an action that takes no value; false means one was attached, as in "--help=x".
        // The last action wins, so "--help --version" yields Version, and parsing continues, so a
        // bad option after --help is still an error.
        auto flag = [&](Action a) -> bool {
            if (inlineValue) return false;
            action = a;
            return true;
        };
        if (name == u"--help" || name == u"-h") {
            if (!flag(Action::Help)) return fail(name + u" は値をとりません");
            continue;
        }
        if (name == u"--version") {
            if (!flag(Action::Version)) return fail(name + u" は値をとりません");
            continue;
        }
        if (name == u"--register" || name == u"--unregister") {
            if (!flag(name == u"--register" ? Action::Register : Action::Unregister))
                return fail(name + u" は値をとりません");
            continue;
        }
        if (name == u"--starttls" || name == u"--tls") {
            if (inlineValue) return fail(name + u" は値をとりません");
            const std::u16string mode = name == u"--tls" ? u"tls" : u"starttls";
            // Security is empty until one of the two is seen. Repeating the same option is
            // harmless; naming the other one fails.
            if (!r.Options.Security.empty() && r.Options.Security != mode)
                return fail(u"--starttls と --tls はどちらか 1 つだけです");
            r.Options.Security = mode;
            continue;
        }
        // Stands before the table of known names so that "--password x" and "--password=x" both
        // get this explanation rather than the unknown-option message.
        if (name == u"--password") {
            // Another user of the machine could read it in the process list.
            return fail(
                u"パスワードはコマンドラインでは渡せません (--password-file、環境変数 "
                u"HIKYAKU_PASSWORD、または端末で入力)");
        }
        if (name == u"--gui" || name == u"--no-gui") {
            if (inlineValue) return fail(name + u" は値をとりません");
            (name == u"--gui" ? haveGui : haveNoGui) = true;
            continue;
        }
        // This table and the chain of branches below must agree. A name missing here is refused
        // before its branch is reached; a name without a branch would have its value taken and
        // dropped.
        static constexpr std::u16string_view valued[] = {
            u"--server",  u"--port", u"--from",          u"--from-name", u"--to",
            u"--subject", u"--body", u"--body-file",     u"--attach",    u"--timeout",
            u"--popup",   u"--user", u"--password-file", u"--ca-file",   u"--charset"};
        bool known = false;
        for (std::u16string_view v : valued) known = known || name == v;
        if (!known) return fail(u"知らないオプションです: " + arguments[i]);
        std::u16string value;
        // An attached value counts even when empty: "--subject=" sets an empty subject and leaves
        // the next argument alone.
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so a value may begin with dashes:
            // "--subject --tls" sets the subject to "--tls". Advancing i keeps the loop from
            // reading it again as an option.
            value = arguments[++i];
        } else {
            return fail(name + u" に値がありません");
        }

        if (name == u"--server") {
            if (value.empty()) return fail(u"--server が空です");
            r.SmtpServer = value;
            haveServer = true;
        } else if (name == u"--port") {
            const auto port = wholeNumber(value, 1, 65535);
            if (!port) return fail(u"--port は 1〜65535 の数です: " + value);
            // Written back from the number, so "0587" is stored as "587".
            r.SmtpPort = decimal(*port);
        } else if (name == u"--from") {
            if (value.empty()) return fail(u"--from が空です");
            r.SmtpFrom = value;
            haveFrom = true;
        } else if (name == u"--from-name") {
            r.SmtpFromName = value;
        } else if (name == u"--to") {
            if (isBlank(value)) return fail(u"--to が空です");
            r.SmtpTo = value;
            haveTo = true;
        } else if (name == u"--subject") {
            r.SmtpSubject = value;
        } else if (name == u"--body" || name == u"--body-file") {
            // One flag serves both options, so a second --body is refused too, whereas a repeated
            // --subject or --to replaces the earlier value.
            if (haveBody) return fail(u"--body と --body-file はどちらか 1 つだけです");
            haveBody = true;
            if (name == u"--body") {
                r.SmtpMessage = toCrLf(value);
            } else {
                if (value.empty()) return fail(u"--body-file が空です");
                // Only the name is kept; the file is not opened during parsing. bodyFileText does
                // for its bytes what toCrLf does for --body.
                options.bodyFile = value;
            }
        } else if (name == u"--attach") {
            // Kept as typed. Making the parts absolute is the separate step absoluteAttachments,
            // which needs the folder.
            r.SmtpFile = value;
        } else if (name == u"--timeout") {
            const auto seconds = wholeNumber(value, 0, 65);
            if (!seconds) return fail(u"--timeout は 0〜65 の秒数です: " + value);
            r.TimedOut = decimal(*seconds);
        } else if (name == u"--popup") {
            r.PopupMessageFlag = value;
        } else if (name == u"--user") {
            if (value.empty()) return fail(u"--user が空です");
            r.Options.UserName = value;
        } else if (name == u"--password-file") {
            if (value.empty()) return fail(u"--password-file が空です");
            options.passwordFile = value;
        } else if (name == u"--ca-file") {
            if (value.empty()) return fail(u"--ca-file が空です");
            // Fixed against the folder current at this moment, unlike the body and password file
            // names, which stay as typed.
            r.Options.CAFile = absolutePath(value);
        } else if (name == u"--charset") {
            // The empty value is tested separately, so it is refused whatever ReadCharset makes of
            // it.
            if (!hikyaku::SendOptions::ReadCharset(value) || value.empty())
                return fail(u"--charset は iso-2022-jp か utf-8 です: " + value);
            r.Options.Charset = value;
        }
    }
    if (haveGui && haveNoGui) return fail(u"--gui と --no-gui はどちらか 1 つだけです");
    options.window = haveGui     ? WindowChoice::Gui
                     : haveNoGui ? WindowChoice::NoGui
                                 : WindowChoice::Automatic;
    options.action = action;
    // Help, version and registration need no server or addresses, so these checks apply to sending
    // alone.
    if (action == Action::Send) {
        if (!haveServer) return fail(u"--server がありません");
        if (!haveFrom) return fail(u"--from がありません");
        if (!haveTo) return fail(u"--to がありません");
        if (!options.passwordFile.empty() && r.Options.UserName.empty())
            return fail(u"--password-file は --user と一緒に使います");
        // Checked after the loop because --user may come before --tls on the command line.
        if (!r.Options.UserName.empty() && r.Options.Security.empty())
            return fail(
                u"ログインには --starttls か --tls が必要です (パスワードを平文では送りません)");
    }
    // An empty message beside filled options marks success.
    return ParseResult{std::move(options), {}};
}

// Turns the raw bytes of a body file into message text: drops one leading byte order mark, makes
// each bare LF a CR LF, then decodes. Takes the string by value so that its memory can be released
// before decoding.
std::u16string bodyFileText(std::string bytes) {
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // toCrLf on the bytes: UTF-8 holds a CR or LF byte only as that character, and a byte
    // that is not UTF-8 becomes one U+FFFD of its own, so the line ends are the same.
    std::size_t bare = 0;
    // Counting first makes the reservation exact: "a\nb\r\nc" has 6 bytes and one bare LF, so 7
    // are reserved.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
    std::string lines;
    lines.reserve(text.size() + bare);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
        lines += text[i];
    }
    // Swapping with a temporary gives up the buffer, so a large file's original bytes are not held
    // while the decoded copy is built. `text` points into that buffer and must not be used from
    // here on.
    std::string().swap(bytes);
    return fromUtf8(lines);
}

// Puts a CR before each LF that lacks one: "a\nb" becomes "a\r\nb". Existing CR LF pairs and lone
// CRs stay as they are, so a second pass changes nothing.
std::u16string toCrLf(std::u16string_view in) {
    std::u16string out;
    // A guess of one added CR per 32 units; the string still grows if there are more.
    out.reserve(in.size() + in.size() / 32);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) out += u'\r';
        out += in[i];
    }
    return out;
}

// Rewrites a comma-separated list part by part, keeping the number and order of the parts. With
// the folder /home/u, "a.txt,/b/c.txt" becomes "/home/u/a.txt,/b/c.txt". Each comma separates, and
// spaces around it belong to the name. With an empty folder, relative parts stay relative.
std::u16string absoluteAttachments(std::u16string_view list, const std::u16string& folder) {
    if (list.empty()) return {};
    const std::filesystem::path base = pathOf(folder);
    std::u16string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', start);
        const std::u16string_view piece =
            list.substr(start, comma == std::u16string_view::npos ? list.npos : comma - start);
        const std::filesystem::path path = pathOf(piece);
        // Empty parts pass through, so "a,,b" keeps its gap instead of naming the folder itself.
        // lexically_normal works on the text alone, without touching the disk: "../x" under
        // /home/u gives /home/x.
        if (!piece.empty() && isRelative(path))
            out += textOf((base / path).lexically_normal());
        else
            out += piece;
        // Leaving before the comma is added means the result ends in one only if the list did.
        if (comma == std::u16string_view::npos) break;
        out += u',';
        start = comma + 1;
    }
    return out;
}

std::u16string currentFolder() {
    // The error_code overload reports failure, such as a folder that has been removed, without
    // throwing; the caller then gets an empty string.
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    return failed ? std::u16string() : textOf(here);
}

// A path with a root comes back exactly as typed, and so does a relative one when the current
// folder cannot be found.
std::u16string absolutePath(const std::u16string& path) {
    const std::filesystem::path given = pathOf(path);
    if (!isRelative(given)) return path;
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(given, failed);
    return failed ? path : textOf(full);
}

}  // namespace hikyaku::cli
