// SPDX-License-Identifier: MIT
#include "app/reports/report_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "app/panel/pc_info_report.h"

namespace tansaku::reports {
namespace {

using panel::Label;
using panel::LabelCount;

// Parses the plain text of a mailed report back into labelled texts and a list of drives.
// ReadReport splits the body into lines, skips to the first section head and walks on, matching
// captions against a lookup table built once from the panel's own captions. The last section head
// hands the remaining lines to readDrives, which ends the walk. The lines are views into the
// caller's text, so values are copied into strings before they are returned.
constexpr char16_t FullWidthColon = u'：';

// Captions and heads, looked up for every line of every report: made once.
struct Template {
    // The keys are views, so the caption texts they point to have to outlive this table, which
    // lives until the program ends. Each key includes its closing colon, as labelOf is asked with
    // the colon attached.
    std::array<std::pair<std::u16string_view, Label>, LabelCount> captions;  // sorted
    std::vector<std::u16string_view> heads;
    std::u16string_view driveHead;

    Template() {
        for (std::size_t i = 0; i < LabelCount; ++i) {
            const auto label = static_cast<Label>(i);
            captions[i] = {panel::ReportCaption(label), label};
        }
        // labelOf does a binary search, which finds captions reliably only in a sorted array.
        std::sort(captions.begin(), captions.end());
        heads = panel::ReportSectionHeads();
        // Takes the last head as the drive head, while ReadReport starts at the first one. The
        // list must therefore not be empty, and its order matters.
        driveHead = heads.back();
    }

    std::optional<Label> labelOf(std::u16string_view caption) const {
        const auto it = std::lower_bound(
            captions.begin(), captions.end(), caption,
            [](const auto& entry, std::u16string_view key) { return entry.first < key; });
        if (it == captions.end() || it->first != caption) return std::nullopt;
        return it->second;
    }

    bool isHead(std::u16string_view line) const {
        return std::find(heads.begin(), heads.end(), line) != heads.end();
    }
};

const Template& reportTemplate() {
    // Built at the first call; the language makes this initialization happen once even when
    // several threads arrive together.
    static const Template instance;
    return instance;
}

// The lines of a text, without their line ends (CR LF or LF alone).
std::vector<std::u16string_view> linesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t at = 0;
    // The test is <= so that a text ending in a line feed gives a last empty line: "a\r\nb\n"
    // becomes "a", "b" and "". An empty text gives one empty line.
    while (at <= text.size()) {
        const std::size_t end = text.find(u'\n', at);
        std::u16string_view line = text.substr(
            at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at);
        if (line.ends_with(u'\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::u16string_view::npos) break;
        at = end + 1;
    }
    return lines;
}

std::u16string_view afterBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    return text;
}

// Reverses DriveTypeName by trying codes 1 to 6; a name that matches none of them gives 0.
std::int32_t typeCodeOf(std::u16string_view name) {
    for (std::int32_t code = 1; code <= 6; ++code) {
        if (DriveTypeName(code) == name) return code;
    }
    return 0;
}

std::vector<DriveInfo> readDrives(const std::vector<std::u16string_view>& lines, std::size_t from) {
    std::vector<DriveInfo> drives;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (line.starts_with(u"Disk ")) {
            drives.emplace_back().root = std::u16string(line.substr(5));
            // Type 1 holds until a "Drive Type:" line replaces it, so a drive without that line
            // keeps 1, while an unknown type name sets 0.
            drives.back().typeCode = 1;
            continue;
        }
        // Indented lines before the first "Disk " line have no drive to go to. Other unindented
        // lines are skipped without closing the current drive, so fields after them still belong
        // to it.
        if (drives.empty() || !line.starts_with(u"  ")) continue;
        DriveInfo& drive = drives.back();
        const std::u16string_view field = afterBlanks(line);
        // Gives the text after a field name, or nothing when the line is another field: "  Free
        // Space: 512Bytes" asked for "Free Space:" gives "512Bytes".
        auto value = [&](std::u16string_view name) -> std::optional<std::u16string_view> {
            if (!field.starts_with(name)) return std::nullopt;
            return afterBlanks(field.substr(name.size()));
        };
        // "-" is what the list shows for a name the drive did not give.
        auto name = [](std::u16string_view text) -> std::optional<std::u16string> {
            if (text == u"-") return std::nullopt;
            return std::u16string(text);
        };
        if (auto v = value(u"Volume Name:")) {
            drive.volumeName = name(*v);
        } else if (auto v = value(u"File System:")) {
            drive.fileSystemName = name(*v);
        } else if (auto v = value(u"Drive Type:")) {
            drive.typeCode = typeCodeOf(*v);
        } else if (auto v = value(u"Total Space:")) {
            // A size that cannot be read is stored as 0, just like a real zero.
            drive.totalBytes = DriveSizeBytes(*v).value_or(0);
        } else if (auto v = value(u"Free Space:")) {
            drive.freeBytes = DriveSizeBytes(*v).value_or(0);
        }
    }
    return drives;
}

}  // namespace

