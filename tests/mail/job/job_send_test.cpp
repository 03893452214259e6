// SPDX-License-Identifier: MIT
// The whole send job through clsSendEmail::SendEmail, against a scripted SMTP server on
// 127.0.0.1, with a recording send window and recording window services.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text/cp932.h"
#include "base/window/recording_services.h"
#include "job_fake_window.h"
#include "job_scripted_server.h"
#include "mail/job/bas_send_email.h"
#include "mail/job/cls_send_email.h"
#include "mail/job/send_job.h"
#include "mail/net/bas_wsock.h"
#include "mail/net/socket_notices_posix.h"
#include "mail/smtp/compose_message.h"
#include "tests/support/qt_app_environment.h"

using hikyaku::SendRequest;
using jobtest::FakeWindow;
using jobtest::ScriptedServer;
using tansaku::ui::MessageIcon;

namespace {

// The initializer runs before main, so the environment is registered before the tests start, as
// gtest requires. Gtest takes ownership of the pointer and deletes it; nothing here reads the
// variable, hence maybe_unused.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);

std::u16string u(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }

// The expected name comes from the same LocalComputerName the product library offers, so this line
// alone would not notice a wrong name; the jobComputerName test compares that function with
// gethostname.
std::string heloLine() { return "HELO " + hikyaku::cp932::encode(hikyaku::LocalComputerName()); }

// A request that succeeds against kAccepted without anyone at the window: one recipient, no
// attachment, pop-ups on, automatic start and close, and a watchdog of 5 seconds. All fields are
// text, the port and the flags too, so tests can put malformed values in them. Each test changes
// just the fields it is about.
SendRequest basicRequest(std::uint16_t port) {
    SendRequest r;
    r.SmtpServer = u"127.0.0.1";
    r.SmtpPort = u(std::to_string(port));
    r.SmtpFrom = u"sender@example.com";
    r.SmtpFromName = u"";
    r.SmtpTo = u"rcpt@example.com";
    r.SmtpSubject = u"Test";
    r.SmtpMessage = u"Hello\r\nWorld";
    r.SmtpFile = u"";
    r.PopupMessageFlag = u"1";
    r.AutoRun = u"1";
    r.AutoExit = u"1";
    r.TimedOut = u"5";
    return r;
}

// Runs one whole job and returns its outcome number; the call blocks until the job has ended. The
// component is new for each call, so whatever one call leaves for the next lives outside it, in
// TheSendJob() or the installed hooks.
int send(const SendRequest& r) {
    hikyaku::clsSendEmail component;
    return component.SendEmail(r.SmtpServer, r.SmtpPort, r.SmtpFrom, r.SmtpFromName, r.SmtpTo,
                               r.SmtpSubject, r.SmtpMessage, r.SmtpFile, r.PopupMessageFlag,
                               r.AutoRun, r.AutoExit, r.TimedOut);
}

// The dialogue up to the server's answer to the end of the data, for one recipient.
const std::string kToData =
    "S: 220 test ready\n"
    "C: HELO *\n"
    "S: 250 hello\n"
    "C: MAIL FROM:<sender@example.com>\n"
    "S: 250 sender ok\n"
    "C: RCPT TO:<rcpt@example.com>\n"
    "S: 250 recipient ok\n"
    "C: DATA\n"
    "S: 354 go ahead\n"
    "D:\n";
// It must stay below kToData: strings at namespace scope are initialized in the order of their
// definitions, and this one copies the other. kToData ends with the three characters of "D:\n",
// which some tests cut off with substr(0, size - 3) to put another step in place of the data step.
const std::string kAccepted = kToData + "S: 250 queued\n";

// What must reach the server for a composed message, written independently of the job:
// every line with a leading dot doubled, then CR LF "." CR LF.
std::string expectedData(const SendRequest& r) {
    // Composes the message a second time from the same request. That gives the bytes the job sent
    // only because the fixture fixes the Date and the Message-ID, which would otherwise differ
    // between the two compositions.
    hikyaku::ComposedMessage m;
    std::u16string error;
    EXPECT_TRUE(hikyaku::ComposeMessage(r, m, error));
    const std::string text = hikyaku::cp932::encode(m.MailText);
    std::string out;
    std::size_t start = 0;
    // Example: the text "a\r\n.b" gives "a\r\n" and then "..b\r\n". A last line without a line end
    // gets one, since end becomes the size of the text and start moves past it. A text that
    // already ends in CR LF leaves start equal to the size, so no extra empty line is added here.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        out += (!line.empty() && line[0] == '.' ? "." : "") + line + "\r\n";
        start = end + 2;
    }
    // Each line above already ends in CR LF, so the CR LF that opens this terminator shows on the
    // wire as an empty line before the dot.
    return out + "\r\n.\r\n";
}

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Surrounds each test with a fake window, recording services and a fixed message stamp, then
// checks that the job left nothing behind. The window record and the hooks are static or global,
// so they outlive a test and have to be reset here; a derived fixture that overrides SetUp or
// TearDown must call these.
class jobSend : public ::testing::Test {
  protected:
    void SetUp() override {
        // The job asks this factory for its window and hands over the events the window has to
        // report to, so tests can press buttons through FakeWindow without a display.
        hikyaku::SetSendWindowFactory(
            [](hikyaku::SendWindowEvents& events) { return std::make_unique<FakeWindow>(events); });
        // The record is shared by all fake windows. Without this reset the statuses and unloads of
        // the previous test would count in this one, and tests that run several jobs repeat the
        // reset between them.
        FakeWindow::last() = {};
        FakeWindow::onStatus() = nullptr;
        FakeWindow::noUser() = false;
        // The job's message and expectedData's must carry the same Date and Message-ID.
        hikyaku::SetMessageStampSource([](std::u16string_view) {
            return hikyaku::MessageStamp{u"Fri, 18 Dec 2026 17:49:08 +0900",
                                         u"<20261218084908.0123456789abcdef@example.com>"};
        });
    }
    void TearDown() override {
        hikyaku::SetMessageStampSource({});
        // Some callbacks capture local variables of their test by reference, such as `seen` or
        // `nested`. Left installed, they would write to dead variables during the next test.
        FakeWindow::onStatus() = nullptr;
        hikyaku::SetSendWindowFactory({});
        // Every job releases the socket library it started.
        std::u16string text;
        // This cleanup is one more than the jobs owe, so it is expected to fail with -1. If a job
        // had kept its start of the library, the call would find something to release and the test
        // that leaked it would fail.
        EXPECT_EQ(hikyaku::WinsockCleanup(text), -1);
        EXPECT_EQ(hikyaku::TheSendJob().CreatedSocket, hikyaku::InvalidSocket);
        EXPECT_EQ(hikyaku::TheSendJob().DataSocket, hikyaku::InvalidSocket);
    }

    const FakeWindow::Record& window() const { return FakeWindow::last(); }

    // scope_ refers to services_, so the order of the two members matters: scope_ is built second
    // and destroyed first. Both exist before SetUp and until after TearDown, so each job of a test
    // finds the recording services installed.
    tansaku::ui::RecordingServices services_{false};
    tansaku::ui::ScopedServices scope_{services_};
};

}  // namespace

