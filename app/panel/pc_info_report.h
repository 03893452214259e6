#pragma once
// The texts made of the information panel: the mailed report and, for inventory
// scripts, the same values as one JSON object.
//
//   PcInfoReport   the plain-text report (CR LF line ends, full-width colons); its last
//                  section is the drive list text, copied unchanged
//   PcInfoJson     {"ComputerName": "...", ..., "Drives": [{"Root": "/", ...}]}

#include <string>
#include <string_view>
#include <vector>

#include "app/panel/panel_labels.h"
#include "probes/drives/drive_list.h"

namespace tansaku::panel {

std::u16string PcInfoReport(const PanelTexts& texts, std::u16string_view driveText);

// Keys are the label names without "lbl"; each drive is an object with "Root", "Type"
// (the drive type name), "VolumeName" and "FileSystem" (null when the query failed),
// "TotalBytes" and "FreeBytes" (whole numbers of bytes). Ends with a line break.
std::u16string PcInfoJson(const PanelTexts& texts, const std::vector<DriveInfo>& drives);

}  // namespace tansaku::panel
