// SPDX-License-Identifier: MIT
// The information panel's cores: number forms, the load over a fixture machine, the
// report and its JSON form.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <limits>

#include "app/panel/panel_figures.h"
#include "app/panel/panel_format.h"
#include "app/panel/panel_load.h"
#include "app/panel/pc_info_report.h"
#include "tests/app/fixture_machine.h"

using namespace tansaku::panel;
using testapp::FixtureMachine;
using testapp::systemOf;

namespace {
// Turns UTF-16 text into UTF-8 so that it can be streamed into a gtest failure message, which
// takes narrow strings.
std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}
}  // namespace

// The figure is bytes divided by 1,024, rounded, with commas between groups of three digits.
// 5,000,000,000 bytes are 4,882,812.5 KB and give 4,882,813. The last case is 2^64 - 1 bytes,
// which rounds up to 2^54 KB; adding 512 before dividing in 64 bits would wrap and give 0.
TEST(AppPanelFormat, KbFigureRoundsHalvesUpAndGroups) {
    const std::pair<std::uint64_t, std::u16string> cases[] = {
        {0, u"0"},
        {511, u"0"},
        {512, u"1"},  // a half rounds away from zero
        {1'536, u"2"},
        {1'023'999, u"1,000"},
        {536'330'240, u"523,760"},
        {2'147'483'648ULL, u"2,097,152"},  // 2^31: positive, not wrapped
        {5'000'000'000ULL, u"4,882,813"},
        {std::numeric_limits<std::uint64_t>::max(), u"18,014,398,509,481,984"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(KbFigure(bytes), text) << bytes;
}

// Milliseconds are cut off, not rounded: 999 is still 0 seconds and 86,399,999 stays one second
// short of a day. Days are grouped with commas and the other parts carry no leading zeros. For
// 93,784,000 ms, 93,784 s = 86,400 + 7,200 + 180 + 4, hence 1日2時3分4秒.
TEST(AppPanelFormat, UptimeTextAtItsEdges) {
    const std::pair<std::uint64_t, std::u16string> cases[] = {
        {0, u"0日0時0分0秒"},
        {999, u"0日0時0分0秒"},
        {1'000, u"0日0時0分1秒"},
        {93'784'000, u"1日2時3分4秒"},
        {5'400'000, u"0日1時30分0秒"},
        {86'399'999, u"0日23時59分59秒"},
        {2'147'483'648ULL, u"24日20時31分23秒"},  // past 2^31 ms: no negative figures
        {4'294'967'296ULL, u"49日17時2分47秒"},   // past 2^32 ms: no wrap to zero
        {86'400'000ULL * 1'234, u"1,234日0時0分0秒"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(UptimeText(ms), text) << ms;
}

// Two characters count as space here, U+0020 and the ideographic U+3000, in any mix at either end.
// A field of spaces alone becomes empty.
TEST(AppPanelFormat, MailFieldsLoseTheSpacesAtTheirEnds) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"  smtp.example.jp  ", u"smtp.example.jp"},
        {u"    ", u""},
        {u"", u""},
        {u"月次 報告", u"月次 報告"},     // inside: kept
        {u"\u3000件名\u3000 ", u"件名"},  // ideographic spaces at the ends: trimmed
        {u"\tx\t", u"\tx\t"},             // tabs are not spaces here
    };
    for (const auto& [field, trimmed] : cases) EXPECT_EQ(TrimMailField(field), trimmed);
}

TEST(AppPanelLoad, EveryLabelOfAFixtureMachine) {
    FixtureMachine machine;
    // The labels are loaded once. The checks below then put the same questions to the same fixture
    // machine directly and compare the answers, so a change of the fixture's data needs no change
    // where the expectation is computed.
    PanelTexts texts = LoadPanelTexts(*systemOf(machine));

    // The network labels are the probe's texts, unchanged.
    std::u16string n[13];
    systemOf(machine)->NetworkInfo(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9],
                                   n[10], n[11], n[12]);
    // The entries follow the order of NetworkInfo's output parameters, since entry i is compared
    // with n[i]. DHCP stands before the two WINS entries here, while the report prints it after
    // them; moving an entry to match the report would break the pairing.
    const Label network[13] = {Label::NetworkAdapter,
                               Label::NetworkMACAddress,
                               Label::NetworkIPAddress,
                               Label::NetworkSubNetMasks,
                               Label::NetworkDefaultGatewayAddress,
                               Label::NetworkDNSAddress,
                               Label::NetworkHostName,
                               Label::NetworkDomainName,
                               Label::NetworkDHCPAddress,
                               Label::NetworkPrimaryWINSAddress,
                               Label::NetworkSecondaryWINSAddress,
                               Label::NetworkGetLease,
                               Label::NetworkExpireLease};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(texts[network[i]], n[i]) << i;
    // Fixed values beside the computed ones: if the probe and the panel both gave empty texts, the
    // loop above would still pass.
    EXPECT_EQ(texts[Label::NetworkIPAddress], u"192.168.1.10");
    EXPECT_EQ(texts[Label::NetworkHostName], u"pc01");

    std::u16string platform, build;
    std::int16_t major = 0, minor = 0;
    systemOf(machine)->WinVer(major, minor, platform, build);
    EXPECT_EQ(texts[Label::OperatingSystem], platform);
    // The build text's NUL padding ends the label.
    EXPECT_NE(build.find(u'\0'), std::u16string::npos);
    // The label is major, a dot, minor, a space and then the build text up to its first NUL.
    EXPECT_EQ(texts[Label::WindowsVersion], u"6.1 " + build.substr(0, build.find(u'\0')));

    // Labels with their literal texts. The memory lines put the available figure before the total,
    // both in rounded KB; the virtual total of 137,438,953,472KB is 2^37 KB or 2^47 bytes, so it
    // also shows that nothing is cut to 32 bits.
    const std::pair<Label, std::u16string> expected[] = {
        {Label::UserName, u"taro"},
        {Label::WindowsDirectory, u"/usr/"},
        {Label::SystemDirectory, u"/usr/lib/"},
        {Label::TemporaryDirectory, u"/tmp/"},
        {Label::FunctionKeys, u"12"},
        {Label::ComputerName, u"pc01"},
        {Label::Processors, u"4"},
        {Label::TotalPhys, u"523,760KB"},
        {Label::AvailPhys, u"2KB(利用可能)/523,760KB(全体)"},
        {Label::AvailPageFile, u"1KB(利用可能)/4,882,813KB(全体)"},
        {Label::AvailVirtual, u"0KB(利用可能)/137,438,953,472KB(全体)"},
        {Label::MemoryLoad, u"42 %"},
        {Label::TickCount, u"1日2時3分4秒"},
        {Label::DefaultPrinter, u"Office Printer"},
        {Label::ScreenResolution, u"1920*1080"},
    };
    for (const auto& [label, text] : expected)
        EXPECT_EQ(texts[label], text) << utf8(std::u16string(LabelName(label)));

    std::u16string type, level, revision, speed;
    std::int32_t count = 0, mask = 0;
    systemOf(machine)->SystemInfo(type, level, revision, speed, count, mask);
    // Level and speed come from separate outputs of SystemInfo and share one label, the speed in
    // parentheses.
    EXPECT_EQ(texts[Label::ProcessorLevel], level + u" (" + speed + u")");
    EXPECT_EQ(texts[Label::ProcessorRevision], revision);
    EXPECT_EQ(texts[Label::ProcessorType], type);
    EXPECT_EQ(texts[Label::Keyboard], systemOf(machine)->KeyboardType());

    std::u16string kind, name;
    systemOf(machine)->MicrosoftNetworkInfo(kind, name);
    // The probe returns the kind first and the name second, but the label shows the name first and
    // the kind in parentheses.
    EXPECT_EQ(texts[Label::MicrosoftNetwork], name + u"(" + kind + u")");

    // Goes over the whole enum, so that padding left in a label not compared above is found as
    // well.
    for (std::size_t i = 0; i < LabelCount; ++i)
        EXPECT_EQ(texts[static_cast<Label>(i)].find(u'\0'), std::u16string::npos) << i;
}

TEST(AppPanelLoad, AFailingStepLeavesItsLabelsAndTheRestGoesOn) {
    // The table separates two outcomes: a label in empty must not be handed to the callback at
    // all, while a label in shown with u"" must be handed over with an empty text.
    // ScreenResolution is of the second kind when GetSystemMetrics fails.
    struct Case {
        const char* failing;
        std::vector<Label> empty;                             // labels left unfilled
        std::vector<std::pair<Label, std::u16string>> shown;  // labels that still read so
    };
    const Case cases[] = {
        // No default printer: the label stays empty, everything else is there.
        {"", {Label::DefaultPrinter}, {{Label::UserName, u"taro"}}},
        // The memory probe fails: its outputs stay 0, the labels built from them say so.
        {"GlobalMemoryStatus",
         {},
         {{Label::TotalPhys, u"0KB"},
          {Label::AvailPhys, u"0KB(利用可能)/0KB(全体)"},
          {Label::MemoryLoad, u"0 %"},
          {Label::ComputerName, u"pc01"}}},
        // A probe that breaks while its label is filled: only that label is missing.
        {"GetTickCount64", {Label::TickCount}, {{Label::DefaultPrinter, u"Office Printer"}}},
        {"GetUserNameA", {Label::UserName}, {{Label::WindowsDirectory, u"/usr/"}}},
        {"GetSystemMetrics", {}, {{Label::ScreenResolution, u""}, {Label::Processors, u"4"}}},
    };
    for (const Case& c : cases) {
        FixtureMachine machine;
        // A name makes that one call of the fixture fail. The empty name marks the case without a
        // default printer, where no call is listed as failing and the printer entry itself has no
        // value.
        if (*c.failing) machine.failing.insert(c.failing);
        if (!*c.failing) machine.printer = {std::nullopt, "no printer"};
        std::vector<Label> filled;
        PanelTexts texts;
        // Records each call as well as its text, because texts alone could not tell a label that
        // was skipped from one filled with an empty string.
        LoadPanel(*systemOf(machine), [&](Label label, std::u16string text) {
            filled.push_back(label);
            texts[label] = std::move(text);
        });
        for (Label label : c.empty)
            EXPECT_EQ(std::count(filled.begin(), filled.end(), label), 0) << c.failing;
        // All labels but the skipped ones are expected, so a failure in one step must not end the
        // load. For GetUserNameA that is LabelCount - 1 calls.
        EXPECT_EQ(filled.size(), LabelCount - c.empty.size()) << c.failing;
        for (const auto& [label, text] : c.shown) EXPECT_EQ(texts[label], text) << c.failing;
    }
}

TEST(AppPanelLoad, LabelsAreFilledInTheirOrder) {
    FixtureMachine machine;
    std::vector<Label> order;
    LoadPanel(*systemOf(machine), [&](Label label, std::u16string) { order.push_back(label); });
    // This stops the test on a wrong count because the loop below indexes order up to LabelCount.
    ASSERT_EQ(order.size(), LabelCount);
    // The load has to hand over labels in the order of their enum values, 0 to LabelCount - 1. A
    // label added to the enum needs its step at the same place in the load.
    for (std::size_t i = 0; i < LabelCount; ++i) EXPECT_EQ(order[i], static_cast<Label>(i));
}

namespace {

// Gives each label its own recognisable text, its name without the first three characters in angle
// brackets, such as <ComputerName>. Two labels swapped in a template then show up in the
// comparison.
PanelTexts fixtureTexts() {
    PanelTexts t;
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        t[label] = u"<" + std::u16string(LabelName(label).substr(3)) + u">";
    }
    return t;
}

}  // namespace

TEST(AppReport, TheExactTemplate) {
    // The drive section reaches the report as finished text and is expected unchanged at its end,
    // so its layout here need only be plausible.
    const std::u16string drives =
        u"Disk /\r\n  Volume Name: \r\n  File System: ext4\r\n  Drive Type:  Fixed\r\n"
        u"  Total Space: 19,073.49MB\r\n  Free Space:  1000.5KB\r\n";
    // Compares the whole report at once, so captions, their order, the CRLF line ends and the
    // blank line between sections are all fixed. The neighbouring literals are joined by the
    // compiler before the drives are appended.
    const std::u16string expected =
        u"[システム情報]\r\n"
        u"コンピュータ名：<ComputerName>\r\n"
        u"OS：<OperatingSystem>\r\n"
        u"OSバージョン：<WindowsVersion>\r\n"
        u"プロセッサのタイプ：<ProcessorType>\r\n"
        u"プロセッサの数：<Processors>\r\n"
        u"物理メモリの全容量：<TotalPhys>\r\n"
        u"プロセッサのレベル：<ProcessorLevel>\r\n"
        u"プロセッサのリビジョン：<ProcessorRevision>\r\n"
        u"Windowsディレクトリ：<WindowsDirectory>\r\n"
        u"Systemディレクトリ：<SystemDirectory>\r\n"
        u"Temporaryディレクトリ：<TemporaryDirectory>\r\n"
        u"キーボードタイプ：<Keyboard>\r\n"
        u"Functionキーの数：<FunctionKeys>\r\n"
        u"画面サイズ：<ScreenResolution>\r\n"
        u"\r\n"
        u"[ネットワーク情報]\r\n"
        u"ネットワークアダプタ：<NetworkAdapter>\r\n"
        u"MACアドレス：<NetworkMACAddress>\r\n"
        u"IPアドレス：<NetworkIPAddress>\r\n"
        u"サブネットマスク：<NetworkSubNetMasks>\r\n"
        u"デフォルトゲートウェイ：<NetworkDefaultGatewayAddress>\r\n"
        u"DNSサーバー：<NetworkDNSAddress>\r\n"
        u"ホスト名：<NetworkHostName>\r\n"
        u"ドメイン名：<NetworkDomainName>\r\n"
        u"プライマリWINSサーバー：<NetworkPrimaryWINSAddress>\r\n"
        u"セカンダリWINSサーバー：<NetworkSecondaryWINSAddress>\r\n"
        u"DHCPサーバー：<NetworkDHCPAddress>\r\n"
        u"リース取得日：<NetworkGetLease>\r\n"
        u"リース期限：<NetworkExpireLease>\r\n"
        u"\r\n"
        u"[起動情報]\r\n"
        u"ユーザ名：<UserName>\r\n"
        u"参加ネットワーク：<MicrosoftNetwork>\r\n"
        u"稼動時間：<TickCount>\r\n"
        u"使用中のメモリ：<MemoryLoad>\r\n"
        u"物理メモリ：<AvailPhys>\r\n"
        u"ページファイル：<AvailPageFile>\r\n"
        u"仮想メモリ：<AvailVirtual>\r\n"
        u"通常使うプリンタ：<DefaultPrinter>\r\n"
        u"\r\n"
        u"[ドライブ情報]\r\n" +
        drives;
    EXPECT_EQ(PcInfoReport(fixtureTexts(), drives), expected);
}

TEST(AppReport, EmptyValuesNoDrivesAndMultiLineValues) {
    PanelTexts texts = fixtureTexts();
    texts[Label::DefaultPrinter] = u"";
    texts[Label::NetworkDNSAddress] = u"192.0.2.53\r\n192.0.2.54";
    const std::u16string report = PcInfoReport(texts, u"");
    // An empty value keeps its caption and its line; the line is not dropped.
    EXPECT_NE(report.find(u"\r\n通常使うプリンタ：\r\n"), std::u16string::npos);
    // A value of several lines goes in as it is: the second address stands on a line of its own
    // without a caption, and the next caption follows it.
    EXPECT_NE(report.find(u"\r\nDNSサーバー：192.0.2.53\r\n192.0.2.54\r\nホスト名："),
              std::u16string::npos);
    const std::u16string tail = u"\r\n\r\n[ドライブ情報]\r\n";
    // Guards the subtraction below: with a report shorter than the tail, the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(AppReport, JsonReadsBackWithItsValuesAndDrives) {
    PanelTexts texts = fixtureTexts();
    // Characters that JSON must escape: a quote, a backslash, CR, LF and a control character. Left
    // raw, they would make the parse below fail or change the value read back.
    texts[Label::ComputerName] = u"pc\"01\\\r\n\x01";
    std::vector<tansaku::DriveInfo> drives(2);
    // One drive has all its values; the other has neither volume name nor file system and sizes of
    // 0. Type 3 is written as Fixed and type 5 as CD-Rom.
    drives[0] = {u"/", 3, u"ルート", u"ext4", 20'000'000'000.0, 1'025.0};
    drives[1] = {u"/mnt/cd", 5, std::nullopt, std::nullopt, 0, 0};
    const QByteArray json = QString::fromStdU16String(PcInfoJson(texts, drives)).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject object = document.object();
    // The version, the texts, their figures and the drives.
    EXPECT_EQ(object.size(), static_cast<int>(LabelCount + std::size(FigureFields)) + 2);
    EXPECT_EQ(object["SchemaVersion"].toInteger(), 1);
    EXPECT_EQ(object["ComputerName"].toString().toStdU16String(), texts[Label::ComputerName]);
    EXPECT_EQ(object["NetworkExpireLease"].toString(), QStringLiteral("<NetworkExpireLease>"));
    const QJsonArray list = object["Drives"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]["Root"].toString(), QStringLiteral("/"));
    EXPECT_EQ(list[0]["Type"].toString(), QStringLiteral("Fixed"));
    EXPECT_EQ(list[0]["VolumeName"].toString(), QStringLiteral("ルート"));
    EXPECT_EQ(list[0]["FileSystem"].toString(), QStringLiteral("ext4"));
    // toInteger falls back to 0 for a value that is not a whole number, so the size has to be
    // written as an exact integer although it is given as a double.
    EXPECT_EQ(list[0]["TotalBytes"].toInteger(), 20'000'000'000LL);
    EXPECT_EQ(list[0]["FreeBytes"].toInteger(), 1'025);
    EXPECT_EQ(list[1]["Type"].toString(), QStringLiteral("CD-Rom"));
    // A missing key reads as undefined, not null, so this also requires the key to be present with
    // an explicit null.
    EXPECT_TRUE(list[1]["VolumeName"].isNull());
    EXPECT_TRUE(list[1]["FileSystem"].isNull());
    // No drives: an empty array.
    const QJsonDocument none =
        QJsonDocument::fromJson(QString::fromStdU16String(PcInfoJson(texts, {})).toUtf8());
    // Needed beside the emptiness check, since toArray returns an empty array for a missing or
    // null value too.
    EXPECT_TRUE(none.object()["Drives"].isArray());
    EXPECT_TRUE(none.object()["Drives"].toArray().isEmpty());
}

TEST(AppFigures, FiguresComeFromTheTextsTheWindowShows) {
    struct Case {
        Label label;
        std::u16string text;
        // A pointer to member lets each row name the figure it is about, so one loop can check
        // different fields of PanelFigures.
        std::optional<std::uint64_t> PanelFigures::*member;
        std::optional<std::uint64_t> figure;
    };
    // A text must match its form completely, unit and ending included, or it gives no figure; zero
    // is a figure, distinct from none. 24,680,700 × 1,024 = 25,273,036,800. The rejected
    // 18,014,398,509,481,984KB is 2^54 KB, or 2^64 bytes, one more than 64 bits hold, though
    // KbFigure can produce that text by rounding up. 1,234 days × 86,400 = 106,617,600 seconds.
    // The full-width ８ is not accepted as a digit.
    const Case cases[] = {
        {Label::TotalPhys, u"24,680,700KB", &PanelFigures::TotalPhysBytes, 25'273'036'800ULL},
        {Label::TotalPhys, u"0KB", &PanelFigures::TotalPhysBytes, 0},
        {Label::TotalPhys, u"24,680,700", &PanelFigures::TotalPhysBytes, std::nullopt},
        {Label::TotalPhys, u"KB", &PanelFigures::TotalPhysBytes, std::nullopt},
        {Label::TotalPhys, u",1KB", &PanelFigures::TotalPhysBytes, std::nullopt},
        // The largest KB figure fits; one more does not, and gives no figure, not a wrap.
        {Label::TotalPhys, u"18,014,398,509,481,983KB", &PanelFigures::TotalPhysBytes,
         18'446'744'073'709'550'592ULL},
        {Label::TotalPhys, u"18,014,398,509,481,984KB", &PanelFigures::TotalPhysBytes,
         std::nullopt},
        {Label::AvailPhys, u"1,024KB(利用可能)/2,048KB(全体)", &PanelFigures::AvailPhysBytes,
         1'048'576},
        {Label::AvailPageFile, u"0KB(利用可能)/0KB(全体)", &PanelFigures::TotalPageFileBytes, 0},
        {Label::AvailVirtual, u"3KB(利用可能)/7KB(全体)", &PanelFigures::TotalVirtualBytes, 7'168},
        {Label::AvailVirtual, u"3KB(利用可能)/7KB", &PanelFigures::AvailVirtualBytes, std::nullopt},
        {Label::MemoryLoad, u"37 %", &PanelFigures::MemoryLoadPercent, 37},
        {Label::MemoryLoad, u"37", &PanelFigures::MemoryLoadPercent, std::nullopt},
        {Label::Processors, u"8", &PanelFigures::ProcessorCount, 8},
        {Label::Processors, u"", &PanelFigures::ProcessorCount, std::nullopt},
        {Label::Processors, u"８", &PanelFigures::ProcessorCount, std::nullopt},
        {Label::TickCount, u"1日2時3分4秒", &PanelFigures::UptimeSeconds, 93'784},
        {Label::TickCount, u"1,234日0時0分0秒", &PanelFigures::UptimeSeconds, 106'617'600},
        {Label::TickCount, u"1日2時3分", &PanelFigures::UptimeSeconds, std::nullopt},
        {Label::TickCount, u"1日2時3分4秒x", &PanelFigures::UptimeSeconds, std::nullopt},
    };
    for (const Case& c : cases) {
        // Fresh texts for each row: the physical total can also come from the AvailPhys line, so a
        // leftover from another row could supply a figure where none is expected.
        PanelTexts texts;
        texts[c.label] = c.text;
        EXPECT_EQ(FiguresOf(texts).*c.member, c.figure) << utf8(c.text);
    }
    // Without a total line, the total named on the available line stands in.
    PanelTexts texts;
    texts[Label::AvailPhys] = u"1KB(利用可能)/2KB(全体)";
    EXPECT_EQ(FiguresOf(texts).TotalPhysBytes, 2'048u);
    // Once the total line is there it wins over the total on the available line: 4KB gives 4,096,
    // not the 2,048 from before.
    texts[Label::TotalPhys] = u"4KB";
    EXPECT_EQ(FiguresOf(texts).TotalPhysBytes, 4'096u);
}

TEST(AppReport, JsonLineIsOneObjectWithTheMailFirstAndNullFigures) {
    PanelTexts texts = fixtureTexts();
    // A text that is not an uptime has to give a null figure, checked below, and not 0.
    texts[Label::TickCount] = u"不明";
    // The sender contains quotes, to show that the mail fields are escaped like the labels. The
    // missing third value must appear as null under Message-ID instead of being left out.
    const MailOrigin mail{u"Fri, 18 Dec 2026 09:00:00 +0900", u"\"山田\" <taro@example.jp>",
                          std::nullopt};
    const std::u16string line = PcInfoJsonLine(texts, {{u"/", 3, u"", u"ext4", 2048, 1024}}, mail);
    ASSERT_TRUE(line.ends_with(u"}\n"));
    // The first newline is the last character, so each record takes exactly one line and records
    // can be written one after another.
    EXPECT_EQ(line.find(u'\n'), line.size() - 1);  // one line
    EXPECT_TRUE(
        line.starts_with(u"{\"SchemaVersion\": 1, \"Date\": \"Fri, 18 Dec 2026 09:00:00 "
                         u"+0900\", \"From\": \"\\\"山田\\\" <taro@example.jp>\", "
                         u"\"Message-ID\": null, "))
        << utf8(line);
    const QJsonObject object =
        QJsonDocument::fromJson(QString::fromStdU16String(line).toUtf8()).object();
    // The 5 are SchemaVersion, Drives and the three mail fields Date, From and Message-ID; the
    // rest is the same as in the plain JSON form.
    EXPECT_EQ(object.size(), static_cast<int>(LabelCount + std::size(FigureFields)) + 5);
    EXPECT_TRUE(object["UptimeSeconds"].isNull());
    EXPECT_EQ(object["Drives"].toArray()[0].toObject()["TotalBytes"].toInteger(), 2048);
}
