#include "app/panel/pc_info_report.h"

#include <cmath>
#include <cstdio>

namespace tansaku::panel {
namespace {

// One line of the report: a caption and the label whose text follows it, or a caption
// alone (a section head, or the empty line between sections).
struct Line {
    std::u16string_view caption;
    bool hasLabel;
    Label label;
};

constexpr Line Text(std::u16string_view caption) {
    return {caption, false, Label::OperatingSystem};
}
constexpr Line Value(std::u16string_view caption, Label label) { return {caption, true, label}; }

constexpr Line ReportTemplate[] = {
    Text(u"[システム情報]"),
    Value(u"コンピュータ名：", Label::ComputerName),
    Value(u"OS：", Label::OperatingSystem),
    Value(u"OSバージョン：", Label::WindowsVersion),
    Value(u"プロセッサのタイプ：", Label::ProcessorType),
    Value(u"プロセッサの数：", Label::Processors),
    Value(u"物理メモリの全容量：", Label::TotalPhys),
    Value(u"プロセッサのレベル：", Label::ProcessorLevel),
    Value(u"プロセッサのリビジョン：", Label::ProcessorRevision),
    Value(u"Windowsディレクトリ：", Label::WindowsDirectory),
    Value(u"Systemディレクトリ：", Label::SystemDirectory),
    Value(u"Temporaryディレクトリ：", Label::TemporaryDirectory),
    Value(u"キーボードタイプ：", Label::Keyboard),
    Value(u"Functionキーの数：", Label::FunctionKeys),
    Value(u"画面サイズ：", Label::ScreenResolution),
    Text(u""),
    Text(u"[ネットワーク情報]"),
    Value(u"ネットワークアダプタ：", Label::NetworkAdapter),
    Value(u"MACアドレス：", Label::NetworkMACAddress),
    Value(u"IPアドレス：", Label::NetworkIPAddress),
    Value(u"サブネットマスク：", Label::NetworkSubNetMasks),
    Value(u"デフォルトゲートウェイ：", Label::NetworkDefaultGatewayAddress),
    Value(u"DNSサーバー：", Label::NetworkDNSAddress),
    Value(u"ホスト名：", Label::NetworkHostName),
    Value(u"ドメイン名：", Label::NetworkDomainName),
    Value(u"プライマリWINSサーバー：", Label::NetworkPrimaryWINSAddress),
    Value(u"セカンダリWINSサーバー：", Label::NetworkSecondaryWINSAddress),
    Value(u"DHCPサーバー：", Label::NetworkDHCPAddress),
    Value(u"リース取得日：", Label::NetworkGetLease),
    Value(u"リース期限：", Label::NetworkExpireLease),
    Text(u""),
    Text(u"[起動情報]"),
    Value(u"ユーザ名：", Label::UserName),
    Value(u"参加ネットワーク：", Label::MicrosoftNetwork),
    Value(u"稼動時間：", Label::TickCount),
    Value(u"使用中のメモリ：", Label::MemoryLoad),
    Value(u"物理メモリ：", Label::AvailPhys),
    Value(u"ページファイル：", Label::AvailPageFile),
    Value(u"仮想メモリ：", Label::AvailVirtual),
    Value(u"通常使うプリンタ：", Label::DefaultPrinter),
    Text(u""),
    Text(u"[ドライブ情報]"),
};

void appendJsonString(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (const char16_t c : text) {
        switch (c) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\r':
                out += u"\\r";
                break;
            case u'\t':
                out += u"\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    for (const char* p = escaped; *p; ++p) out.push_back(static_cast<char16_t>(*p));
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back(u'"');
}

void appendJsonName(std::u16string& out, std::u16string_view name) {
    appendJsonString(out, name);
    out += u": ";
}

void appendOptional(std::u16string& out, const std::optional<std::u16string>& text) {
    if (text) {
        appendJsonString(out, *text);
    } else {
        out += u"null";
    }
}

void appendBytes(std::u16string& out, double bytes) {
    // Byte counts are whole numbers; a count that is no number at all is written as 0.
    if (!std::isfinite(bytes) || bytes < 0) bytes = 0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::floor(bytes));
    for (const char* p = digits; *p; ++p) out.push_back(static_cast<char16_t>(*p));
}

}  // namespace

std::u16string PcInfoReport(const PanelTexts& texts, std::u16string_view driveText) {
    std::u16string report;
    for (const Line& line : ReportTemplate) {
        report += line.caption;
        if (line.hasLabel) report += texts[line.label];
        report += u"\r\n";
    }
    report += driveText;
    return report;
}

std::u16string PcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives) {
    std::u16string json = u"{\n";
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        json += u"  ";
        appendJsonName(json, LabelName(label).substr(3));
        appendJsonString(json, texts[label]);
        json += u",\n";
    }
    json += u"  \"Drives\": [";
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const DriveInfo& drive = drives[i];
        json += i == 0 ? u"\n    {" : u",\n    {";
        appendJsonName(json, u"Root");
        appendJsonString(json, drive.root);
        json += u", ";
        appendJsonName(json, u"Type");
        appendJsonString(json, DriveTypeName(drive.typeCode));
        json += u", ";
        appendJsonName(json, u"VolumeName");
        appendOptional(json, drive.volumeName);
        json += u", ";
        appendJsonName(json, u"FileSystem");
        appendOptional(json, drive.fileSystemName);
        json += u", ";
        appendJsonName(json, u"TotalBytes");
        appendBytes(json, drive.totalBytes);
        json += u", ";
        appendJsonName(json, u"FreeBytes");
        appendBytes(json, drive.freeBytes);
        json += u"}";
    }
    json += drives.empty() ? u"]\n}\n" : u"\n  ]\n}\n";
    return json;
}

}  // namespace tansaku::panel
