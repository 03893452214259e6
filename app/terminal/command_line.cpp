// SPDX-License-Identifier: MIT
#include "app/terminal/command_line.h"

#include <QFile>

#include "base/text/file_names.h"

namespace tansaku {
namespace {

// Carries nothing but the mode: options parsed before --help or --version, a --settings among
// them, are dropped.
CommandLine modeOnly(Mode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
}

// As QDir::cleanPath would have it, in bytes: against the start folder, "." and ".."
// resolved, no "/" at the end.
std::filesystem::path cleaned(const std::filesystem::path& startFolder, const std::string& name) {
    // An absolute name replaces the start folder when the two are joined. The work is on the text
    // alone, so the path need not exist and links are not followed: "/home/u" with "../a/./b/"
    // gives "/home/a/b/", and the loop below takes off the last "/". The size test there keeps the
    // root "/" whole.
    std::string path = (startFolder / name).lexically_normal().native();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Used for the error messages only; the parser compares and stores the raw bytes.
QString shown(const std::string& argument) {
    return QString::fromStdU16String(hikyaku::fileNameText(argument));
}

}  // namespace

// One pass collects the mode, flags and paths; the checks that need the whole line come after it,
// so --csv may stand before --read-reports. The first error ends the parse and comes back with an
// empty commandLine. No arguments at all leave Mode::Window.
CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& startFolder) {
    CommandLine line;
    bool modeGiven = false;
    std::vector<std::string> paths;
    // An empty string means the mode was accepted, and the test at the end of each pass relies on
    // that. Repeating the same option is accepted; "--report --json" is refused, with the later
    // --json named.
    auto setMode = [&](Mode mode, const std::string& option) -> QString {
        if (modeGiven && line.mode != mode)
            return QStringLiteral("%1 は他の動作と一緒には指定できません").arg(shown(option));
        line.mode = mode;
        modeGiven = true;
        return {};
    };
    const std::string settingsOption = "--settings";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        QString error;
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
            // What follows "--" is a path even when it looks like an option, such as "--csv". The
            // inner loop moves i to the end, which ends the outer loop too.
            for (++i; i < arguments.size(); ++i) paths.push_back(arguments[i]);
        } else if (!argument.starts_with('-') || argument == "-") {
            // A lone "-" has to be let through here, or it would be reported as an unknown option.
            paths.push_back(argument);
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once without looking at the rest: "--help --bogus" shows the help, while
            // "--bogus --help" has already failed.
            return {modeOnly(Mode::Help), {}};
        } else if (argument == "--version") {
            return {modeOnly(Mode::Version), {}};
        } else if (argument == settingsOption || argument.starts_with(settingsOption + "=")) {
            // The "=" is part of the test so that a longer word such as "--settingsfile" falls
            // through to the unknown options.
            std::string file;
            if (argument.size() > settingsOption.size()) {
                // The option has 10 characters, so in "--settings=x.ini" the name starts at 11.
                // "--settings=" leaves an empty name, which is refused below.
                file = argument.substr(settingsOption.size() + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like: "--settings --json" names a
                // file "--json" and sets no mode. Moving i on keeps the loop from parsing it
                // again.
                file = arguments[++i];
            } else {
                return {{}, QStringLiteral("--settings にはファイル名が要ります")};
            }
            if (file.empty()) return {{}, QStringLiteral("--settings のファイル名が空です")};
            // The program makes its own folder current before it reads the file; the
            // name keeps its bytes (a Shift-JIS folder name is no UTF-8).
            line.settingsFile = cleaned(startFolder, file);
        } else {
            error = QStringLiteral("知らないオプションです: %1").arg(shown(argument));
        }
        if (!error.isEmpty()) return {{}, error};
    }
    if (line.mode != Mode::ReadReports) {
        // Only --read-reports takes paths; with several stray ones the first is named.
        if (!paths.empty())
            return {{}, QStringLiteral("知らない引数です: %1").arg(shown(paths.front()))};
        // When both flags are given, the message names --csv alone.
        if (line.csv || line.latest)
            return {{},
                    QStringLiteral("%1 は --read-reports と一緒に指定します")
                        .arg(line.csv ? QStringLiteral("--csv") : QStringLiteral("--latest"))};
    } else if (paths.empty()) {
        return {{}, QStringLiteral("--read-reports には読むメールのファイルかフォルダが要ります")};
    }
    for (const std::string& path : paths) {
        // "-" is standard input, as a pipe from a mail system's delivery hands it over.
        if (path == "-") {
            line.reportPaths << QStringLiteral("/dev/stdin");
            continue;
        }
        // decodeName turns the file system's bytes into the QString the list holds;
        // QFile::encodeName is its counterpart for the way back.
        line.reportPaths << QFile::decodeName(
            QByteArray::fromStdString(cleaned(startFolder, path)));
    }
    return {line, {}};
}

