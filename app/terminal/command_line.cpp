// SPDX-License-Identifier: MIT
#include "app/terminal/command_line.h"

#include "base/text/file_names.h"

namespace tansaku {
namespace {

// Help and version answers carry nothing but the mode, so options read before them, such as
// --settings, are dropped.
CommandLine modeOnly(Mode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
}

// An argument as a path: its bytes on Linux; on Windows the UTF-8 the wide command line
// was made into, back to UTF-16.
std::filesystem::path argumentPath(const std::string& argument) {
#ifdef _WIN32
    return std::filesystem::path(hikyaku::fileNameText(argument));
#else
    return std::filesystem::path(argument);
#endif
}

// As QDir::cleanPath would have it, in the platform's own form: against the start
// folder, "." and ".." resolved, no separator at the end.
std::filesystem::path cleaned(const std::filesystem::path& startFolder, const std::string& name) {
    // Joining with an absolute name drops the start folder, so such a name stands by itself. From
    // /home/u, "../x/" becomes /home/u/../x/, then /home/x/, and the loop below takes off the last
    // separator. A path of one character is left alone, so the root "/" stays.
    auto path = (startFolder / argumentPath(name)).lexically_normal().native();
    const auto separator = std::filesystem::path::preferred_separator;
    while (path.size() > 1 && path.back() == separator) path.pop_back();
    return path;
}

// For messages only: the text form of an argument's bytes. Paths that will be opened go through
// cleaned() instead and keep their bytes on Linux.
std::u16string shown(const std::string& argument) { return hikyaku::fileNameText(argument); }

}  // namespace

// One pass collects the mode, the flags and the bare paths, and stops at the first bad argument.
// Whether they fit together is checked after the loop, so "--csv --read-reports a.eml" and
// "--read-reports a.eml --csv" mean the same. A refusal leaves commandLine empty and gives the
// error text; success does the reverse.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& startFolder) {
    CommandLine line;
    bool modeGiven = false;
    std::vector<std::string> paths;
    // Repeating one mode is accepted, while two different ones are refused: "--json --json"
    // passes, "--json --send" does not. The text returned is empty on success and ends up in the
    // loop's `error`.
    auto setMode = [&](Mode mode, const std::string& option) -> std::u16string {
        if (modeGiven && line.mode != mode)
            return shown(option) + u" は他の動作と一緒には指定できません";
        line.mode = mode;
        modeGiven = true;
        return {};
    };
    const std::string settingsOption = "--settings";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::u16string error;
        if (argument == "--report") {
            error = setMode(Mode::Report, argument);
        } else if (argument == "--json") {
            error = setMode(Mode::Json, argument);
        } else if (argument == "--send") {
            error = setMode(Mode::Send, argument);
        } else if (argument == "--read-reports") {
            error = setMode(Mode::ReadReports, argument);
        } else if (argument == "--csv") {
            line.csv = true;
        } else if (argument == "--latest") {
            line.latest = true;
        } else if (argument == "--") {
            // Everything after "--" is a path, even when it begins with "-". The inner loop uses
            // the outer index, so it also uses up the arguments and ends the outer loop.
            for (++i; i < arguments.size(); ++i) paths.push_back(arguments[i]);
        } else if (!argument.starts_with('-') || argument == "-") {
            // A lone "-" counts as a path here, before the option tests below can call it unknown.
            // It is turned into standard input at the end.
            paths.push_back(argument);
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once, so the arguments after it are not looked at: "--help --nonsense"
            // shows the help, while "--nonsense --help" is refused at its first word.
            return {modeOnly(Mode::Help), {}};
        } else if (argument == "--version") {
            return {modeOnly(Mode::Version), {}};
        } else if (argument == settingsOption || argument.starts_with(settingsOption + "=")) {
            std::string file;
            // Both spellings come here. "--settings" has 10 characters, so in "--settings=a.ini"
            // the name starts at index 11 and is "a.ini". "--settings=" gives an empty name,
            // refused below. Without "=" the next argument is the name.
            if (argument.size() > settingsOption.size()) {
                file = argument.substr(settingsOption.size() + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument as it is, even one that looks like an option, and steps
                // over it so the loop does not read it again. When --settings is repeated, the
                // last one counts.
                file = arguments[++i];
            } else {
                return {{}, u"--settings にはファイル名が要ります"};
            }
            if (file.empty()) return {{}, u"--settings のファイル名が空です"};
            // The program makes its own folder current before it reads the file; the
            // name keeps its bytes (a Shift-JIS folder name is no UTF-8).
            line.settingsFile = cleaned(startFolder, file);
        } else {
            // Also reached by near matches such as "--settingsx" or "--json=1", since the other
            // options take no value and --settings needs "=" or the end of the word after it.
            error = u"知らないオプションです: " + shown(argument);
        }
        if (!error.empty()) return {{}, error};
    }
    // Bare paths, --csv and --latest have a meaning only with --read-reports. Elsewhere they are
    // refused, so that a mistyped command does not quietly do something else. With both flags
    // given, the message names --csv.
    if (line.mode != Mode::ReadReports) {
        if (!paths.empty()) return {{}, u"知らない引数です: " + shown(paths.front())};
        if (line.csv || line.latest)
            return {{}, std::u16string(line.csv ? u"--csv" : u"--latest") +
                            u" は --read-reports と一緒に指定します"};
    } else if (paths.empty()) {
        return {{}, u"--read-reports には読むメールのファイルかフォルダが要ります"};
    }
    // In the other modes the list is empty by now, so the loop does nothing. The paths keep their
    // order and duplicates stay.
    for (const std::string& path : paths) {
        // "-" is standard input, as a pipe from a mail system's delivery hands it over.
        if (path == "-") {
            // Must come before cleaned(), which would make "-" a file of that name in the start
            // folder. A file really called "-" can still be given as "./-".
            line.reportPaths.push_back("/dev/stdin");
            continue;
        }
        line.reportPaths.push_back(cleaned(startFolder, path).string());
    }
    return {line, {}};
}

