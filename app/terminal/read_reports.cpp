// SPDX-License-Identifier: MIT
#include "app/terminal/read_reports.h"

#include <QString>
#include <cstdio>
#include <map>
#include <utility>

#include "app/reports/mail_sources.h"
#include "app/reports/report_records.h"
#include "app/terminal/terminal_face.h"

namespace tansaku {
namespace {

using reports::ReportRecord;

// A file name or reason shown on a terminal: control characters in it are shown as "?",
// so that a crafted name cannot move the cursor or forge a line.
std::u16string printable(std::u16string text) {
    for (char16_t& c : text) {
        if (c < 0x20 || c == 0x7F) c = u'?';
    }
    return text;
}

std::u16string shownPath(const std::string& path) {
    return printable(QString::fromLocal8Bit(path).toStdU16String());
}

// Standard output through one buffer: a record is written without a flush of its own.
class Output {
  public:
    Output() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    void write(const std::u16string& text) {
        const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    }
    ~Output() { std::fflush(stdout); }
};

std::u16string formOf(const ReportRecord& record, bool csv) {
    return csv ? reports::CsvRow(record) : reports::JsonLine(record);
}

// Newer, for --latest: a mail whose Date does not read is older than any that does; of
// two equal, the one read later wins.
bool newerOrSame(const ReportRecord& candidate, const ReportRecord& kept) {
    if (!candidate.sentAt) return !kept.sentAt;
    return !kept.sentAt || *candidate.sentAt >= *kept.sentAt;
}

}  // namespace

int RunReadReports(const ReadReportsOptions& options) {
    Output out;
    if (options.csv) out.write(reports::CsvHeader());
    std::size_t mails = 0, skipped = 0, written = 0;
    bool allRead = true;
    std::map<std::u16string, ReportRecord> latest;

    auto skip = [&](const std::string& where, const std::u16string& reason) {
        ++skipped;
        WriteText(stderr, u"tansaku: 読み飛ばしました: " + shownPath(where) + u": " +
                              printable(reason) + u"\n");
    };
    const reports::MailVisitor visit = [&](const reports::MailItem& item) {
        ++mails;
        if (item.unreadable) return skip(item.where, u"読めません");
        if (item.tooLarge) return skip(item.where, u"レポートにしては大きすぎます");
        reports::RecordResult result = reports::RecordOfMail(item.bytes);
        if (!result.record) return skip(item.where, result.reason);
        if (!options.latest) {
            out.write(formOf(*result.record, options.csv));
            ++written;
            return;
        }
        const std::u16string name = result.record->texts[panel::Label::ComputerName];
        const auto kept = latest.find(name);
        if (kept == latest.end()) {
            latest.emplace(name, std::move(*result.record));
        } else if (newerOrSame(*result.record, kept->second)) {
            kept->second = std::move(*result.record);
        }
    };
    for (const std::string& path : options.paths) {
        std::u16string error;
        if (!reports::ForEachMail(path, LargestReportMail, visit, error)) {
            WriteText(stderr, u"tansaku: " + printable(error) + u"\n");
            allRead = false;
        }
    }
    for (const auto& [name, record] : latest) {
        out.write(formOf(record, options.csv));
        ++written;
    }
    std::fflush(stdout);
    const auto count = [](std::size_t n) { return QString::number(n).toStdU16String(); };
    WriteText(stderr, u"tansaku: " + count(mails) + u" 通を読み、" + count(written) +
                          u" 件を書きました (読み飛ばし " + count(skipped) + u" 通)。\n");
    return allRead ? 0 : ExitNoInput;
}

}  // namespace tansaku
