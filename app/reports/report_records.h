// SPDX-License-Identifier: MIT
#pragma once
// A mail turned into one record of an inventory, and the record's two written forms. Pure.
//
//   RecordOfMail   the report a mail holds with the mail's Date, From and Message-ID; or
//                  why the mail holds none
//   JsonLine       the record as one line of JSON Lines (the keys of tansaku --json)
//   CsvHeader      the names of the columns; CsvRow one record in them

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probes/drives/drive_list.h"
#include "app/panel/panel_labels.h"
#include "app/panel/pc_info_report.h"

namespace tansaku::reports {

struct ReportRecord {
    panel::PanelTexts texts;
    std::vector<DriveInfo> drives;
    panel::MailOrigin mail;
    std::optional<std::int64_t> sentAt;  // the Date, in ms since 1970 UTC, when it reads
};

struct RecordResult {
    std::optional<ReportRecord> record;
    std::u16string reason;
};

RecordResult RecordOfMail(std::string_view mail);

// A Date header (RFC 5322, with or without the day name, a comment after it) in ms since
// 1970 UTC; empty when it does not read as a date.
std::optional<std::int64_t> MailDateMs(std::u16string_view date);

std::u16string JsonLine(const ReportRecord& record);

// Lines end with CR LF. A field holding ",", a quote or a line break is quoted; a text
// beginning with "=", "+", "-", "@", a tab or a carriage return gets a "'" in front, so
// that a spreadsheet shows it rather than runs it as a formula.
std::u16string CsvHeader();
std::u16string CsvRow(const ReportRecord& record);

}  // namespace tansaku::reports