TEST_F(jobSend, DeliversTheMessageWithTheExactCommandsAndData) {
    ScriptedServer server(kAccepted);
    const SendRequest request = basicRequest(server.port());
    EXPECT_EQ(send(request), 0);
    server.finish();

    // Calling front() is fine although the vector is normally empty: gtest evaluates what is
    // streamed after an EXPECT only when the check fails, and then there is at least one problem.
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    const std::vector<std::string> lines = {heloLine(), "MAIL FROM:<sender@example.com>",
                                            "RCPT TO:<rcpt@example.com>", "DATA"};
    EXPECT_EQ(server.lines(), lines);
    EXPECT_EQ(server.data(), expectedData(request));
    // Nothing after the data: no QUIT.
    EXPECT_TRUE(server.received().ends_with("\r\n.\r\n"));

    EXPECT_EQ(window().caption, q("メール送信"));
    EXPECT_TRUE(window().placed);
    EXPECT_EQ(window().title, q("メール送信完了！"));
    // Compared as a whole list, so a step that is reported twice, left out or out of order fails
    // here.
    EXPECT_EQ(window().progress, (std::vector<int>{10, 20, 30, 40, 50, 100}));
    // An ASSERT, because front() and back() below need at least one status. Of the texts, the
    // first and the last are pinned to their places; those in between only have to occur.
    ASSERT_FALSE(window().statuses.empty());
    EXPECT_EQ(window().statuses.front(), q("ソケットを初期化しています･･･"));
    EXPECT_TRUE(window().statuses.contains(q("ソケットの初期化が完了しました！")));
    EXPECT_TRUE(window().statuses.contains(q("127.0.0.1に接続しています･･･")));
    EXPECT_TRUE(window().statuses.contains(q("127.0.0.1に接続しました！")));
    EXPECT_TRUE(window().statuses.contains(q("220 test ready\r\n")));
    EXPECT_TRUE(window().statuses.contains(q("MAIL FROM:<sender@example.com>\r\n")));
    EXPECT_EQ(window().statuses.back(), q("メッセージが送信されました！"));
    // One entry for each request to close the window. It is 1 when the job or the window's close
    // button closes it, and 0 when a test uses the close box.
    EXPECT_EQ(window().queryUnloads, std::vector<int>{1});

    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("メッセージが送信されました！"));
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].caption), q("メール送信"));
    EXPECT_EQ(services_.boxes[0].icon, MessageIcon::Information);
    EXPECT_FALSE(services_.busyPointer());
}

// One dialogue that goes a particular way, with what the user is left with. `to` may hold several
// addresses separated by semicolons, and a `status` that ends in "*" is compared as a prefix.
struct DialogueCase {
    const char* name;
    std::string script;
    const char* to;
    int outcome;
    const char* status;  // the last status text
    const char* box;     // the one message box, "" for none
    MessageIcon icon;
};

// Test names show the case's name, not its bytes.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class jobDialogue : public jobSend, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(jobDialogue, EndsWithItsOutcome) {
    const DialogueCase& c = GetParam();
    ScriptedServer server(c.script);
    SendRequest request = basicRequest(server.port());
    request.SmtpTo = u(c.to);
    // Shortens the case with the silent server to one second. The other dialogues answer at once,
    // so the low limit does not touch them.
    request.TimedOut = u"1";
    EXPECT_EQ(send(request), c.outcome);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    ASSERT_FALSE(window().statuses.empty());
    // "HELO *" becomes the prefix "HELO ", because the rest of that line is the name of the
    // machine running the test. It belongs to the timeout case: with pop-ups on, the timeout is
    // told in the box and the status line keeps the last command.
    const QString status = q(c.status);
    if (status.endsWith('*')) {
        EXPECT_TRUE(window().statuses.back().startsWith(status.chopped(1)))
            << window().statuses.back().toStdString();
    } else {
        EXPECT_EQ(window().statuses.back(), status);
    }
    if (*c.box) {
        ASSERT_EQ(services_.boxes.size(), 1u);
        EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), q(c.box));
        EXPECT_EQ(services_.boxes[0].icon, c.icon);
    } else {
        EXPECT_TRUE(services_.boxes.empty());
    }
    // A failed job must not look like a finished one anywhere: neither the title nor any earlier
    // status may claim success.
    if (c.outcome != 0) {
        EXPECT_NE(window().title, q("メール送信完了！"));
        EXPECT_FALSE(window().statuses.contains(q("メッセージが送信されました！")));
    }
}

// Scripts are built by appending steps to these beginnings. kToRecipients stops before the first
// RCPT so that a case can supply its own recipients.
const std::string kGreeted = "S: 220 test ready\nC: HELO *\n";
const std::string kToRecipients = kGreeted +
                                  "S: 250 hello\n"
                                  "C: MAIL FROM:<sender@example.com>\n"
                                  "S: 250 sender ok\n";

INSTANTIATE_TEST_SUITE_P(
    Steps, jobDialogue,
    ::testing::Values(
        DialogueCase{"GreetingRefused", "S: 554 no service\n", "rcpt@example.com", 5,
                     "SMTPエラー: 554 no service\r\n", "SMTPエラー: 554 no service\r\n",
                     MessageIcon::Exclamation},
        DialogueCase{"HeloRefused", kGreeted + "S: 501 who are you\n", "rcpt@example.com", 6,
                     "SMTPエラー: 501 who are you\r\n", "SMTPエラー: 501 who are you\r\n",
                     MessageIcon::Exclamation},
        DialogueCase{"SenderRefused",
                     kGreeted + "S: 250 hello\nC: MAIL FROM:<sender@example.com>\nS: 550 no\n",
                     "rcpt@example.com", 7, "SMTPエラー: 550 no\r\n", "SMTPエラー: 550 no\r\n",
                     MessageIcon::Exclamation},
        DialogueCase{"FirstOfTwoRecipientsRefused",
                     kToRecipients + "C: RCPT TO:<a@example.com>\nS: 550 unknown a\n",
                     "a@example.com; b@example.com", 7, "SMTPエラー: 550 unknown a\r\n",
                     "SMTPエラー: 550 unknown a\r\n", MessageIcon::Exclamation},
        DialogueCase{"LastRecipientRefused",
                     kToRecipients +
                         "C: RCPT TO:<a@example.com>\nS: 250 ok\nC: RCPT TO:<b@example.com>\n"
                         "S: 550 unknown b\n",
                     "a@example.com; b@example.com", 8, "SMTPエラー: 550 unknown b\r\n",
                     "SMTPエラー: 550 unknown b\r\n", MessageIcon::Exclamation},
        DialogueCase{
            "TrailingSemicolonSendsAnEmptyLastRecipient",
            kToRecipients + "C: RCPT TO:<a@example.com>\nS: 250 ok\nC: RCPT TO:<>\nS: 501 empty\n",
            "a@example.com;", 8, "SMTPエラー: 501 empty\r\n", "SMTPエラー: 501 empty\r\n",
            MessageIcon::Exclamation},
        DialogueCase{"DataRefused",
                     kToRecipients + "C: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\n"
                                     "S: 503 bad sequence\n",
                     "rcpt@example.com", 9, "SMTPエラー: 503 bad sequence\r\n",
                     "SMTPエラー: 503 bad sequence\r\n", MessageIcon::Exclamation},
        DialogueCase{"MessageRefusedAtTheEnd", kToData + "S: 554 5.7.1 spam\n", "rcpt@example.com",
                     11, "SMTPエラー: 554 5.7.1 spam\r\n", "SMTPエラー: 554 5.7.1 spam\r\n",
                     MessageIcon::Exclamation},
        DialogueCase{"ServerClosesAfterHelo", kGreeted + "X:\n", "rcpt@example.com", 3,
                     "切断されています！", "切断されています！", MessageIcon::Information},
        DialogueCase{"ServerResetsAfterHelo", kGreeted + "R:\n", "rcpt@example.com", 2,
                     "リモートホストから切断された。",
                     "アプリケーションエラー！\r\nリモートホストから切断された。",
                     MessageIcon::Exclamation},
        DialogueCase{"SilentServerTimesOut", kGreeted + "Q:\n", "rcpt@example.com", 1, "HELO *",
                     "タイムアウトが発生しました！", MessageIcon::Exclamation},
        DialogueCase{"AMultiLineReplyIsJudgedByItsFinalLine",
                     kGreeted + "S: 250-hello\nS: 550 rejected\n", "rcpt@example.com", 6,
                     "SMTPエラー: 250-hello\r\n550 rejected\r\n",
                     "SMTPエラー: 250-hello\r\n550 rejected\r\n", MessageIcon::Exclamation},
        DialogueCase{"NotAReplyLineIsJudgedAtOnce", "S: hello there\n", "rcpt@example.com", 5,
                     "SMTPエラー: hello there\r\n", "SMTPエラー: hello there\r\n",
                     MessageIcon::Exclamation}),
    [](const auto& info) { return std::string(info.param.name); });