// HelpText puts this same text in its middle, so the synopsis is kept in one place.
QString UsageText() {
    return QStringLiteral(
        "使い方: tansaku [--report | --json | --send] [--settings ファイル]\n"
        "       tansaku --read-reports [--csv] [--latest] パス...\n"
        "       tansaku --help | --version\n");
}

// The exit codes are written out in the text: 64, 69 and 66 repeat ExitUsage, ExitUnavailable and
// ExitNoInput, and have to be changed here by hand along with them.
QString HelpText() {
    return QStringLiteral(
               "tansaku: この PC "
               "のシステム情報を表示し、テキストのレポートとしてメールで送ります。\n"
               "\n") +
           UsageText() +
           QStringLiteral(
               "\n"
               "  (オプションなし)   メインウィンドウを開きます。ディスプレイがないときは\n"
               "                     レポートを標準出力に書きます。\n"
               "  --report           メールで送るレポートを標準出力に書きます\n"
               "                     (UTF-8、行末は CR LF)。ウィンドウは開きません。\n"
               "  --json             同じ情報を一つの JSON オブジェクトとして書きます\n"
               "                     (形式の版 SchemaVersion、画面の文字、メモリの\n"
               "                     バイト数などの数値、ドライブの配列)。キーの説明は\n"
               "                     share/tansaku/tansaku-report.schema.json にあります。\n"
               "  --send             保存した設定でレポートをメールで送ります。ウィンドウや\n"
               "                     メッセージボックスは出さず、状況を標準エラーに書きます。\n"
               "                     終了コードは送信結果です (0 送信済み、1-14 失敗)。\n"
               "                     設定にログインのユーザー (SmtpUser) があるときの\n"
               "                     パスワードは、環境変数 TANSAKU_SMTP_PASSWORD、\n"
               "                     デスクトップのキーリング、端末への問い合わせ (入力は\n"
               "                     表示しません) の順に求めます。引数では渡せません。\n"
               "                     systemd のサービスとして動くときは、その資格情報\n"
               "                     ($CREDENTIALS_DIRECTORY/smtp-password) を環境変数の\n"
               "                     次に使います。\n"
               "  --read-reports パス...\n"
               "                     メールで届いたレポートを読み、一通一行の JSON Lines\n"
               "                     (--json と同じキーにメールの Date、From、Message-ID)\n"
               "                     を書きます。パスはメールのファイル (.eml)、Maildir の\n"
               "                     フォルダ、mbox のファイル、メールのファイルを置いた\n"
               "                     フォルダ、- (標準入力) です。レポートでないメールは\n"
               "                     理由を標準エラーに一行書いて読み飛ばし、最後に数を\n"
               "                     書きます。\n"
               "  --csv              --read-reports で、見出しの行つきの CSV を書きます。\n"
               "  --latest           --read-reports で、コンピュータ名ごとに Date のいちばん\n"
               "                     新しい一通だけを書きます。\n"
               "  --settings ファイル  この設定ファイルを使います "
               "(相対名は起動したフォルダから)。\n"
               "  --help             この説明を出します。\n"
               "  --version          版を出します。\n"
               "\n"
               "終了コード: 0 成功、64 コマンドラインの誤り、69 メール送信コンポーネントを\n"
               "作成できない (--send)、--send ではそのほか送信結果 1-14 (13 安全な接続が\n"
               "できない、14 ログインが拒否されたか使える方式がない)、66 読めないパスが\n"
               "あった (--read-reports)。\n");
}

// TANSAKU_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
QString VersionText() { return QStringLiteral("Tansaku " TANSAKU_VERSION "\n"); }

}  // namespace tansaku