// The end of the help on both platforms: the options every form has, then the exit
// statuses up to the last one of its own.
constexpr char16_t HelpEnd[] =
    u"  --settings ファイル  この設定ファイルを使います (相対名は起動したフォルダから)。\n"
    u"  --help             この説明を出します。\n"
    u"  --version          版を出します。\n"
    u"\n"
    u"終了コード: 0 成功、64 コマンドラインの誤り、69 メール送信コンポーネントを\n"
    u"作成できない (--send)、--send ではそのほか送信結果 1-14 (13 安全な接続が\n"
    u"できない、14 ログインが拒否されたか使える方式がない)";

#ifdef _WIN32

// Tansaku.exe: the same options without --read-reports (Linux's); the password sources
// and the send window of Windows.
std::u16string UsageText() {
    // Ends with a line end of its own; HelpText puts this text in the middle of the help and adds
    // the blank line after it.
    return u"使い方: Tansaku.exe [--report | --json | --send] [--settings ファイル]\n"
           u"       Tansaku.exe --help | --version\n";
}

// HelpEnd stops without a full stop after exit status 14, so the closing "。" is added here.
std::u16string HelpText() {
    return u"Tansaku: この PC のシステム情報を表示し、テキストのレポートとしてメールで送ります。\n"
           u"\n" +
           UsageText() +
           u"\n"
           u"  (オプションなし)   メインウィンドウを開きます。\n"
           u"  --report           メールで送るレポートを標準出力に書きます (行末は CR LF)。\n"
           u"                     コンソールにはそのまま、リダイレクトやパイプの先には\n"
           u"                     UTF-8 で書きます。ウィンドウは開きません。\n"
           u"  --json             同じ情報を一つの JSON オブジェクト (UTF-8) として書きます\n"
           u"                     (形式の版 SchemaVersion、画面の文字、メモリのバイト数\n"
           u"                     などの数値、ドライブの配列)。\n"
           u"  --send             保存した設定でレポートをメールで送ります。メール送信\n"
           u"                     コンポーネント (Hikyaku) の送信ウィンドウが開き、送信が\n"
           u"                     終わると閉じます。メッセージボックスは出しません。\n"
           u"                     終了コードは送信結果です (0 送信済み、1-14 失敗)。\n"
           u"                     設定にログインのユーザー (SmtpUser) があるときの\n"
           u"                     パスワードは、環境変数 TANSAKU_SMTP_PASSWORD、\n"
           u"                     資格情報マネージャー、コンソールへの問い合わせ (入力は\n"
           u"                     表示しません) の順に求めます。引数では渡せません。\n" +
           HelpEnd + u"。\n";
}

