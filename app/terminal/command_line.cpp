#include "app/terminal/command_line.h"

#include <QDir>

namespace tansaku {
namespace {

CommandLine modeOnly(Mode mode) {
    CommandLine line;
    line.mode = mode;
    return line;
}

}  // namespace

CommandLineResult ParseCommandLine(const QStringList& arguments, const QString& startFolder) {
    CommandLine line;
    bool modeGiven = false;
    QStringList paths;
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
        } else if (argument == QLatin1String("--read-reports")) {
            error = setMode(Mode::ReadReports, argument);
        } else if (argument == QLatin1String("--csv")) {
            line.csv = true;
        } else if (argument == QLatin1String("--latest")) {
            line.latest = true;
        } else if (argument == QLatin1String("--")) {
            for (++i; i < arguments.size(); ++i) paths << arguments[i];
        } else if (!argument.startsWith(u'-') || argument == QLatin1String("-")) {
            paths << argument;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return {modeOnly(Mode::Help), {}};
        } else if (argument == QLatin1String("--version")) {
            return {modeOnly(Mode::Version), {}};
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
    if (line.mode != Mode::ReadReports) {
        if (!paths.isEmpty())
            return {{}, QStringLiteral("知らない引数です: %1").arg(paths.front())};
        if (line.csv || line.latest)
            return {{},
                    QStringLiteral("%1 は --read-reports と一緒に指定します")
                        .arg(line.csv ? QStringLiteral("--csv") : QStringLiteral("--latest"))};
    } else if (paths.isEmpty()) {
        return {{}, QStringLiteral("--read-reports には読むメールのファイルかフォルダが要ります")};
    }
    for (const QString& path : paths)
        line.reportPaths << QDir::cleanPath(QDir(startFolder).absoluteFilePath(path));
    return {line, {}};
}

QString UsageText() {
    return QStringLiteral(
        "使い方: tansaku [--report | --json | --send] [--settings ファイル]\n"
        "       tansaku --read-reports [--csv] [--latest] パス...\n"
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
               "                     systemd のサービスとして動くときは、その資格情報\n"
               "                     ($CREDENTIALS_DIRECTORY/smtp-password) を環境変数の\n"
               "                     次に使います。\n"
               "  --read-reports パス...\n"
               "                     メールで届いたレポートを読み、一通一行の JSON Lines\n"
               "                     (--json と同じキーにメールの Date、From、Message-ID)\n"
               "                     を書きます。パスはメールのファイル (.eml)、Maildir の\n"
               "                     フォルダ、mbox のファイル、メールのファイルを置いた\n"
               "                     フォルダです。レポートでないメールは理由を標準エラーに\n"
               "                     一行書いて読み飛ばし、最後に数を書きます。\n"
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

QString VersionText() { return QStringLiteral("Tansaku " TANSAKU_VERSION "\n"); }

}  // namespace tansaku
