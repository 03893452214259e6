// SPDX-License-Identifier: MIT
#include "app/panel/panel_items.h"

#include <array>
#include <cstdint>

#include "app/panel/panel_format.h"
#include "app/panel/panel_load.h"
#include "probes/probe_text.h"

namespace tansaku::panel {
namespace {

using probes::decimal;
using Text = std::optional<std::u16string>;

// Holds the panel's one table of values: where each shows, what it is called and how its text is
// made. The load calls a row's text function with the ProbeAnswers; many rows format fields the
// probe calls have already filled, while others ask a.system at that moment. Rows stand in the
// report's order and labels in their own, so RowOfLabel, worked out at compile time, leads from a
// Label to its row. The pair text built by availableOfTotal is read back in panel_figures.cpp, so
// its marks must stay the same in both places.
std::u16string availableOfTotal(std::uint64_t available, std::uint64_t total) {
    return KbFigure(available) + u"KB(利用可能)/" + KbFigure(total) + u"KB(全体)";
}

// PcInfoReport writes its sections in the order of this array. The control names do not follow
// that order (Frame2, Frame4, Frame3), so sorting the rows by name would move sections of the
// report. The drive frame is not among them because the report adds it by itself at the end.
constexpr PanelFrame Frames[] = {
    {Frame::System, u"Frame2", u"システム情報", u"[システム情報]"},
    {Frame::Network, u"Frame4", u"ネットワーク情報", u"[ネットワーク情報]"},
    {Frame::StartUp, u"Frame3", u"起動情報", u"[起動情報]"},
};

// In the order of the report, which is the window's order too.
constexpr PanelItem Items[] = {
    // --- システム情報 ---------------------------------------------------------------------
    {.label = Label::ComputerName,
     .name = u"lblComputerName",
     .frame = Frame::System,
     .caption = u"コンピュータ名：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.ComputerName(); }},
    {.label = Label::OperatingSystem,
     .name = u"lblOperatingSystem",
     .frame = Frame::System,
     .caption = u"OS：",
     .windowCaption = u"OS／バージョン：",
     .stretch = 0,
     .collapsesWhenEmpty = true,
     .text = [](ProbeAnswers& a) -> Text { return a.strPlatform; }},
    {.label = Label::WindowsVersion,
     .name = u"lblWindowsVersion",
     .frame = Frame::System,
     .caption = u"OSバージョン：",
     .cell = Cell::Beside,
     .text = [](ProbeAnswers& a) -> Text {
         // The build text has to stay last: LoadPanel cuts the finished text at its first NUL, so
         // anything put after a padded build text would be lost. Major 10, minor 0 and build text
         // "B" give "10.0 B".
         return decimal(a.intMajor) + u"." + decimal(a.intMinor) + u" " + a.strBuild;
     }},
    {.label = Label::ProcessorType,
     .name = u"lblProcessorType",
     .frame = Frame::System,
     .caption = u"プロセッサのタイプ：",
     .windowCaption = u"プロセッサのタイプ／数：",
     .cell = Cell::Left,
     .collapsesWhenEmpty = true,
     .text = [](ProbeAnswers& a) -> Text { return a.strProcessorType; }},
    {.label = Label::Processors,
     .name = u"lblProcessors",
     .frame = Frame::System,
     .caption = u"プロセッサの数：",
     .cell = Cell::Beside,
     .stretch = 0,
     .text = [](ProbeAnswers& a) -> Text { return decimal(a.lngNumOfProcessors); }},
    {.label = Label::TotalPhys,
     .name = u"lblTotalPhys",
     .frame = Frame::System,
     .caption = u"物理メモリの全容量：",
     .cell = Cell::Right,
     .text = [](ProbeAnswers& a) -> Text { return KbFigure(a.ullTotalPhys) + u"KB"; }},
    {.label = Label::ProcessorLevel,
     .name = u"lblProcessorLevel",
     .frame = Frame::System,
     .caption = u"プロセッサのレベル：",
     .text = [](ProbeAnswers& a) -> Text {
         // Both parts come from the SystemInfo call. If that throws before writing them they are
         // still empty, and this row returns " ()" instead of nothing, so the label is filled all
         // the same.
         return a.strProcessorLevel + u" (" + a.strProcessorSpeed + u")";
     }},
    {.label = Label::ProcessorRevision,
     .name = u"lblProcessorRevision",
     .frame = Frame::System,
     .caption = u"プロセッサのリビジョン：",
     .text = [](ProbeAnswers& a) -> Text { return a.strProcessorRevision; }},
    {.label = Label::WindowsDirectory,
     .name = u"lblWindowsDirectory",
     .frame = Frame::System,
     .caption = u"Windowsディレクトリ：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.WinDir(); }},
    {.label = Label::SystemDirectory,
     .name = u"lblSystemDirectory",
     .frame = Frame::System,
     .caption = u"Systemディレクトリ：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.SystemDir(); }},
    {.label = Label::TemporaryDirectory,
     .name = u"lblTemporaryDirectory",
     .frame = Frame::System,
     .caption = u"Temporaryディレクトリ：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.TempDir(); }},
    {.label = Label::Keyboard,
     .name = u"lblKeyboard",
     .frame = Frame::System,
     .caption = u"キーボードタイプ：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.KeyboardType(); }},
    {.label = Label::FunctionKeys,
     .name = u"lblFunctionKeys",
     .frame = Frame::System,
     .caption = u"Functionキーの数：",
     .cell = Cell::Left,
     .text = [](ProbeAnswers& a) -> Text {
         // The test is on the optional, not on the number, so a reported count of 0 is shown and
         // not taken for a missing answer.
         if (const std::optional<std::uint8_t> keys = a.system.FunctionKeys())
             return decimal(*keys);
         // Returning nothing keeps LoadPanel from calling fill for this label at all; an empty
         // string would still be handed on as a text.
         return std::nullopt;
     }},
    {.label = Label::ScreenResolution,
     .name = u"lblScreenResolution",
     .frame = Frame::System,
     .caption = u"画面サイズ：",
     .cell = Cell::Right,
     .text = [](ProbeAnswers& a) -> Text { return a.strResolution; }},

    // --- ネットワーク情報 -----------------------------------------------------------------
    {.label = Label::NetworkAdapter,
     .name = u"lblNetworkAdapter",
     .frame = Frame::Network,
     .caption = u"ネットワークアダプタ：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkAdapter; }},
    {.label = Label::NetworkMACAddress,
     .name = u"lblNetworkMACAddress",
     .frame = Frame::Network,
     .caption = u"MACアドレス：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkMACAddress; }},
    {.label = Label::NetworkIPAddress,
     .name = u"lblNetworkIPAddress",
     .frame = Frame::Network,
     .caption = u"IPアドレス：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkIPAddress; }},
    {.label = Label::NetworkSubNetMasks,
     .name = u"lblNetworkSubNetMasks",
     .frame = Frame::Network,
     .caption = u"サブネットマスク：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkSubNetMasks; }},
    {.label = Label::NetworkDefaultGatewayAddress,
     .name = u"lblNetworkDefaultGatewayAddress",
     .frame = Frame::Network,
     .caption = u"デフォルトゲートウェイ：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkDefaultGatewayAddress; }},
    {.label = Label::NetworkDNSAddress,
     .name = u"lblNetworkDNSAddress",
     .frame = Frame::Network,
     .caption = u"DNSサーバー：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkDNSAddress; }},
    {.label = Label::NetworkHostName,
     .name = u"lblNetworkHostName",
     .frame = Frame::Network,
     .caption = u"ホスト名：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkHostName; }},
    {.label = Label::NetworkDomainName,
     .name = u"lblNetworkDomainName",
     .frame = Frame::Network,
     .caption = u"ドメイン名：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkDomainName; }},
    {.label = Label::NetworkPrimaryWINSAddress,
     .name = u"lblNetworkPrimaryWINSAddress",
     .frame = Frame::Network,
     .caption = u"プライマリWINSサーバー：",
     .windowCaption = u"WINSサーバー：",
     .toolTip = u"プライマリWINSサーバー",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkPrimaryWINSAddress; }},
    {.label = Label::NetworkSecondaryWINSAddress,
     .name = u"lblNetworkSecondaryWINSAddress",
     .frame = Frame::Network,
     .caption = u"セカンダリWINSサーバー：",
     .cell = Cell::Beside,
     .toolTip = u"セカンダリWINSサーバー",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkSecondaryWINSAddress; }},
    {.label = Label::NetworkDHCPAddress,
     .name = u"lblNetworkDHCPAddress",
     .frame = Frame::Network,
     .caption = u"DHCPサーバー：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkDHCPAddress; }},
    {.label = Label::NetworkGetLease,
     .name = u"lblNetworkGetLease",
     .frame = Frame::Network,
     .caption = u"リース取得日：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkGetLease; }},
    {.label = Label::NetworkExpireLease,
     .name = u"lblNetworkExpireLease",
     .frame = Frame::Network,
     .caption = u"リース期限：",
     .text = [](ProbeAnswers& a) -> Text { return a.NetworkExpireLease; }},

    // --- 起動情報 -------------------------------------------------------------------------
    {.label = Label::UserName,
     .name = u"lblUserName",
     .frame = Frame::StartUp,
     .caption = u"ユーザ名：",
     .text = [](ProbeAnswers& a) -> Text { return a.system.UserName(); }},
    {.label = Label::MicrosoftNetwork,
     .name = u"lblMicrosoftNetwork",
     .frame = Frame::StartUp,
     .caption = u"参加ネットワーク：",
     .text = [](ProbeAnswers& a) -> Text {
         // The name comes first and the type in brackets: name "N" and type "T" give "N(T)". The
         // MicrosoftNetworkInfo call in LoadPanel takes the two the other way round, and as both
         // are strings a mix-up would compile.
         return a.strNetworkName + u"(" + a.strNetworkType + u")";
     }},
    {.label = Label::TickCount,
     .name = u"lblTickCount",
     .frame = Frame::StartUp,
     .caption = u"稼動時間：",
     .cell = Cell::Left,
     .text = [](ProbeAnswers& a) -> Text { return UptimeText(a.system.TickCount()); }},
    {.label = Label::MemoryLoad,
     .name = u"lblMemoryLoad",
     .frame = Frame::StartUp,
     .caption = u"使用中のメモリ：",
     .cell = Cell::Right,
     .text = [](ProbeAnswers& a) -> Text { return decimal(a.btePercentUsed) + u" %"; }},
    {.label = Label::AvailPhys,
     .name = u"lblAvailPhys",
     .frame = Frame::StartUp,
     .caption = u"物理メモリ：",
     .text = [](ProbeAnswers& a) -> Text {
         // The total is the same field the TotalPhys row shows, filled by one MemoryInfo call, so
         // the two labels agree. FiguresOf counts on that when it takes the total from this text
         // because the other has none.
         return availableOfTotal(a.ullAvailPhys, a.ullTotalPhys);
     }},
    {.label = Label::AvailPageFile,
     .name = u"lblAvailPageFile",
     .frame = Frame::StartUp,
     .caption = u"ページファイル：",
     .text = [](ProbeAnswers& a) -> Text {
         // Available goes first, total second. Both are plain 64-bit counts, so swapped arguments
         // would compile and would also exchange the two figures that FiguresOf reads from this
         // label.
         return availableOfTotal(a.ullAvailPageFile, a.ullTotalPageFile);
     }},
    {.label = Label::AvailVirtual,
     .name = u"lblAvailVirtual",
     .frame = Frame::StartUp,
     .caption = u"仮想メモリ：",
     .text = [](ProbeAnswers& a) -> Text {
         // KbFigure rounds to whole KB, so the figures read back from this text are multiples of
         // 1024 and may differ from the probe's count: 1,536 bytes show as 2KB and come back as
         // 2,048.
         return availableOfTotal(a.ullAvailVirtual, a.ullTotalVirtual);
     }},
    {.label = Label::DefaultPrinter,
     .name = u"lblDefaultPrinter",
     .frame = Frame::StartUp,
     .caption = u"通常使うプリンタ：",
     .text = [](ProbeAnswers& a) -> Text {
         // This probe runs while the labels are being filled, not among the six calls before. If
         // it throws, the step around this one item catches it and the labels after it are still
         // filled. The result is kept in a local so that the name tested is the name returned.
         const probes::DefaultPrinterResult printer = a.system.DefaultPrinter();
         if (printer.name) return *printer.name;
         return std::nullopt;
     }},
};

// Every label has exactly one row, and the table's index of each label is known at
// compile time.
constexpr std::array<std::size_t, LabelCount> RowOfLabel = [] {
    // The table starts at 0, which is also a real row number, so it cannot show by itself whether
    // a label was already met; the second array keeps track of that.
    std::array<std::size_t, LabelCount> rows{};
    std::array<bool, LabelCount> seen{};
    // This and the loop below prove the table together: as many rows as labels, and no label used
    // twice, leaves no label without a row.
    static_assert(std::size(Items) == LabelCount, "one row per label");
    for (std::size_t row = 0; row < std::size(Items); ++row) {
        const auto label = static_cast<std::size_t>(Items[row].label);
        // A throw cannot be part of a constant expression, so a doubled or out-of-range label
        // stops the build and nothing is thrown at run time. The range test must come first,
        // because it guards the index into seen; a negative label turns into a huge number and
        // fails it too.
        if (label >= LabelCount || seen[label]) throw "a label with two rows";
        seen[label] = true;
        // ComputerName is number 8 in Label but stands in the first row, so rows[8] becomes 0,
        // while OperatingSystem, number 0, gets row 1.
        rows[label] = row;
    }
    return rows;
}();

}  // namespace

// The span looks into a constant array that lives as long as the program, so callers may keep it.
std::span<const PanelFrame> PanelFrames() { return Frames; }

// Row order carries meaning: a Right item completes the row its Left item began, and a Beside item
// shares the cell of the one before, so such rows must move together. Moving a row changes the
// report but not the JSON form, which goes by Label.
std::span<const PanelItem> PanelItems() { return Items; }

// There is no range check here, so the label must be one of the enum's values; LabelName tests the
// number before it calls this.
const PanelItem& ItemOf(Label label) { return Items[RowOfLabel[static_cast<std::size_t>(label)]]; }

}  // namespace tansaku::panel
