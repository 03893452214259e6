// SPDX-License-Identifier: MIT
#include "app/reports/report_records.h"

#include <QDateTime>
#include <QString>

#include "app/panel/panel_figures.h"
#include "app/panel/panel_items.h"
#include "app/reports/mail_decode.h"
#include "app/reports/mail_message.h"
#include "app/reports/report_text.h"

namespace tansaku::reports {
namespace {

using panel::Label;
using panel::LabelCount;

// Turns one mail into an inventory record and writes that record as a JSON line or a CSV row.
// RecordOfMail lets ReadMail offer body texts to ReadReport, then adds decoded headers and a
// parsed sending time to the report it accepted. A mail without a report yields a reason in place
// of a record. CsvHeader and CsvRow build their lines through CsvLine and have to walk the labels
// and figures in the same order, since nothing else ties a value to its column.
std::optional<std::u16string> headerText(const MailHeaders& headers, std::string_view name) {
    const std::optional<std::string> value = headers.Value(name);
    if (!value) return std::nullopt;
    return DecodeHeaderValue(*value);
}

// One CSV row, a cell at a time.
class CsvLine {
  public:
    // The guard goes in before the quoting, so it ends up inside the quotes: the text =1+2,"x"
    // becomes "'=1+2,""x""". Cells with isText false skip the guard but are still quoted when they
    // need it.
    void cell(std::u16string_view text, bool isText) {
        if (!first_) row_ += u',';
        first_ = false;
        std::u16string value;
        if (isText && !text.empty() &&
            (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
             text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r'))
            value += u'\'';
        value += text;
        if (value.find_first_of(u",\"\r\n") == std::u16string::npos) {
            row_ += value;
            return;
        }
        row_ += u'"';
        for (const char16_t c : value) {
            if (c == u'"') row_ += u'"';
            row_ += c;
        }
        row_ += u'"';
    }
    // Moves the row out, so a CsvLine serves for one row and takes no cells afterwards.
    std::u16string end() { return std::move(row_) + u"\r\n"; }

  private:
    std::u16string row_;
    bool first_ = true;
};

std::u16string number(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

RecordResult RecordOfMail(std::string_view mail) {
    std::optional<ReadBack> report;
    // The callback keeps the parsed report as a side effect, which saves parsing the accepted body
    // twice. Dereferencing `report` further down relies on `found` being set only when the last
    // body offered was accepted.
    const MailTextResult text = ReadMail(mail, [&report](const std::u16string& body) {
        report = ReadReport(body);
        return report.has_value();
    });
    if (!text.found) return {std::nullopt, text.reason};
    ReportRecord record;
    record.texts = std::move(report->texts);
    record.drives = std::move(report->drives);
    const MailHeaders& headers = text.found->headers;
    record.mail.Date = headerText(headers, "date");
    record.mail.From = headerText(headers, "from");
    // The mail component writes a sender without a name as `"" <address>`.
    if (record.mail.From && record.mail.From->starts_with(u"\"\" ")) record.mail.From->erase(0, 3);
    record.mail.MessageId = headerText(headers, "message-id");
    // A date that does not parse leaves sentAt empty; the record is kept, with the header text as
    // it was.
    if (record.mail.Date) record.sentAt = MailDateMs(*record.mail.Date);
    return {std::move(record), {}};
}

std::optional<std::int64_t> MailDateMs(std::u16string_view date) {
    // simplified() turns line breaks, tabs and runs of blanks from a folded header into single
    // blanks before parsing.
    QString text = QString::fromStdU16String(std::u16string(date)).simplified();
    // A comment after the zone ("(JST)") is no part of the date.
    if (const qsizetype comment = text.indexOf(u'('); comment > 0)
        text = text.left(comment).trimmed();
    const QDateTime time = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!time.isValid()) return std::nullopt;
    return time.toMSecsSinceEpoch();
}

std::u16string JsonLine(const ReportRecord& record) {
    return panel::PcInfoJsonLine(record.texts, record.drives, record.mail);
}

std::u16string CsvHeader() {
    CsvLine row;
    for (const std::u16string_view name : {u"SchemaVersion", u"Date", u"From", u"Message-ID"})
        row.cell(name, false);
    for (std::size_t i = 0; i < LabelCount; ++i)
        row.cell(panel::ItemOf(static_cast<Label>(i)).JsonKey(), false);
    for (const panel::FigureField& field : panel::FigureFields) row.cell(field.key, false);
    row.cell(u"Drives", false);
    return row.end();
}

std::u16string CsvRow(const ReportRecord& record) {
    CsvLine row;
    row.cell(number(panel::JsonSchemaVersion), false);
    // A missing header and an empty one both give an empty cell, so the later columns stay in
    // place.
    for (const auto* field : {&record.mail.Date, &record.mail.From, &record.mail.MessageId})
        row.cell(field->value_or(u""), true);
    for (std::size_t i = 0; i < LabelCount; ++i)
        row.cell(record.texts[static_cast<Label>(i)], true);
    const panel::PanelFigures figures = panel::FiguresOf(record.texts);
    for (const panel::FigureField& field : panel::FigureFields) {
        // A figure that is absent becomes an empty cell, which keeps it apart from a real 0.
        const std::optional<std::uint64_t> figure = figures.*field.member;
        row.cell(figure ? number(*figure) : u"", false);
    }
    row.cell(panel::PcInfoDrivesJson(record.drives), false);
    return row.end();
}

}  // namespace tansaku::reports
