// SPDX-License-Identifier: MIT
#pragma once
// A mailed report read back into the panel's texts and the drive list. Pure: the text of
// the mail's body in. Lines are found by their section heads and captions, not by their
// place, so reports of other versions of the template read as well: an unknown caption is
// left out, a missing one leaves its text empty.
//
//   ReadReport    the texts and drives of a report; empty when the text is no report
//                 (no "[システム情報]" head with a computer name line, or no drive head)

#include <optional>
#include <string_view>
#include <vector>

#include "probes/drives/drive_list.h"
#include "app/panel/panel_labels.h"

namespace tansaku::reports {

struct ReadBack {
    panel::PanelTexts texts;
    std::vector<DriveInfo> drives;
};

std::optional<ReadBack> ReadReport(std::u16string_view text);

// The byte count of a drive list size text ("19,073.49MB", "1000.5KB", " 512Bytes"), as
// exact as the text is; empty when it is none.
std::optional<double> DriveSizeBytes(std::u16string_view text);

}  // namespace tansaku::reports