// The message lines of a body large enough to fill the socket, so that a reply can come
// while the data is still going out.
std::u16string largeBody(int lines = 120000) {
    // A line is 46 characters and CR LF, 48 bytes, so the default of 120000 lines is 5.76 million
    // bytes. No line starts with a dot, so the dot doubling does not change that size.
    std::u16string body;
    for (int i = 0; i < lines; ++i) body += u"a line of the message body that is long enough\r\n";
    return body;
}

// Keeps the event loop running while a message box is "open", as a modal box does.
void keepBoxOpen(tansaku::ui::RecordingServices& services, int ms) {
    // The lambda copies ms because it runs long after this function has returned. Without a wait
    // flag processEvents returns as soon as nothing is pending, so the loop keeps polling until ms
    // have passed; socket notices and timers of the job are delivered meanwhile, which is the
    // point of these tests.
    services.onMessageBox = [ms](const tansaku::ui::MessageBoxCall&) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
}

// Scripts that refuse a step and then hang up. The texts are covered by jobDialogue; here the
// outcome and the number of boxes matter.
struct FirstEndingCase {
    const char* name;
    std::string script;
    int outcome;
};

void PrintTo(const FirstEndingCase& c, std::ostream* os) { *os << c.name; }

class jobFirstEnding : public jobSend, public ::testing::WithParamInterface<FirstEndingCase> {};

// The server hangs up while the failure box is open: the one box and the outcome are
// those of the failure.
TEST_P(jobFirstEnding, DecidesTheOutcome) {
    ScriptedServer server(GetParam().script);
    // 300 ms is ample for the server's close to arrive over loopback while the box is still up, so
    // the job sees the disconnection before its first ending is complete.
    keepBoxOpen(services_, 300);
    EXPECT_EQ(send(basicRequest(server.port())), GetParam().outcome);
    server.finish();
    EXPECT_EQ(services_.boxes.size(), 1u);
    // If the hang-up were handled as an ending of its own, this text would appear, a second box
    // would follow and the outcome could become 3, as in ServerClosesAfterHelo.
    EXPECT_FALSE(window().statuses.contains(q("切断されています！")));
}

// Covers the same six steps at which a reply can be refused as jobDialogue does, each followed by
// "X:" so that the connection closes right after the refusal.
INSTANTIATE_TEST_SUITE_P(
    Failures, jobFirstEnding,
    ::testing::Values(FirstEndingCase{"Greeting", "S: 554 no service\nX:\n", 5},
                      FirstEndingCase{"Helo", kGreeted + "S: 501 no\nX:\n", 6},
                      FirstEndingCase{"Sender",
                                      kGreeted + "S: 250 hello\nC: MAIL FROM:<sender@example.com>\n"
                                                 "S: 550 no\nX:\n",
                                      7},
                      FirstEndingCase{
                          "Recipient",
                          kToRecipients + "C: RCPT TO:<rcpt@example.com>\nS: 550 no\nX:\n", 8},
                      FirstEndingCase{"Data",
                                      kToRecipients + "C: RCPT TO:<rcpt@example.com>\nS: 250 ok\n"
                                                      "C: DATA\nS: 503 no\nX:\n",
                                      9},
                      FirstEndingCase{"Message", kToData + "S: 554 spam\nX:\n", 11}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply while the data still goes out belongs to no command of ours: it ends the job,
// and nothing that comes after it is taken as the answer to the data.
TEST_F(jobSend, AReplyDuringTheDataEndsTheJob) {
    // Even a positive reply ends the job here: "250 ok" gives 2, while replies of the 4xx and 5xx
    // kind give 11, the number of a refused message.
    const struct {
        const char* reply;
        int outcome;
    } cases[] = {{"250 ok", 2}, {"452 no room", 11}, {"554 rejected", 11}};
    for (const auto& c : cases) {
        FakeWindow::last() = {};
        services_.boxes.clear();
        // Cuts the final "D:\n" and lets the server wait before it replies and again before it
        // reads. Nothing is read during the waits, so the large body fills the buffers and the
        // reply arrives with data still unsent. The "250 queued" at the end is the bait: a job
        // that took it as its answer would return 0.
        ScriptedServer server(kToData.substr(0, kToData.size() - 3) + "W: 300\nS: " + c.reply +
                              "\nW: 300\nD:\nS: 250 queued\n");
        SendRequest request = basicRequest(server.port());
        request.SmtpMessage = largeBody();
        EXPECT_EQ(send(request), c.outcome) << c.reply;
        // The problems of the server are not checked, because the client leaves in the middle of
        // the data and the remaining steps cannot be completed.
        server.finish();
        const QString text = q("SMTPエラー: ") + q(c.reply) + q("\r\n");
        EXPECT_EQ(window().statuses.back(), text);
        ASSERT_EQ(services_.boxes.size(), 1u);
        EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), text);
    }
}

TEST_F(jobSend, AFailedConnectionStaysOutcome10WhileItsBoxIsOpen) {
    // The box stays open for 1.5 seconds and the watchdog is set to 1 second, so a watchdog still
    // running after the failure would fire under the box and show itself as a second box or as
    // outcome 1.
    keepBoxOpen(services_, 1500);
    SendRequest request = basicRequest(jobtest::ClosedPort());
    request.TimedOut = u"1";  // would fire while the box is open
    EXPECT_EQ(send(request), 10);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), q("接続できませんでした！"));
}

TEST_F(jobSend, ATricklingReplyDoesNotOutrunTheWatchdog) {
    // A greeting one byte every 300 ms: the watchdog bounds the whole reply.
    std::string script;
    // 17 characters at 300 ms each take about 5.1 seconds. Every gap is far below the limit of one
    // second, so a watchdog restarted by each byte would not fire at all.
    for (char c : std::string("220 slow greeting")) script += std::string("P: ") + c + "\nW: 300\n";
    ScriptedServer server(script + "S: \n");
    SendRequest request = basicRequest(server.port());
    request.TimedOut = u"1";
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(send(request), 1);
    // Less than the 5.1 seconds the greeting needs, so passing shows that the job ended before the
    // reply was complete; the margin above one second is for slow machines.
    EXPECT_LT(clock.elapsed(), 4000);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("タイムアウトが発生しました！"));
    server.stop();
    EXPECT_EQ(server.lines().size(), 0u);  // no HELO went out
}

