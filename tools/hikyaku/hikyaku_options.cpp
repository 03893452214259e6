#include "tools/hikyaku/hikyaku_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace hikyaku::cli {
namespace {

std::u16string text(const QString& value) { return value.toStdU16String(); }

bool isWholeNumber(const QString& value, int low, int high) {
    if (value.isEmpty() || value.size() > 6) return false;
    for (QChar c : value) {
        if (c < u'0' || c > u'9') return false;
    }
    const int number = value.toInt();
    return number >= low && number <= high;
}

// An open regular file, closed when it goes.
struct RegularFile {
    int fd = -1;
    mode_t mode = 0;
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Only a regular file has an end to read to: a device such as /dev/zero never ends, and
// opening a FIFO would wait for a writer. O_NONBLOCK keeps the open itself from waiting;
// the type is checked on what was opened. Empty when `file` is open, else why not.
QString openRegularFile(const QString& path, RegularFile& file) {
    const QByteArray name = QFile::encodeName(path);
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return QStringLiteral("通常のファイルではありません");
    file.mode = st.st_mode;
    return {};
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "使い方: hikyaku --server HOST [--port PORT] --from ADDRESS [--from-name NAME] --to LIST\n"
        "               [--subject TEXT] [--body TEXT | --body-file FILE] [--attach LIST]\n"
        "               [--timeout SECONDS] [--popup FLAG] [--gui | --no-gui]\n"
        "               [--starttls | --tls] [--user NAME [--password-file FILE]] [--ca-file "
        "FILE]\n"
        "       hikyaku --register | --unregister | --help\n");
}

QString helpText() {
    return usageText() +
           QStringLiteral(
               "\n"
               "日本語のメール (本文 ISO-2022-JP、件名と差出人名は符号化語、添付は base64) を\n"
               "SMTP で 1 通送ります。引数はすべて UTF-8 です。\n"
               "\n"
               "  --server HOST       SMTP サーバーのホスト名、IPv4 または IPv6 アドレス (必須)。\n"
               "                      名前のアドレスは IPv6、IPv4 とも順に試します\n"
               "  --port PORT         ポート番号 1〜65535 (既定 25)\n"
               "  --from ADDRESS      差出人アドレス: MAIL FROM と From ヘッダー (必須)\n"
               "  --from-name NAME    差出人の表示名 (From ヘッダーのみ)\n"
               "  --to LIST           宛先アドレス、複数は \";\" で区切る (必須)\n"
               "  --subject TEXT      件名\n"
               "  --body TEXT         本文 (改行は CR LF で送られます)\n"
               "  --body-file FILE    本文を UTF-8 のファイルから読む (LF または CR LF、CR LF "
               "で送信)\n"
               "  --attach LIST       添付ファイルのパス、複数は \",\" で区切る。相対パスは今の\n"
               "                      フォルダーを基に絶対パスにしてから渡します\n"
               "  --timeout SECONDS   応答を待つ時間の上限 0〜65 秒、0 は無制限 (既定 30)\n"
               "  --popup FLAG        1 でメッセージボックスを表示 (既定 0)\n"
               "  --gui               送信ウィンドウを表示する\n"
               "  --no-gui            ウィンドウを出さず、状態を標準エラー出力に書く\n"
               "                      (どちらもなければ、ディスプレイがあるときだけウィンドウ)\n"
               "  --starttls          EHLO のあと STARTTLS で暗号化する (ふつうはポート 587)\n"
               "  --tls               最初から TLS で接続する (ふつうはポート 465)\n"
               "                      どちらも証明書をシステムの認証局とサーバー名で検証し、\n"
               "                      暗号化できなければ送りません (平文に戻りません)\n"
               "  --user NAME         このユーザー名でログインする (AUTH PLAIN か AUTH LOGIN、\n"
               "                      --starttls か --tls のときだけ)\n"
               "  --password-file FILE  パスワードをファイルの 1 行目から読む (持ち主以外が\n"
               "                      読み書きできるファイルは使いません)。なければ環境変数\n"
               "                      HIKYAKU_PASSWORD、それもなければ端末で尋ねます (表示なし)。\n"
               "                      パスワードをコマンドラインで渡す方法はありません\n"
               "  --ca-file FILE      システムの認証局に加えて信頼する認証局 (PEM)\n"
               "  --register          このライブラリーをユーザーのコンポーネント登録に記録する\n"
               "  --unregister        その記録を消す\n"
               "  --help              この説明\n"
               "\n"
               "終了ステータス (送信結果):\n"
               "   0  送信しました (データ終了行にサーバーが 2xx で応答)\n"
               "   1  送信していません "
               "(タイムアウト、ウィンドウが閉じられた、ソケットの初期化失敗)\n"
               "   2  受信に失敗しました (データの送信中に拒否以外の応答が来たときも)\n"
               "   3  サーバーが接続を切りました\n"
               "   4  コマンドまたはメッセージ行を送信できませんでした (送信中に添付ファイルが\n"
               "      変わった、または読めなくなったときも。メッセージは終了せずに切断します)\n"
               "   5  サーバーの最初の応答が 220 ではありません\n"
               "   6  HELO への応答が 250 ではありません\n"
               "   7  MAIL FROM または最後以外の RCPT TO への応答が 250 ではありません\n"
               "   8  最後の RCPT TO への応答が 250 ではありません\n"
               "   9  DATA への応答が 354 ではありません\n"
               "  10  接続できませんでした (ソケットを作れない、名前を解決できない、接続の失敗)\n"
               "  11  サーバーがメッセージを受け付けませんでした (データ終了行への応答が 2 以外、\n"
               "      またはデータの送信中に 4xx か 5xx の応答)\n"
               "  12  要求が不正です (差出人・宛先・件名に改行や NUL などの制御文字、\n"
               "      アドレスに <、>、空白、ASCII 以外の文字、読めない添付ファイル、\n"
               "      読み込みの間に変わった添付ファイル、暗号化なしのログイン、読めない\n"
               "      --ca-file)。何も送っていません\n"
               "  13  暗号化した接続ができませんでした (STARTTLS がない・拒否された、\n"
               "      TLS のハンドシェイクの失敗、証明書またはサーバー名を検証できない)\n"
               "  14  ログインできませんでした (サーバーが拒否した、使える認証方式がない)\n"
               "  64  コマンドラインの誤り (必須のオプションがない、値が不正)\n"
               "  66  --body-file を読めません\n"
               "  73  --register / --unregister で登録を書けません\n");
}

ParseResult parseArguments(const QStringList& arguments) {
    Options options;
    SendRequest& r = options.request;
    r.SmtpPort = u"25";
    r.PopupMessageFlag = u"0";
    r.AutoRun = u"1";
    r.AutoExit = u"1";
    r.TimedOut = u"30";
    bool haveServer = false, haveFrom = false, haveTo = false, haveBody = false;
    bool haveGui = false, haveNoGui = false;
    Action action = Action::Send;

    auto fail = [](QString why) { return ParseResult{std::nullopt, std::move(why)}; };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inlineValue;
        if (name.startsWith(u"--")) {
            if (const qsizetype eq = name.indexOf(u'='); eq > 2) {
                inlineValue = name.mid(eq + 1);
                name = name.left(eq);
            }
        }
        auto flag = [&](Action a) -> bool {
            if (inlineValue) return false;
            action = a;
            return true;
        };
        if (name == u"--help" || name == u"-h") {
            if (!flag(Action::Help)) return fail(name + QStringLiteral(" は値をとりません"));
            continue;
        }
        if (name == u"--register" || name == u"--unregister") {
            if (!flag(name == u"--register" ? Action::Register : Action::Unregister))
                return fail(name + QStringLiteral(" は値をとりません"));
            continue;
        }
        if (name == u"--starttls" || name == u"--tls") {
            if (inlineValue) return fail(name + QStringLiteral(" は値をとりません"));
            const std::u16string mode = name == u"--tls" ? u"tls" : u"starttls";
            if (!r.Options.Security.empty() && r.Options.Security != mode)
                return fail(QStringLiteral("--starttls と --tls はどちらか 1 つだけです"));
            r.Options.Security = mode;
            continue;
        }
        if (name == u"--password") {
            // Another user of the machine could read it in the process list.
            return fail(QStringLiteral(
                "パスワードはコマンドラインでは渡せません (--password-file、環境変数 "
                "HIKYAKU_PASSWORD、または端末で入力)"));
        }
        if (name == u"--gui" || name == u"--no-gui") {
            if (inlineValue) return fail(name + QStringLiteral(" は値をとりません"));
            (name == u"--gui" ? haveGui : haveNoGui) = true;
            continue;
        }
        static const QStringList valued = {
            "--server",  "--port", "--from",          "--from-name", "--to",
            "--subject", "--body", "--body-file",     "--attach",    "--timeout",
            "--popup",   "--user", "--password-file", "--ca-file"};
        if (!valued.contains(name))
            return fail(QStringLiteral("知らないオプションです: ") + arguments[i]);
        QString value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return fail(name + QStringLiteral(" に値がありません"));
        }

