// SPDX-License-Identifier: MIT
#include "app/panel/pc_info_report.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/panel/panel_figures.h"
#include "app/panel/panel_items.h"

namespace tansaku::panel {
namespace {

// Writes the label texts and drives as the text report or as JSON. PcInfoReport walks the frames
// and items in table order. PcInfoJson and PcInfoJsonLine share pcInfoJson, where a MailOrigin
// adds the mail's fields and puts the object on one line. ObjectWriter sets braces and separators
// and hands back the output string, so each value must be appended right after its member call.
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
                // JSON requires escapes below 0x20. U+2028 and U+2029 are legal as they are, but
                // some readers take them for line ends, which would split a JSON Lines record.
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
    // "%.0f" alone rounds, so 2.7 would become 3; floor makes it 2. The format also never writes
    // an exponent.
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
            // The whole table is walked once per frame, so the items of a frame need not stand
            // together in it.
            if (item.frame != frame.frame) continue;
            report.append(item.caption).append(texts[item.label]).append(u"\r\n");
        }
        report += u"\r\n";
    }
    report.append(DriveFrame.reportHead).append(u"\r\n");
    report += driveText;
    return report;
}

namespace {

// One JSON object, either as --json writes it (a member a line, two blanks in) or as one
// line of JSON Lines.
class ObjectWriter {
  public:
    // The opening brace is written here, but no destructor writes the closing one: end() must be
    // called once, after the last value.
    ObjectWriter(std::u16string& out, bool oneLine) : out_(out), oneLine_(oneLine) {
        out_ += oneLine_ ? u"{" : u"{\n";
    }
    std::u16string& member(std::u16string_view name) {
        // The separator goes before each member except the first, so no comma is left hanging
        // before the closing brace.
        if (!first_) out_ += oneLine_ ? u", " : u",\n";
        if (!oneLine_) out_ += u"  ";
        first_ = false;
        appendJsonName(out_, name);
        return out_;
    }
    void end() { out_ += oneLine_ ? u"}\n" : u"\n}\n"; }

  private:
    std::u16string& out_;
    bool oneLine_;
    bool first_ = true;
};

// An unknown figure becomes null, which a reader can tell from a real 0.
void appendFigure(std::u16string& out, std::optional<std::uint64_t> figure) {
    if (!figure) {
        out += u"null";
        return;
    }
    const std::string digits = std::to_string(*figure);
    out.append(digits.begin(), digits.end());
}

void appendDrives(std::u16string& out, const std::vector<DriveInfo>& drives, bool oneLine) {
    out += u"[";
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const DriveInfo& drive = drives[i];
        if (i > 0) out += u",";
        // Each drive stays on one line in both layouts; only what stands between the drives
        // changes.
        out += oneLine ? (i > 0 ? u" {" : u"{") : u"\n    {";
        appendJsonName(out, u"Root");
        appendJsonString(out, drive.root);
        out += u", ";
        appendJsonName(out, u"Type");
        appendJsonString(out, DriveTypeName(drive.typeCode));
        out += u", ";
        appendJsonName(out, u"VolumeName");
        appendOptional(out, drive.volumeName);
        out += u", ";
        appendJsonName(out, u"FileSystem");
        appendOptional(out, drive.fileSystemName);
        out += u", ";
        appendJsonName(out, u"TotalBytes");
        appendBytes(out, drive.totalBytes);
        out += u", ";
        appendJsonName(out, u"FreeBytes");
        appendBytes(out, drive.freeBytes);
        out += u"}";
    }
    // An empty list closes as "[]" in both layouts, without a line break inside.
    out += oneLine || drives.empty() ? u"]" : u"\n  ]";
}

std::u16string pcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives,
                          const MailOrigin* mail) {
    std::u16string json;
    // Only mailed reports come with an origin, so the pointer decides both the extra members and
    // the layout.
    const bool oneLine = mail != nullptr;
    ObjectWriter object(json, oneLine);
    appendFigure(object.member(u"SchemaVersion"), JsonSchemaVersion);
    if (mail) {
        appendOptional(object.member(u"Date"), mail->Date);
        appendOptional(object.member(u"From"), mail->From);
        appendOptional(object.member(u"Message-ID"), mail->MessageId);
    }
    // Keys follow the order of Label, not of the item table, so moving a table row leaves the JSON
    // order alone.
    for (std::size_t i = 0; i < LabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        appendJsonString(object.member(ItemOf(label).JsonKey()), texts[label]);
    }
    // The figures are parsed from the same texts written above, so the two cannot disagree.
    const PanelFigures figures = FiguresOf(texts);
    for (const FigureField& field : FigureFields)
        appendFigure(object.member(field.key), figures.*field.member);
    appendDrives(object.member(u"Drives"), drives, oneLine);
    object.end();
    return json;
}

}  // namespace

std::u16string_view ReportCaption(Label label) { return ItemOf(label).caption; }

// This must list the heads in the order PcInfoReport writes them, drives last.
std::vector<std::u16string_view> ReportSectionHeads() {
    std::vector<std::u16string_view> heads;
    for (const PanelFrame& frame : PanelFrames()) heads.push_back(frame.reportHead);
    heads.push_back(DriveFrame.reportHead);
    return heads;
}

std::u16string PcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives) {
    return pcInfoJson(texts, drives, nullptr);
}

// This is the bare array in the one-line layout, with no line end after it.
std::u16string PcInfoDrivesJson(const std::vector<DriveInfo>& drives) {
    std::u16string json;
    appendDrives(json, drives, true);
    return json;
}

std::u16string PcInfoJsonLine(const PanelTexts& texts, const std::vector<DriveInfo>& drives,
                              const MailOrigin& mail) {
    return pcInfoJson(texts, drives, &mail);
}

}  // namespace tansaku::panel