TEST_F(jobSend, WithoutPopupsTheStatusLineTellsOfTheTimeout) {
    // No box to say it: the status line is all a terminal or a host without pop-ups sees.
    ScriptedServer server(kGreeted + "Q:\n");
    SendRequest request = basicRequest(server.port());
    request.TimedOut = u"1";
    request.PopupMessageFlag = u"0";
    EXPECT_EQ(send(request), 1);
    EXPECT_TRUE(services_.boxes.empty());
    // With pop-ups on, the same timeout leaves the last command in the status line, as
    // SilentServerTimesOut expects.
    EXPECT_EQ(window().statuses.back(), q("タイムアウトが発生しました！"));
    server.stop();
}

TEST_F(jobSend, ASlowReaderGetsTheWholeMessageAndItsAnswerCounts) {
    // The last data is handed over long before the server has read it: the wait for the
    // answer starts once the send queue has drained, and drain counts as progress.
    ScriptedServer server(kToData.substr(0, kToData.size() - 3) + "L: 400000\nS: 250 queued\n");
    SendRequest request = basicRequest(server.port());
    request.SmtpMessage = largeBody(25000);  // about 1.2 MB
    // 1.2 MB at 400000 bytes a second take about 3 seconds to read, three times the watchdog's
    // limit. The job can succeed only if the limit is not applied to the transfer as a whole.
    request.TimedOut = u"1";
    EXPECT_EQ(send(request), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    EXPECT_EQ(server.data(), expectedData(request));
}

TEST_F(jobSend, AnOverlongReplyIsReadToItsEndAndJudgedOnce) {
    std::string script;
    // Each line is 106 bytes on the wire ("220-", 100 characters, CR LF), so 800 of them make
    // 84800 bytes, above 65536.
    for (int i = 0; i < 800; ++i) script += "S: 220-" + std::string(100, 'x') + "\n";  // > 64 KiB
    // kAccepted starts with a greeting of its own; the substr drops it, so that the long greeting
    // is the only one and its final line "220 ready" completes it.
    ScriptedServer server(script + "S: 220 ready\n" + kAccepted.substr(kAccepted.find("C: HELO")));
    EXPECT_EQ(send(basicRequest(server.port())), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    // HELO, MAIL, RCPT and DATA. A greeting judged in several pieces would have set off further
    // commands.
    EXPECT_EQ(server.lines().size(), 4u);
}

// Window services whose pass over pending messages takes a few milliseconds, as a real
// window system's may (repaints): long enough for a loopback server's reply to arrive
// during it.
class SlowPassServices final : public tansaku::ui::WindowServices {
  public:
    // Keeps a reference, so the inner services must outlive this object. All calls but
    // processPendingMessages go through to them, so boxes and pointer changes are still recorded
    // by the fixture's services.
    explicit SlowPassServices(tansaku::ui::WindowServices& inner) : inner_(inner) {}
    void messageBox(const tansaku::ui::MessageBoxCall& box) override { inner_.messageBox(box); }
    void setBusyPointer(bool busy) override { inner_.setBusyPointer(busy); }
    bool busyPointer() const override { return inner_.busyPointer(); }
    // Handles events itself instead of asking the inner services, and goes on for at least 3 ms. A
    // single pass could return before the server's reply is there, and then a handler nested
    // inside another handler would not be provoked.
    void processPendingMessages() override {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void showModal(tansaku::NativeWindow dialog) override { inner_.showModal(dialog); }
    std::unique_ptr<tansaku::ui::Timer> createTimer() override { return inner_.createTimer(); }
    bool hasDisplay() const override { return inner_.hasDisplay(); }

  private:
    tansaku::ui::WindowServices& inner_;
};

// Each reply is handled from the event loop, never inside the handler that sent the
// command: thousands of recipients against a fast server fit a small stack.
TEST_F(jobSend, ManyRecipientsDoNotDeepenTheStack) {
    SlowPassServices slow(services_);
    // Takes the place of the fixture's scope for this test. Declared after `slow`, it is destroyed
    // before it, so no destroyed object stays installed.
    tansaku::ui::ScopedServices scope(slow);
    constexpr int Recipients = 3000;
    std::string script = kToRecipients;
    std::u16string to;
    for (int i = 0; i < Recipients; ++i) {
        const std::string address = "r" + std::to_string(i) + "@example.com";
        script += "C: RCPT TO:<" + address + ">\nS: 250 ok\n";
        // The separator goes before every address but the first. A semicolon at the end would add
        // an empty recipient, and the script has no step for that.
        to += (i ? u";" : u"") + u(address);
    }
    script += "C: DATA\nS: 354 go\nD:\nS: 250 queued\n";
    ScriptedServer server(script);
    SendRequest request = basicRequest(server.port());
    request.SmtpTo = to;
    request.PopupMessageFlag = u"0";
    int outcome = -1;
    QThread* thread = QThread::create([&] { outcome = send(request); });
    // Must be set before start(). 256 KiB over 3000 recipients leaves about 87 bytes each, so a
    // call chain that grew by even a small frame with every reply would overflow the stack.
    thread->setStackSize(256 * 1024);
    thread->start();
    // The outcome is written on the other thread; waiting for the thread to finish is what makes
    // reading it below well defined.
    thread->wait();
    delete thread;
    EXPECT_EQ(outcome, 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    // The three lines beyond the recipients are HELO, MAIL FROM and DATA.
    EXPECT_EQ(server.lines().size(), static_cast<std::size_t>(Recipients + 3));
}

TEST_F(jobSend, JudgesARepliesOnlyWhenWhole) {
    // A multi-line greeting in two writes, and a reply cut in the middle of its line.
    ScriptedServer server(
        "S: 220-first line\nW: 200\nS: 220 second line\n"
        "C: HELO *\nP: 250 hel\nW: 200\nS: lo\n"
        "C: MAIL FROM:<sender@example.com>\nS: 250-ok\nS: 250 SIZE\n"
        "C: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\nS: 354 go\nD:\nS: 250 queued\n");
    EXPECT_EQ(send(basicRequest(server.port())), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    // Both writes appear as one status text, so the job held back "220-first line" until the line
    // without the hyphen had come.
    EXPECT_TRUE(window().statuses.contains(q("220-first line\r\n220 second line\r\n")));
    // "250 hel" already carries a complete code, but there was no line end yet; the status shows
    // the line joined with the "lo" that came 200 ms later.
    EXPECT_TRUE(window().statuses.contains(q("250 hello\r\n")));
}

TEST_F(jobSend, StuffsDotsAndEndsTheDataWithAnEmptyLineAndADot) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    // Four cases of dot doubling: "." becomes "..", ".hidden" becomes "..hidden", "a.b" stays as
    // it is because its dot is not the first character, and "..x" becomes "...x". The first would
    // end the data early if it went out unchanged.
    request.SmtpMessage = u".\r\n.hidden\r\na.b\r\n..x";
    EXPECT_EQ(send(request), 0);
    server.finish();
    const std::string data = server.data();
    // The two line ends at the front are the end of the last header and the empty line before the
    // body, so the first body line is covered too. The expected bytes are spelled out here,
    // independently of expectedData, which the check below uses.
    EXPECT_NE(data.find("\r\n\r\n..\r\n..hidden\r\na.b\r\n...x\r\n\r\n.\r\n"), std::string::npos)
        << data;
    EXPECT_TRUE(data.ends_with("...x\r\n\r\n.\r\n"));
    EXPECT_EQ(data, expectedData(request));
}

TEST_F(jobSend, ALargeMessageGoesOutWholeWhileTheServerIsSlowToRead) {
    // Far more than the socket buffers hold: sends are taken in part and must continue.
    std::u16string body;
    for (int i = 0; i < 120000; ++i) {
        // Every line starts with a dot and so gains a byte on its way out. After a partial send
        // the job has to go on at the right place in the doubled data, not in the original text;
        // the line numbers make a lost or repeated stretch visible.
        body += u(".line " + std::to_string(i) + " of a long message body that fills buffers\r\n");
    }
    ScriptedServer server(
        "S: 220 ready\nC: HELO *\nS: 250 hi\nC: MAIL FROM:<sender@example.com>\nS: 250 ok\n"
        "C: RCPT TO:<rcpt@example.com>\nS: 250 ok\nC: DATA\nS: 354 go\nW: 1500\nD:\n"
        "S: 250 queued\n");
    SendRequest request = basicRequest(server.port());
    request.SmtpMessage = body;
    EXPECT_EQ(send(request), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    // The sizes are compared first because they say something useful on failure. The contents are
    // compared with EXPECT_TRUE, since EXPECT_EQ would print both texts of several megabytes.
    EXPECT_EQ(server.data().size(), expectedData(request).size());
    EXPECT_TRUE(server.data() == expectedData(request));
}

TEST_F(jobSend, AFailingSendEndsTheJobWithOutcome4) {
    std::u16string body;
    for (int i = 0; i < 120000; ++i) body += u"a line of the message body that is long enough\r\n";
    // The reset replaces the data step, so it comes right after "354 go ahead" while most of the
    // body is still unsent. The job then meets it in sending and ends with 4, not with the 2 of a
    // reset that is met while waiting for a reply.
    ScriptedServer server(kToData.substr(0, kToData.size() - 3) + "R:\n");
    SendRequest request = basicRequest(server.port());
    request.SmtpMessage = body;
    EXPECT_EQ(send(request), 4);
    server.finish();
    ASSERT_EQ(services_.boxes.size(), 1u);
    // Only the heading is fixed; the text after it is left open and merely has to agree with the
    // status line, which the next check does.
    EXPECT_TRUE(QString::fromStdU16String(services_.boxes[0].text)
                    .startsWith(q("アプリケーションエラー！\r\n")));
    EXPECT_EQ(QString("アプリケーションエラー！\r\n") + window().statuses.back(),
              QString::fromStdU16String(services_.boxes[0].text));
}

TEST_F(jobSend, AReadNoticeWithAnErrorEndsTheJobWithOutcome2) {
    ScriptedServer server(kGreeted + "Q:\n");
    FakeWindow::onStatus() = [](FakeWindow&, const QString& status) {
        // Waits for the HELO command to appear in the status line: the connection is then made,
        // DataSocket is valid and the silent server sends nothing that could interfere.
        if (!status.startsWith("HELO ")) return;
        // Goes through the event loop instead of calling onNotice here, so the notice arrives
        // after the handler that set the status has returned, as a real one would.
        QTimer::singleShot(0, [] {
            hikyaku::SendJob& job = hikyaku::TheSendJob();
            job.PortData().onNotice({job.DataSocket, hikyaku::EventRead, 10053});
        });
    };
    EXPECT_EQ(send(basicRequest(server.port())), 2);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("アプリケーションエラー！\r\nデータ受信エラーが発生しました！"));
}

// An attempt to connect that must fail. The closed port is chosen when the test runs, so the case
// carries a 0 in its place.
struct ConnectCase {
    const char* name;
    const char* server;  // "" for 127.0.0.1
    int port;            // 0: a closed port; -1: use `portText`
    const char* portText;
    const char* status;
    const char* box;
    MessageIcon icon;
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class jobConnect : public jobSend, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(jobConnect, FailsWithOutcome10) {
    const ConnectCase& c = GetParam();
    SendRequest request = basicRequest(0);
    if (*c.server) request.SmtpServer = u(c.server);
    // Replaces the port 0 given to basicRequest above, in both branches; port 0 itself would be
    // refused with outcome 12 and no attempt would be made.
    request.SmtpPort = c.port == 0 ? u(std::to_string(jobtest::ClosedPort())) : u(c.portText);
    EXPECT_EQ(send(request), 10);
    EXPECT_EQ(window().statuses.back(), q(c.status));
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), q(c.box));
    EXPECT_EQ(services_.boxes[0].icon, c.icon);
    EXPECT_EQ(window().queryUnloads, std::vector<int>{1});  // AutoExit "1" closed it
}

// A label of more than 63 characters: the resolver refuses it without asking a server.
const std::string kUnresolvable = std::string(70, 'a') + ".example";

// Every attempt that cannot be made or fails ends the same way: the status line and an
// information box say "接続できませんでした！".
INSTANTIATE_TEST_SUITE_P(
    Failures, jobConnect,
    ::testing::Values(ConnectCase{"NothingListens", "", 0, "", "接続できませんでした！",
                                  "接続できませんでした！", MessageIcon::Information},
                      ConnectCase{"NameDoesNotResolve", kUnresolvable.c_str(), -1, "25",
                                  "接続できませんでした！", "接続できませんでした！",
                                  MessageIcon::Information}),
    [](const auto& info) { return std::string(info.param.name); });

// The server accepts, greets and resets before the job has looked at its connection (a
// busy host): the connection was made, so this is a reset like any other, not "no
// connection".
TEST_F(jobSend, AResetBeforeTheConnectNoticeIsNoFailedConnection) {
    ScriptedServer server("S: 220 test ready\nR:\n");
    FakeWindow::onStatus() = [](FakeWindow&, const QString& status) {
        // Queued before the attempt starts, so it runs before the connect notice.
        if (status == q("ソケットが生成されました！")) {
            // The sleep holds up the job's own thread, and with it the event loop, for 300 ms. In
            // that time the server, on its own thread, accepts, greets and resets, so the job
            // finds all of it at once when it goes on.
            QTimer::singleShot(0,
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        }
    };
    const int outcome = send(basicRequest(server.port()));
    server.finish();
    EXPECT_NE(outcome, 10);
    // Which of the three it is depends on where the job first meets the reset: in reading, as a
    // closed connection, or in sending its HELO.
    EXPECT_TRUE(outcome == 2 || outcome == 3 || outcome == 4) << outcome;
    EXPECT_FALSE(window().statuses.contains(q("接続できませんでした！")));
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_NE(QString::fromStdU16String(services_.boxes[0].text), q("接続できませんでした！"));
}

// A port outside 1-65535 is refused before any connection: it never wraps round to the
// port its low 16 bits name (65536 + the server's port would reach the server).
TEST_F(jobSend, APortOutsideTheRangeIsRefusedWithOutcome12) {
    // The server listens during all attempts, so a port cut to 16 bits would connect and show up
    // in connected() at the end.
    ScriptedServer server(kAccepted);
    const std::string wrapped = std::to_string(65536 + server.port());
    // "68061" is the same trap with a fixed number, as 68061 - 65536 = 2525. The others are zero,
    // a negative number, a word and no text at all.
    for (const std::string& port : {wrapped, std::string("68061"), std::string("0"),
                                    std::string("-25"), std::string("smtp"), std::string("")}) {
        services_.boxes.clear();
        SendRequest request = basicRequest(server.port());
        request.SmtpPort = u(port);
        EXPECT_EQ(send(request), 12) << port;
        const QString problem =
            q("ポート番号「" + port + "」は使えません。1～65535 の番号を指定してください。");
        EXPECT_EQ(window().statuses.back(), problem);
        ASSERT_EQ(services_.boxes.size(), 1u);
        EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), problem);
        EXPECT_FALSE(window().statuses.contains(q("ソケットが生成されました！")));
    }
    server.stop();
    EXPECT_FALSE(server.connected());
}

TEST_F(jobSend, ThePortsAtTheEndsOfTheRangeAreNotRefused) {
    // Asks the check directly, without a job, since a connection to port 1 or 65535 would depend
    // on the machine. An empty answer means that the port is accepted.
    EXPECT_EQ(hikyaku::PortProblem(u"1"), u"");
    EXPECT_EQ(hikyaku::PortProblem(u"65535"), u"");
    EXPECT_EQ(hikyaku::PortProblem(u" 25 "), u"");  // read as any number of the request
    EXPECT_NE(hikyaku::PortProblem(u"65536"), u"");
    EXPECT_NE(hikyaku::PortProblem(u"0.4"), u"");
}

TEST_F(jobSend, WatchdogEndsAStalledConnection) {
    jobtest::StalledListener stalled;
    // The connection stays pending, neither accepted nor refused, so no socket event can end this
    // job and the watchdog has to.
    SendRequest request = basicRequest(stalled.port());
    request.TimedOut = u"1";
    EXPECT_EQ(send(request), 1);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("タイムアウトが発生しました！"));
    EXPECT_EQ(services_.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(window().statuses.contains(q("127.0.0.1に接続しました！")));
    // With pop-ups on the timeout goes to the box, so the status line still names the step that
    // hung.
    EXPECT_EQ(window().statuses.back(), q("127.0.0.1に接続しています･･･"));
}

// A name server that never answers: the lookup runs under the watchdog and the close box.
std::uint32_t silentNameServer(const std::string&, int& error) {
    // Blocks its thread for 4 seconds, well beyond the watchdog of the test, and then reports a
    // failure. A job that took this result would end with 10.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    error = 11002;
    return hikyaku::AddressNone;
}

TEST_F(jobSend, TheWatchdogAndTheCloseBoxEndASlowNameLookup) {
    hikyaku::notices::setNameLookup(silentNameServer);
    SendRequest request = basicRequest(25);
    request.SmtpServer = u"mail.example.test";
    request.TimedOut = u"1";
    // The job ends by the watchdog (outcome 1 and its box, not the lookup's failure, which
    // would be 10); the call returns once the lookup has come back, so that no lookup
    // outlives it (the host may unload the library right after).
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(send(request), 1);
    // Slightly below the 4 seconds of the sleep to allow for the clocks; the watchdog alone would
    // have been done after one second.
    EXPECT_GE(clock.elapsed(), 3900);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("タイムアウトが発生しました！"));

    FakeWindow::last() = {};
    services_.boxes.clear();
    FakeWindow::onStatus() = [](FakeWindow& w, const QString& status) {
        // Reacts to the status set when the attempt begins; the 100 ms put the click into the
        // middle of the lookup.
        if (status.endsWith(q("に接続しています･･･"))) {
            QTimer::singleShot(100, [&w] { w.closeBox(); });
        }
    };
    // "0" switches the watchdog off, so the outcome 1 of this second half can come from nothing
    // but the close box.
    request.TimedOut = u"0";
    clock.restart();
    EXPECT_EQ(send(request), 1);
    EXPECT_GE(clock.elapsed(), 3900);
    EXPECT_EQ(window().queryUnloads, std::vector<int>{0});
    // Someone who closes the window has decided it themselves, so no box follows.
    EXPECT_TRUE(services_.boxes.empty());
    // The lookup function is shared by the whole process; without this, later tests that resolve
    // names would get the silent server.
    hikyaku::notices::setNameLookup(nullptr);
}

TEST_F(jobSend, CloseBoxWhileConnectingEndsTheJobWithOutcome1) {
    jobtest::StalledListener stalled;
    FakeWindow::onStatus() = [](FakeWindow& w, const QString& status) {
        if (status.endsWith(q("に接続しています･･･"))) {
            // The delay lets the job reach its wait for the connection first. The lambda holds a
            // reference to the window, which is still open then because nothing else ends the
            // wait.
            QTimer::singleShot(100, [&w] { w.closeBox(); });
        }
    };
    SendRequest request = basicRequest(stalled.port());
    request.TimedOut = u"0";  // no watchdog: only the close box ends the wait
    EXPECT_EQ(send(request), 1);
    EXPECT_EQ(window().queryUnloads, std::vector<int>{0});
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(window().statuses.back(), q("127.0.0.1に接続しています･･･"));
}

TEST_F(jobSend, ASocketLibraryThatCannotStartClosesTheWindowWithOutcome1) {
#ifdef TANSAKU_SANITIZED
    GTEST_SKIP() << "the sanitizers' type checks need a file descriptor under this limit";
#endif
    // With no file descriptors to spare the library reports no sockets at all.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Lowers the soft limit and leaves the hard one alone, so that an ordinary process may raise
    // it again. Descriptors that are already open keep working; opening new ones fails.
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // The port does not matter, as the job stops before it would connect. The limit is restored
    // before any check, so that neither the report of a failure nor the next test runs without
    // descriptors.
    const int outcome = send(basicRequest(1));
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(window().statuses, QStringList{q("ソケットを初期化しています･･･")});
    EXPECT_EQ(window().activations, 0);  // closed while loading
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              q("アプリケーションエラー！\r\nThis application requires a minimum of 1 supported "
                "sockets."));
}

