#include "app/terminal/command_line.h"

#include <QDir>

namespace tansaku {

CommandLineResult ParseCommandLine(const QStringList& arguments, const QString& startFolder) {
    CommandLine line;
    bool modeGiven = false;
    auto setMode = [&](Mode mode, const QString& option) -> QString {
        if (modeGiven && line.mode != mode)
            return QStringLiteral("%1 は他の動作と一緒には指定できません").arg(option);
        line.mode = mode;
        modeGiven = true;
        return {};
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString error;
        if (argument == QLatin1String("--report")) {
            error = setMode(Mode::Report, argument);
        } else if (argument == QLatin1String("--json")) {
            error = setMode(Mode::Json, argument);
        } else if (argument == QLatin1String("--send")) {
            error = setMode(Mode::Send, argument);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return {CommandLine{Mode::Help, {}}, {}};
        } else if (argument == QLatin1String("--version")) {
            return {CommandLine{Mode::Version, {}}, {}};
        } else if (argument == QLatin1String("--settings") ||
                   argument.startsWith(QLatin1String("--settings="))) {
            QString file;
            if (argument.size() > 10) {
                file = argument.mid(11);
            } else if (i + 1 < arguments.size()) {
                file = arguments[++i];
            } else {
                return {{}, QStringLiteral("--settings にはファイル名が要ります")};
            }
            if (file.isEmpty()) return {{}, QStringLiteral("--settings のファイル名が空です")};
            // The program makes its own folder current before it reads the file.
            line.settingsFile = QDir::cleanPath(QDir(startFolder).absoluteFilePath(file));
        } else {
            error = QStringLiteral("知らないオプションです: %1").arg(argument);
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
