#include "app/terminal/command_line.h"

#include "base/text/file_names.h"

namespace tansaku {

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& startFolder) {
    CommandLine line;
    bool modeGiven = false;
    auto setMode = [&](Mode mode, const std::string& option) -> QString {
        if (modeGiven && line.mode != mode)
            return QStringLiteral("%1 は他の動作と一緒には指定できません")
                .arg(QString::fromStdString(option));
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
        } else if (argument == "--help" || argument == "-h") {
            return {CommandLine{Mode::Help, {}}, {}};
        } else if (argument == "--version") {
            return {CommandLine{Mode::Version, {}}, {}};
        } else if (argument == settingsOption || argument.starts_with(settingsOption + "=")) {
            std::string file;
            if (argument.size() > settingsOption.size()) {
                file = argument.substr(settingsOption.size() + 1);
            } else if (i + 1 < arguments.size()) {
                file = arguments[++i];
            } else {
                return {{}, QStringLiteral("--settings にはファイル名が要ります")};
            }
            if (file.empty()) return {{}, QStringLiteral("--settings のファイル名が空です")};
            // The program makes its own folder current before it reads the file.
            line.settingsFile = (startFolder / file).lexically_normal();
        } else {
            error = QStringLiteral("知らないオプションです: %1")
                        .arg(QString::fromStdU16String(hikyaku::fileNameText(argument)));
        }
        if (!error.isEmpty()) return {{}, error};
    }
    return {line, {}};
}

QString UsageText() {
    return QStringLiteral(
        "使い方: tansaku [--report | --json | --send] [--settings ファイル]\n"
        "       tansaku --help | --version\n");
}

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
               "                     (ドライブはバイト数の配列)。\n"
               "  --send             保存した設定でレポートをメールで送ります。ウィンドウや\n"
               "                     メッセージボックスは出さず、状況を標準エラーに書きます。\n"
               "                     終了コードは送信結果です (0 送信済み、1-14 失敗)。\n"
               "                     設定にログインのユーザー (SmtpUser) があるときの\n"
               "                     パスワードは、環境変数 TANSAKU_SMTP_PASSWORD、\n"
               "                     デスクトップのキーリング、端末への問い合わせ (入力は\n"
               "                     表示しません) の順に求めます。引数では渡せません。\n"
               "  --settings ファイル  この設定ファイルを使います "
               "(相対名は起動したフォルダから)。\n"
               "  --help             この説明を出します。\n"
               "  --version          版を出します。\n"
               "\n"
               "終了コード: 0 成功、64 コマンドラインの誤り、69 メール送信コンポーネントを\n"
               "作成できない (--send)、--send ではそのほか送信結果 1-14 (13 安全な接続が\n"
               "できない、14 ログインが拒否されたか使える方式がない)。\n");
}

QString VersionText() { return QStringLiteral("Tansaku " TANSAKU_VERSION "\n"); }

}  // namespace tansaku