TEST_F(jobSend, UnsafeRequestIsRefusedWithOutcome12BeforeAnyConnection) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    request.SmtpFrom = u"sender@example.com>\r\nRCPT TO:<victim@example.com";
    // The expected text is taken from the check itself, so the test holds the job to showing that
    // text without fixing its wording.
    const std::u16string problem = hikyaku::CheckRequest(request);
    ASSERT_FALSE(problem.empty());
    EXPECT_EQ(send(request), 12);
    server.stop();
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(window().statuses.back(), QString::fromStdU16String(problem));
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text),
              QString::fromStdU16String(problem));
    EXPECT_FALSE(window().statuses.contains(q("ソケットが生成されました！")));
}

TEST_F(jobSend, MissingAttachmentIsRefusedWithOutcome12) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    request.SmtpFile = u"/nonexistent/folder/report.txt";
    // Without pop-ups the status line has to carry the refusal, so it is checked there for the
    // name of the file.
    request.PopupMessageFlag = u"0";
    EXPECT_EQ(send(request), 12);
    server.stop();
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_TRUE(window().statuses.back().contains("report.txt"));
}

struct PopupCase {
    const char* flag;
    bool boxes;
};

void PrintTo(const PopupCase& c, std::ostream* os) { *os << '"' << c.flag << '"'; }

