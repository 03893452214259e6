// The hikyaku program's command line: what reaches SendEmail, what is refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "tools/hikyaku/hikyaku_options.h"

using namespace hikyaku::cli;

namespace {

QStringList args(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

const QStringList kRequired =
    args({"--server", "mail.example.jp", "--from", "a@example.jp", "--to", "b@example.jp"});

}  // namespace

TEST(pkgCliOptions, DefaultsOfAMinimalCommandLine) {
    const ParseResult parsed = parseArguments(kRequired);
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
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
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    const hikyaku::SendRequest& r = parsed.options->request;
    EXPECT_EQ(r.SmtpPort, u"587");
    EXPECT_EQ(r.SmtpFromName, u"山田 太郎");
    EXPECT_EQ(r.SmtpTo, u"c@x.jp;d@x.jp");  // the last --to counts
    EXPECT_EQ(r.SmtpSubject, u"月次報告");
    EXPECT_EQ(r.SmtpMessage, u"一行目\r\n二行目\r\n三行目");
    EXPECT_EQ(r.SmtpFile, u"/a.txt,b.bin");  // made absolute later, in absoluteAttachments
    EXPECT_EQ(r.TimedOut, u"5");
    EXPECT_EQ(r.PopupMessageFlag, u"1.0");  // the job reads the flag
    EXPECT_EQ(parsed.options->window, WindowChoice::NoGui);

    const ParseResult gui = parseArguments(kRequired + args({"--gui", "--body-file", "x.txt"}));
    ASSERT_TRUE(gui.options);
    EXPECT_EQ(gui.options->window, WindowChoice::Gui);
    EXPECT_EQ(gui.options->bodyFile, QStringLiteral("x.txt"));
}

TEST(pkgCliOptions, ActionsWithoutAMail) {
    struct Case {
        QStringList arguments;
        Action action;
    };
    const Case cases[] = {{args({"--help"}), Action::Help},
                          {args({"-h"}), Action::Help},
                          {args({"--server", "x", "--help"}), Action::Help},
                          {args({"--register"}), Action::Register},
                          {args({"--unregister"}), Action::Unregister}};
    for (const Case& c : cases) {
        const ParseResult parsed = parseArguments(c.arguments);
        ASSERT_TRUE(parsed.options) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.options->action, c.action);
    }
}

TEST(pkgCliOptions, RefusesBadCommandLines) {
    struct Case {
        QStringList arguments;
        const char* named;  // the error text names this
    };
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
        {kRequired + args({"--verbose"}), "--verbose"},
        {kRequired + args({"stray"}), "stray"},
        {kRequired + args({"--starttls", "--tls"}), "--tls"},
        {kRequired + args({"--tls=1"}), "--tls"},
        {kRequired + args({"--tls", "--user", "u", "--password", "secret"}), "HIKYAKU_PASSWORD"},
        {kRequired + args({"--user", "u"}), "--starttls"},
        {kRequired + args({"--tls", "--password-file", "p"}), "--user"},
        {kRequired + args({"--tls", "--user", ""}), "--user"},
        {kRequired + args({"--ca-file", ""}), "--ca-file"},
    };
    for (const Case& c : cases) {
        const ParseResult parsed = parseArguments(c.arguments);
        EXPECT_FALSE(parsed.options) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.named)))
            << c.arguments.join(' ').toStdString() << " -> " << parsed.error.toStdString();
    }
}

TEST(pkgCliOptions, HelpExplainsEveryOptionAndOutcome) {
    const QString help = helpText();
    for (const char* option :
         {"--server",         "--port",     "--from",      "--from-name", "--to",
          "--subject",        "--body",     "--body-file", "--attach",    "--timeout",
          "--popup",          "--gui",      "--no-gui",    "--register",  "--unregister",
          "--help",           "--starttls", "--tls",       "--user",      "--password-file",
          "HIKYAKU_PASSWORD", "--ca-file"}) {
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    }
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 64, 66, 73}) {
        const QString line = QStringLiteral("%1  ").arg(status, 4);
        EXPECT_TRUE(help.contains(u'\n' + line)) << status;
    }
}

TEST(pkgCliOptions, LineEndsBecomeCrLf) {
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

TEST(pkgCliOptions, BodyFileIsUtf8WithEitherLineEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("本文.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\xEF\xBB\xBF"
        "\xE4\xBA\x8C\xE8\xA1\x8C\n"
        ".dot\r\nend\n");  // BOM, 二行, mixed ends
    file.close();
    QString error;
    const auto body = readBodyFile(path, &error);
    ASSERT_TRUE(body) << error.toStdString();
    EXPECT_EQ(*body, u"二行\r\n.dot\r\nend\r\n");

    EXPECT_FALSE(readBodyFile(dir.filePath(QStringLiteral("missing.txt")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.txt")));
    EXPECT_FALSE(readBodyFile(dir.path(), &error));  // a folder is not a body
}

TEST(pkgCliOptions, RelativeAttachmentsBecomeAbsolute) {
    const QString base = QStringLiteral("/home/taro/docs");
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a.txt", u"/home/taro/docs/a.txt"},
        {u"/tmp/x.bin,sub/../y.pdf", u"/tmp/x.bin,/home/taro/docs/y.pdf"},
        {u"a.txt,,b.txt", u"/home/taro/docs/a.txt,,/home/taro/docs/b.txt"},  // stray "," kept
        {u"報告書.xlsx", u"/home/taro/docs/報告書.xlsx"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(absoluteAttachments(in, base), out);
}

TEST(pkgCliOptions, SecurityAndLoginReachTheOptions) {
    const ParseResult parsed =
        parseArguments(kRequired + args({"--starttls", "--user", "taro", "--password-file", "pw",
                                         "--ca-file", "/etc/ca.pem"}));
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    const hikyaku::SendOptions& o = parsed.options->request.Options;
    EXPECT_EQ(o.Security, u"starttls");
    EXPECT_EQ(o.UserName, u"taro");
    EXPECT_EQ(o.Password, u"");  // read later, from the file, never from the line
    EXPECT_EQ(o.CAFile, u"/etc/ca.pem");
    EXPECT_EQ(parsed.options->passwordFile, QStringLiteral("pw"));
    const ParseResult tls = parseArguments(kRequired + args({"--tls", "--tls"}));
    ASSERT_TRUE(tls.options);
    EXPECT_EQ(tls.options->request.Options.Security, u"tls");
    EXPECT_FALSE(parseArguments(kRequired).options->request.Options.extended());
}

TEST(pkgCliOptions, APasswordFileIsReadOnlyWhenPrivate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "s\xC3\xA9"
        "cret\r\nsecond line\n");
    file.close();
    struct Case {
        QFileDevice::Permissions permissions;
        bool read;
    };
    const Case cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
        {QFileDevice::ReadOwner | QFileDevice::ReadGroup, false},
        {QFileDevice::ReadOwner | QFileDevice::ReadOther, false},
        {QFileDevice::ReadOwner | QFileDevice::WriteOther, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        QString error;
        const auto password = readPasswordFile(path, &error);
        EXPECT_EQ(password.has_value(), c.read) << error.toStdString();
        if (password) EXPECT_EQ(*password, u"s\u00e9cret");
    }
    QString error;
    EXPECT_FALSE(readPasswordFile(dir.path(), &error));  // a folder
    EXPECT_FALSE(readPasswordFile(dir.filePath(QStringLiteral("none")), &error));
}
