// SPDX-License-Identifier: MIT
#pragma once
// The texts made of the information panel: the mailed report and, for inventory
// scripts, the same values as one JSON object.
//
//   PcInfoReport   the plain-text report (CR LF line ends, full-width colons); its last
//                  section is the drive list text, copied unchanged
//   PcInfoJson     {"SchemaVersion": 1, "ComputerName": "...", ..., "Drives": [...]}
//   PcInfoJsonLine the same object on one line, with the mail it came in (JSON Lines)
//
// docs/tansaku-report.schema.json describes every key; a change of a key's name, type or
// meaning takes a new JsonSchemaVersion.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panel/panel_labels.h"
#include "probes/drives/drive_list.h"

namespace tansaku::panel {

std::u16string PcInfoReport(const PanelTexts& texts, std::u16string_view driveText);

// For reading a report back: the caption of a label's line ("コンピュータ名："), and the
// section heads in their order ("[システム情報]" ... "[ドライブ情報]", which heads the
// drive list and is the last).
std::u16string_view ReportCaption(Label label);
std::vector<std::u16string_view> ReportSectionHeads();

inline constexpr int JsonSchemaVersion = 1;

// "SchemaVersion" comes first. Keys are the label names without "lbl"; each drive is an object with
// "Root", "Type" (the drive type name), "VolumeName" and "FileSystem" (null when the query failed),
// "TotalBytes" and "FreeBytes" (whole numbers of bytes); the label texts are followed by
// their figures (panel_figures.h), null where a text holds none. Ends with a line break.
std::u16string PcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives);

// The headers of the mail a report came in (empty optional: the mail had none).
struct MailOrigin {
    std::optional<std::u16string> Date, From, MessageId;
};

// The "Drives" array alone, on one line.
std::u16string PcInfoDrivesJson(const std::vector<DriveInfo>& drives);

// "Date", "From" and "Message-ID" follow "SchemaVersion"; the rest as PcInfoJson.
std::u16string PcInfoJsonLine(const PanelTexts& texts, const std::vector<DriveInfo>& drives,
                              const MailOrigin& mail);

}  // namespace tansaku::panel