class jobPopups : public jobSend, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(jobPopups, OnOnlyWhenTheFlagReadsAsOne) {
    // A closed port fails quickly and without a server, and the outcome 10 must be the same
    // whether or not a box may be shown.
    SendRequest request = basicRequest(jobtest::ClosedPort());
    request.PopupMessageFlag = u(GetParam().flag);
    EXPECT_EQ(send(request), 10);
    EXPECT_EQ(services_.boxes.size(), GetParam().boxes ? 1u : 0u);
    EXPECT_EQ(window().statuses.back(), q("接続できませんでした！"));
}

// The flag is read as a number and compared with 1, so "1.0", "01" and " 1 " switch the pop-ups
// on. "1x" and "yes" are not numbers and count as off, without an error.
INSTANTIATE_TEST_SUITE_P(Flags, jobPopups,
                         ::testing::Values(PopupCase{"1", true}, PopupCase{"1.0", true},
                                           PopupCase{"01", true}, PopupCase{" 1 ", true},
                                           PopupCase{"0", false}, PopupCase{"2", false},
                                           PopupCase{"", false}, PopupCase{"yes", false},
                                           PopupCase{"1x", false}));

struct PeriodCase {
    const char* timedOut;
    int period;     // the watchdog period in milliseconds during the job
    bool errorBox;  // an application error about the value
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << '"' << c.timedOut << '"'; }