        if (name == u"--server") {
            if (value.isEmpty()) return fail(QStringLiteral("--server が空です"));
            r.SmtpServer = text(value);
            haveServer = true;
        } else if (name == u"--port") {
            if (!isWholeNumber(value, 1, 65535))
                return fail(QStringLiteral("--port は 1〜65535 の数です: ") + value);
            r.SmtpPort = text(QString::number(value.toInt()));
        } else if (name == u"--from") {
            if (value.isEmpty()) return fail(QStringLiteral("--from が空です"));
            r.SmtpFrom = text(value);
            haveFrom = true;
        } else if (name == u"--from-name") {
            r.SmtpFromName = text(value);
        } else if (name == u"--to") {
            if (value.trimmed().isEmpty()) return fail(QStringLiteral("--to が空です"));
            r.SmtpTo = text(value);
            haveTo = true;
        } else if (name == u"--subject") {
            r.SmtpSubject = text(value);
        } else if (name == u"--body" || name == u"--body-file") {
            if (haveBody)
                return fail(QStringLiteral("--body と --body-file はどちらか 1 つだけです"));
            haveBody = true;
            if (name == u"--body") {
                r.SmtpMessage = toCrLf(text(value));
            } else {
                if (value.isEmpty()) return fail(QStringLiteral("--body-file が空です"));
                options.bodyFile = value;
            }
        } else if (name == u"--attach") {
            r.SmtpFile = text(value);
        } else if (name == u"--timeout") {
            if (!isWholeNumber(value, 0, 65))
                return fail(QStringLiteral("--timeout は 0〜65 の秒数です: ") + value);
            r.TimedOut = text(QString::number(value.toInt()));
        } else if (name == u"--popup") {
            r.PopupMessageFlag = text(value);
        } else if (name == u"--user") {
            if (value.isEmpty()) return fail(QStringLiteral("--user が空です"));
            r.Options.UserName = text(value);
        } else if (name == u"--password-file") {
            if (value.isEmpty()) return fail(QStringLiteral("--password-file が空です"));
            options.passwordFile = value;
        } else if (name == u"--ca-file") {
            if (value.isEmpty()) return fail(QStringLiteral("--ca-file が空です"));
            r.Options.CAFile = text(QFileInfo(value).absoluteFilePath());
        }
    }
    if (haveGui && haveNoGui)
        return fail(QStringLiteral("--gui と --no-gui はどちらか 1 つだけです"));
    options.window = haveGui     ? WindowChoice::Gui
                     : haveNoGui ? WindowChoice::NoGui
                                 : WindowChoice::Automatic;
    options.action = action;
    if (action == Action::Send) {
        if (!haveServer) return fail(QStringLiteral("--server がありません"));
        if (!haveFrom) return fail(QStringLiteral("--from がありません"));
        if (!haveTo) return fail(QStringLiteral("--to がありません"));
        if (!options.passwordFile.isEmpty() && r.Options.UserName.empty())
            return fail(QStringLiteral("--password-file は --user と一緒に使います"));
        if (!r.Options.UserName.empty() && r.Options.Security.empty())
            return fail(QStringLiteral(
                "ログインには --starttls か --tls が必要です (パスワードを平文では送りません)"));
    }
    return ParseResult{std::move(options), {}};
}

