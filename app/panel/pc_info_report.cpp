#include "app/panel/pc_info_report.h"

#include <cmath>
#include <cstdio>

#include "app/panel/panel_items.h"

namespace tansaku::panel {
namespace {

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
    // Each frame under its head, an empty line after it; the drive list comes last.
    std::u16string report;
    for (const PanelFrame& frame : PanelFrames()) {
        report.append(frame.reportHead).append(u"\r\n");
        for (const PanelItem& item : PanelItems()) {
            if (item.frame != frame.frame) continue;
            report.append(item.caption).append(texts[item.label]).append(u"\r\n");
        }
        report += u"\r\n";
    }
    report.append(DriveFrame.reportHead).append(u"\r\n");
    report += driveText;
    return report;
}

std::u16string PcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives) {
    std::u16string json = u"{\n";
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        json += u"  ";
        appendJsonName(json, ItemOf(label).JsonKey());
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