class jobWatchdogPeriod : public jobSend, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(jobWatchdogPeriod, ComesFromTimedOut) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    request.TimedOut = u(GetParam().timedOut);
    int seen = -1;
    // The period is read while the job is running, once the connection is made. It stays at -1 if
    // that status does not come, which matches none of the cases.
    FakeWindow::onStatus() = [&seen](FakeWindow&, const QString& status) {
        if (status.endsWith(q("に接続しました！"))) seen = hikyaku::TheSendJob().WatchdogPeriod();
    };
    EXPECT_EQ(send(request), 0);
    EXPECT_EQ(seen, GetParam().period);
    if (GetParam().errorBox) {
        // The first box complains about the value and the second reports success: an unusable
        // TimedOut falls back to 10 seconds and does not stop the message.
        ASSERT_EQ(services_.boxes.size(), 2u);
        EXPECT_TRUE(QString::fromStdU16String(services_.boxes[0].text)
                        .startsWith(q("アプリケーションエラー！\r\nTimedOut")));
    } else {
        EXPECT_EQ(services_.boxes.size(), 1u);  // only the success box
    }
}

// Seconds are rounded to a whole number, halves to the even one: 2.5 gives 2 and 3.5 gives 4. The
// range 0 to 65 is checked after rounding, so 65.4 becomes 65 and passes while 65.6 becomes 66 and
// fails. 2305843009213693952 is 2^61; times 1000 it is a multiple of 2^64, so a 64-bit product
// would wrap to 0 and look like no watchdog. 18446744073709551616 is 2^64, one more than 64 bits
// hold.
INSTANTIATE_TEST_SUITE_P(
    Values, jobWatchdogPeriod,
    ::testing::Values(PeriodCase{"30", 30000, false}, PeriodCase{"0", 0, false},
                      PeriodCase{"65", 65000, false}, PeriodCase{"2.5", 2000, false},
                      PeriodCase{"3.5", 4000, false}, PeriodCase{"66", 10000, true},
                      PeriodCase{"-1", 10000, true}, PeriodCase{"abc", 10000, true},
                      PeriodCase{"65.4", 65000, false}, PeriodCase{"65.6", 10000, true},
                      PeriodCase{"2305843009213693952", 10000, true},
                      PeriodCase{"18446744073709551616", 10000, true},
                      PeriodCase{"1e300", 10000, true}, PeriodCase{"", 10000, true}));

TEST_F(jobSend, WithoutAutoRunTheWindowWaitsForTheSendButton) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    // AutoRun is compared as text, unlike PopupMessageFlag: "01" equals 1 as a number but does not
    // start the job by itself.
    request.AutoRun = u"01";
    const QString portText = QString::fromStdU16String(request.SmtpPort);
    FakeWindow::onStatus() = [portText](FakeWindow& w, const QString& status) {
        // The port text in the status line is the sign that the window has loaded and is waiting.
        // The press comes 100 ms later through the event loop, when the window is really idle.
        if (status == portText) QTimer::singleShot(100, [&w] { w.pressSend(); });
        // A second press during the job does nothing to it.
        if (status.endsWith(q("に接続しました！"))) w.pressSend();
    };
    EXPECT_EQ(send(request), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    // Four lines mean that the second press started no second dialogue on the connection.
    EXPECT_EQ(server.lines().size(), 4u);
    EXPECT_EQ(window().activations, 1);
}

TEST_F(jobSend, WithoutAutoRunClosingTheWindowSendsNothing) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    // The leading space is enough to make it differ from "1", so the job waits for the button.
    request.AutoRun = u" 1";
    const QString portText = QString::fromStdU16String(request.SmtpPort);
    FakeWindow::onStatus() = [portText](FakeWindow& w, const QString& status) {
        if (status == portText) QTimer::singleShot(100, [&w] { w.closeBox(); });
    };
    EXPECT_EQ(send(request), 1);
    server.stop();
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(window().statuses.back(), portText);
    EXPECT_EQ(window().title, q("メール送信中…"));
}

// A window that nobody can answer never waits for a person: without AutoRun the job
// ends at once, not sent; without AutoExit it closes as if AutoExit were "1".
TEST_F(jobSend, NobodyToAnswerTheWindowEndsTheWait) {
    FakeWindow::noUser() = true;
    {
        ScriptedServer server(kAccepted);
        SendRequest request = basicRequest(server.port());
        request.AutoRun = u"0";
        EXPECT_EQ(send(request), 1);
        server.stop();
        EXPECT_FALSE(server.connected());
        // Since no one can answer, the status line has to explain why nothing was sent.
        EXPECT_EQ(window().statuses.back(), q("送信を始める人がいないため、送信しませんでした。"));
        EXPECT_EQ(window().queryUnloads, std::vector<int>{1});
        EXPECT_TRUE(window().prompts.isEmpty());
    }
    // Both a sent message and a failed connection are tried, because each leaves the window open
    // for a person when AutoExit is "0".
    const struct {
        bool listening;
        int outcome;
    } ends[] = {{true, 0}, {false, 10}};
    for (const auto& end : ends) {
        FakeWindow::last() = {};
        ScriptedServer server(kAccepted);
        SendRequest request = basicRequest(end.listening ? server.port() : jobtest::ClosedPort());
        request.AutoExit = u"0";
        EXPECT_EQ(send(request), end.outcome);
        // In the failing case nothing connects to this server, and stop() ends its wait for a
        // connection at once.
        if (!end.listening) server.stop();
        EXPECT_EQ(window().queryUnloads, std::vector<int>{1});
    }
}

TEST_F(jobSend, APersonIsToldHowToSendAndHowToClose) {
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    request.AutoRun = u"0";
    request.AutoExit = u"0";
    const QString portText = QString::fromStdU16String(request.SmtpPort);
    FakeWindow::onStatus() = [portText](FakeWindow& w, const QString& status) {
        if (status == portText) QTimer::singleShot(100, [&w] { w.pressSend(); });
        if (status == q("メッセージが送信されました！"))
            QTimer::singleShot(50, [&w] { w.closeBox(); });
    };
    EXPECT_EQ(send(request), 0);
    // The order is part of the check: how to send while the window waits, and how to close once
    // the job is over. Each prompt appears once.
    EXPECT_EQ(window().prompts, (QStringList{q("Enter キーで送信します。Ctrl+C で閉じます。"),
                                             q("Enter キーまたは Ctrl+C で閉じます。")}));
    EXPECT_EQ(window().queryUnloads, std::vector<int>{0});
}

TEST_F(jobSend, WithoutAutoExitAFailedConnectionKeepsTheWindowOpen) {
    SendRequest request = basicRequest(jobtest::ClosedPort());
    request.AutoExit = u"0";
    FakeWindow::onStatus() = [](FakeWindow& w, const QString& status) {
        // Presses the window's close button, which is recorded as 1; the close box would be
        // recorded as 0. A single entry in the list below shows that the job did not close the
        // window itself as well.
        if (status == q("接続できませんでした！"))
            QTimer::singleShot(100, [&w] { w.pressClose(); });
    };
    EXPECT_EQ(send(request), 10);
    EXPECT_EQ(window().queryUnloads, std::vector<int>{1});  // closed by the close button only
    EXPECT_EQ(window().statuses.back(), q("接続できませんでした！"));
}