#else

std::u16string UsageText() {
    return std::u16string(
        u"使い方: tansaku [--report | --json | --send] [--settings ファイル]\n"
        u"       tansaku --read-reports [--csv] [--latest] パス...\n"
        u"       tansaku --help | --version\n");
}

// Joined from the introduction, UsageText and the option list, so the usage lines exist once.
// HelpEnd breaks off after exit status 14; this form continues the sentence with 66, the status
// for a path that could not be read. A new status shared by both platforms belongs in HelpEnd, one
// of a single platform here.
std::u16string HelpText() {
    return std::u16string(
               u"tansaku: この PC "
               u"のシステム情報を表示し、テキストのレポートとしてメールで送ります。\n"
               u"\n") +
           UsageText() +
           std::u16string(
               u"\n"
               u"  (オプションなし)   メインウィンドウを開きます。ディスプレイがないときは\n"
               u"                     レポートを標準出力に書きます。\n"
               u"  --report           メールで送るレポートを標準出力に書きます\n"
               u"                     (UTF-8、行末は CR LF)。ウィンドウは開きません。\n"
               u"  --json             同じ情報を一つの JSON オブジェクトとして書きます\n"
               u"                     (形式の版 SchemaVersion、画面の文字、メモリの\n"
               u"                     バイト数などの数値、ドライブの配列)。キーの説明は\n"
               u"                     share/tansaku/tansaku-report.schema.json にあります。\n"
               u"  --send             保存した設定でレポートをメールで送ります。ウィンドウや\n"
               u"                     メッセージボックスは出さず、状況を標準エラーに書きます。\n"
               u"                     終了コードは送信結果です (0 送信済み、1-14 失敗)。\n"
               u"                     設定にログインのユーザー (SmtpUser) があるときの\n"
               u"                     パスワードは、環境変数 TANSAKU_SMTP_PASSWORD、\n"
               u"                     デスクトップのキーリング、端末への問い合わせ (入力は\n"
               u"                     表示しません) の順に求めます。引数では渡せません。\n"
               u"                     systemd のサービスとして動くときは、その資格情報\n"
               u"                     ($CREDENTIALS_DIRECTORY/smtp-password) を環境変数の\n"
               u"                     次に使います。\n"
               u"  --read-reports パス...\n"
               u"                     メールで届いたレポートを読み、一通一行の JSON Lines\n"
               u"                     (--json と同じキーにメールの Date、From、Message-ID)\n"
               u"                     を書きます。パスはメールのファイル (.eml)、Maildir の\n"
               u"                     フォルダ、mbox のファイル、メールのファイルを置いた\n"
               u"                     フォルダ、- (標準入力) です。レポートでないメールは\n"
               u"                     理由を標準エラーに一行書いて読み飛ばし、最後に数を\n"
               u"                     書きます。\n"
               u"  --csv              --read-reports で、見出しの行つきの CSV を書きます。\n"
               u"  --latest           --read-reports で、コンピュータ名ごとに Date のいちばん\n"
               u"                     新しい一通だけを書きます。\n") +
           HelpEnd + u"、66 読めないパスが\nあった (--read-reports)。\n";
}

#endif

// The version is joined to its neighbours by the preprocessor and compiler, so TANSAKU_VERSION has
// to be a string literal, not a number or a variable.
std::u16string VersionText() { return u"Tansaku " TANSAKU_VERSION u"\n"; }

}  // namespace tansaku