// Strips the unit, drops the commas and scales what is left: "19,073.49MB" is 19073.49 * 1048576,
// rounded to 20000003850. A missing unit, an empty number or a blank between number and unit gives
// nothing.
std::optional<double> DriveSizeBytes(std::u16string_view text) {
    text = afterBlanks(text);
    double unit = 0;
    for (const auto& [suffix, size] : {std::pair<std::u16string_view, double>{u"Bytes", 1.0},
                                       {u"KB", 1024.0},
                                       {u"MB", 1048576.0}}) {
        if (text.ends_with(suffix)) {
            unit = size;
            text.remove_suffix(suffix.size());
            break;
        }
    }
    if (unit == 0 || text.empty()) return std::nullopt;
    std::string digits;
    for (const char16_t c : text) {
        if (c == u',') continue;
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'-') return std::nullopt;
        digits.push_back(static_cast<char>(c));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "1.2.3KB"
    // is refused rather than read as 1.2. A minus sign passes the filter above, and "-1KB" is
    // refused here.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return std::round(value * unit);
}

std::optional<ReadBack> ReadReport(std::u16string_view text) {
    const Template& form = reportTemplate();
    const std::vector<std::u16string_view> lines = linesOf(text);
    // The head must be the whole line. Text before it, such as a greeting, is ignored.
    const auto first = std::find(lines.begin(), lines.end(), form.heads.front());
    if (first == lines.end()) return std::nullopt;

    ReadBack report;
    bool named = false;
    Label current = Label::ComputerName;  // the label a line without a caption continues,
    bool continuing = false;              // when there is one
    std::size_t blanks = 0;               // empty lines seen since the last value line
    for (auto it = first + 1; it != lines.end(); ++it) {
        const std::u16string_view line = *it;
        // Comes before the isHead test because the drive head is also one of the heads; the other
        // way round, the drives would never be read.
        if (line == form.driveHead) {
            if (!named) return std::nullopt;
            report.drives = readDrives(lines, static_cast<std::size_t>(it - lines.begin()) + 1);
            return report;
        }
        if (form.isHead(line)) {
            // A new section ends the value before it, and the empty lines in between are dropped.
            continuing = false;
            blanks = 0;
            continue;
        }
        if (line.empty()) {
            // Only counted for now: they become part of a value if a continuation line follows,
            // and otherwise separate entries.
            ++blanks;
            continue;
        }
        const std::size_t colon = line.find(FullWidthColon);
        // Splits at the first full-width colon, so later ones stay in the value.
        const std::optional<Label> label = colon == std::u16string_view::npos
                                               ? std::nullopt
                                               : form.labelOf(line.substr(0, colon + 1));
        if (label) {
            // A caption that occurs twice keeps its last value.
            report.texts[*label] = std::u16string(line.substr(colon + 1));
            if (*label == Label::ComputerName) named = true;
            current = *label;
            continuing = true;
        } else if (continuing && colon == std::u16string_view::npos) {
            // A value that held line breaks goes on over the lines after its caption.
            std::u16string& value = report.texts[current];
            // Restores one line break for the line itself and one for each empty line before it:
            // "A", two empty lines and "B" give "A", three CR LF and "B".
            for (std::size_t k = 0; k <= blanks; ++k) value += u"\r\n";
            value += line;
        } else {
            continuing = false;  // a caption of another version: its lines are left out
        }
        blanks = 0;
    }
    return std::nullopt;  // no drive head: cut off, or no report
}

}  // namespace tansaku::reports