std::u16string toCrLf(std::u16string_view in) {
    std::u16string out;
    out.reserve(in.size() + in.size() / 32);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) out += u'\r';
        out += in[i];
    }
    return out;
}

std::optional<std::u16string> readBodyFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<std::u16string> {
        if (error) {
            *error = QStringLiteral("本文のファイルを読めません: ") + path + QStringLiteral(" (") +
                     why + QStringLiteral(")");
        }
        return std::nullopt;
    };
    RegularFile file;
    if (const QString why = openRegularFile(path, file); !why.isEmpty()) return fail(why);
    const int fd = file.fd;
    try {
        QByteArray bytes;
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
            if (n == 0) break;
            bytes.append(chunk, static_cast<qsizetype>(n));
        }
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        return toCrLf(QString::fromUtf8(bytes).toStdU16String());
    } catch (const std::exception&) {
        // Too large to hold (or QByteArray's own limit): refused, not half read.
        return fail(QStringLiteral("大きすぎて読み込めません"));
    }
}

std::optional<std::u16string> readPasswordFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<std::u16string> {
        if (error) {
            *error = QStringLiteral("パスワードのファイルを使えません: ") + path +
                     QStringLiteral(" (") + why + QStringLiteral(")");
        }
        return std::nullopt;
    };
    RegularFile file;
    if (const QString why = openRegularFile(path, file); !why.isEmpty()) return fail(why);
    const int fd = file.fd;
    if ((file.mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("持ち主以外も読み書きできます。chmod 600 にしてください"));
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            explicit_bzero(chunk, sizeof chunk);
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > 64 * 1024) break;  // a password is one short line
    }
    explicit_bzero(chunk, sizeof chunk);
    const std::size_t end = bytes.find_first_of("\r\n");
    std::u16string password =
        QString::fromUtf8(bytes.data(),
                          static_cast<qsizetype>(end == std::string::npos ? bytes.size() : end))
            .toStdU16String();
    explicit_bzero(bytes.data(), bytes.size());
    return password;
}

std::u16string absoluteAttachments(std::u16string_view list, const QString& folder) {
    if (list.empty()) return {};
    const QDir base(folder);
    QStringList pieces = QString::fromStdU16String(std::u16string(list)).split(u',');
    for (QString& piece : pieces) {
        if (!piece.isEmpty() && QFileInfo(piece).isRelative())
            piece = QDir::cleanPath(base.absoluteFilePath(piece));
    }
    return pieces.join(u',').toStdU16String();
}

}  // namespace hikyaku::cli