TEST_F(jobSend, ACallDuringAJobReturns1AndLeavesTheJobAlone) {
    ScriptedServer server(kAccepted);
    const SendRequest request = basicRequest(server.port());
    int nested = -1;
    FakeWindow::onStatus() = [&](FakeWindow&, const QString& status) {
        // Starts a second SendEmail from inside the first one, on the same thread. It must return
        // 1 at once; if it took over the shared job, the outer call would lose its connection and
        // its outcome.
        if (status.endsWith(q("に接続しました！"))) nested = send(basicRequest(1));
    };
    EXPECT_EQ(send(request), 0);
    EXPECT_EQ(nested, 1);
    server.finish();
    EXPECT_EQ(server.lines().size(), 4u);
}

TEST_F(jobSend, TwoCallsInARowKeepTheirOwnResults) {
    // Three calls end with 10, 0 and 1 in turn. The job object is shared by them, so a result or a
    // status left from one call would show in the next.
    EXPECT_EQ(send(basicRequest(jobtest::ClosedPort())), 10);
    FakeWindow::last() = {};
    services_.boxes.clear();
    ScriptedServer server(kAccepted);
    EXPECT_EQ(send(basicRequest(server.port())), 0);
    EXPECT_EQ(window().statuses.back(), q("メッセージが送信されました！"));
    FakeWindow::last() = {};
    // The script of this server has already run out, which does no harm: the window is closed
    // before the send button is pressed, so no connection is tried.
    SendRequest noStart = basicRequest(server.port());
    noStart.AutoRun = u"0";
    FakeWindow::onStatus() = [](FakeWindow& w, const QString& status) {
        if (status == q("ソケットの初期化が完了しました！"))
            QTimer::singleShot(50, [&w] { w.closeBox(); });
    };
    EXPECT_EQ(send(noStart), 1);
}

// A window that runs out of memory once the job has started the socket library.
class FailingWindow final : public hikyaku::SendWindowView {
  public:
    explicit FailingWindow(hikyaku::SendWindowEvents& events) : events_(events) {}
    void setCaption(const std::u16string&) override {}
    void setTitleText(const std::u16string&) override {}
    std::u16string titleText() const override { return {}; }
    void setProgress(int) override {}
    int progress() const override { return 0; }
    void setStatusText(const std::u16string&) override {}
    std::u16string statusText() const override { return {}; }
    void placeOnScreen() override {}
    // onLoad() comes first because it makes the job start the socket library. Thrown earlier, the
    // exception would leave nothing to release and the test would prove nothing.
    void showModal() override {
        events_.onLoad();
        throw std::bad_alloc();
    }
    void close() override {}
    bool isOpen() const override { return true; }

  private:
    hikyaku::SendWindowEvents& events_;
};

TEST_F(jobSend, AnExceptionInsideTheJobIsOutcome1AndReleasesEverything) {
    hikyaku::SetSendWindowFactory(
        [](hikyaku::SendWindowEvents& events) { return std::make_unique<FailingWindow>(events); });
    // The exception must not leave SendEmail; the caller gets the same number as for a job that
    // was closed before it sent.
    EXPECT_EQ(send(basicRequest(25)), 1);
    // The socket library was released (TearDown checks it); the next job runs normally.
    hikyaku::SetSendWindowFactory(
        [](hikyaku::SendWindowEvents& events) { return std::make_unique<FakeWindow>(events); });
    ScriptedServer server(kAccepted);
    EXPECT_EQ(send(basicRequest(server.port())), 0);
}

TEST_F(jobSend, ChangesToTheComponentFolder) {
    ScriptedServer server(kAccepted);
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    EXPECT_EQ(send(basicRequest(server.port())), 0);
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    // SendEmail changes the working directory of the process and leaves it changed, which is the
    // behaviour this test pins.
    EXPECT_EQ(std::string(after), hikyaku::ComponentFolder());
    EXPECT_EQ(std::string(after), std::string(TEST_BINARY_DIR) + "/tests");
    // The directory belongs to the whole process, so it is put back for the tests that follow.
    EXPECT_EQ(::chdir(before), 0);
}

TEST(jobComputerName, IsTheHostName) {
    char name[256] = {};
    // One byte less than the buffer: the array is zeroed, so the name stays terminated even if
    // gethostname has to cut it.
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(hikyaku::cp932::encode(hikyaku::LocalComputerName()), std::string(name));
}

namespace {

// A folder of its own for the attachments of one test.
class jobAttachments : public jobSend {
  protected:
    void SetUp() override {
        // The base goes first here and last in TearDown, so the files exist only while the fake
        // window and the fixed stamp are installed.
        jobSend::SetUp();
        // The process number and the test name make the folder unique, so tests run in parallel
        // processes do not remove each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("job_attach_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        jobSend::TearDown();
    }
    // Creates a file and returns its path in the form SmtpFile takes. The bytes depend on position
    // and size: for size 57 they start 57, 64, 71. So mixed-up files and shifted pieces differ
    // from what is expected. The stream is a temporary that closes at the end of its statement, so
    // the contents are written before the path is returned.
    std::u16string write(const std::string& name, std::size_t size) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + size);
        const auto p = dir_ / std::filesystem::u8path(name);
        std::ofstream(p, std::ios::binary) << data;
        return u(p.string());
    }
    std::filesystem::path dir_;
};

}  // namespace

// The data on the wire is exactly what the whole composition gives, whether the files
// are read in one piece or in many.
TEST_F(jobAttachments, GoOutAsTheWholeCompositionWritesThem) {
    constexpr std::size_t piece = hikyaku::MessageStream::PieceBytes;
    // The sizes sit around the reading piece: empty, less than one piece, one byte more than a
    // piece, and five pieces and two bytes. The names include non-ASCII ones, and the paths are
    // joined with commas into one field.
    const std::u16string files = write("空.bin", 0) + u"," + write("a.bin", 57) + u"," +
                                 write("報告書.txt", piece + 1) + u"," +
                                 write("large.bin", 5 * piece + 2);
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    // The second line is a single dot, so the dot doubling is exercised together with attachments.
    request.SmtpMessage = u"添付します。\r\n.\r\n";
    request.SmtpFile = files;
    EXPECT_EQ(send(request), 0);
    server.finish();
    EXPECT_TRUE(server.problems().empty()) << server.problems().front();
    EXPECT_TRUE(server.data() == expectedData(request));
}

// The file is opened and checked before the connection and changes afterwards: the job
// ends with 4 and the data is never ended, so the server cannot take the message.
TEST_F(jobAttachments, OneThatChangesWhileSentEndsWith4AndNoEndOfData) {
    const std::u16string file = write("grows.bin", 400000);
    ScriptedServer server(kAccepted);
    SendRequest request = basicRequest(server.port());
    request.SmtpFile = file;
    FakeWindow::onStatus() = [this](FakeWindow&, const QString& text) {
        // This status comes after the file was checked and before its contents are sent. Appending
        // four bytes makes the size differ from what the job has announced to itself.
        if (text == q("127.0.0.1に接続しました！"))
            std::ofstream(dir_ / "grows.bin", std::ios::app) << "more";
    };
    EXPECT_EQ(send(request), 4);
    server.finish();
    EXPECT_TRUE(server.connected());
    // Looks through every byte the server received, not just the data step. Since a dot at the
    // start of a line is doubled, this sequence could come only from the end of the data.
    EXPECT_EQ(server.received().find("\r\n.\r\n"), std::string::npos);
    const QString text =
        QString::fromStdU16String(u"添付ファイルが送信の間に変わりました: " + file);
    EXPECT_EQ(window().statuses.back(), text);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(services_.boxes[0].text), text);
    EXPECT_EQ(services_.boxes[0].icon, MessageIcon::Exclamation);
}
