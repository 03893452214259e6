// SPDX-License-Identifier: MIT
#pragma once
// The information panel's items, one row each: the value label, its captions, its JSON
// key, its report line, the frame and cell it sits in, and how its text is made from
// the probes' answers. The load, the report, the JSON form and the Qt window all loop
// over this one table; a new item is a Label (panel_labels.h) and a row here.
//
//   PanelFrame     the three frames of values, in the report's order
//   PanelItem      one value: where it shows, what it is called, how its text is made
//   PanelFrames()  the frames, in the report's order
//   PanelItems()   the items, in the order the report and the window show them
//   ItemOf(label)  the row of one label

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/panel/panel_labels.h"

namespace tansaku::panel {

struct ProbeAnswers;  // panel_load.h: what the load's probe calls handed back

enum class Frame { System, Network, StartUp };

struct PanelFrame {
    Frame frame;
    std::u16string_view objectName;  // the window's frame, "Frame2"
    std::u16string_view title;       // its title in the window, "システム情報"
    std::u16string_view reportHead;  // its head in the report, "[システム情報]"
};

// Where a value sits in its frame's grid of caption | value [| caption | value] rows.
enum class Cell {
    Row,     // its caption, then the value across the whole row
    Left,    // caption and value in the row's left half; a Right item ends the row
    Right,   // caption and value in the right half of the row a Left item began
    Beside,  // no caption in the window: the value shares the cell of the item before it
};

struct PanelItem {
    Label label;
    std::u16string_view name;  // the control's name, "lblComputerName"; see JsonKey
    Frame frame;
    std::u16string_view caption;  // the report's caption, "コンピュータ名："
    // The window's caption when it differs from the report's (one caption for two values
    // side by side: "OS／バージョン："); empty otherwise.
    std::u16string_view windowCaption = {};
    Cell cell = Cell::Row;
    int stretch = 1;                   // a value's share of the room in a shared cell
    bool collapsesWhenEmpty = false;   // gives its room to the value beside it when empty
    std::u16string_view toolTip = {};  // a tool-tip of its own
    // The label's text from the probes' answers; nothing when the platform could not
    // say, and the label then keeps its empty text.
    std::optional<std::u16string> (*text)(ProbeAnswers& answers) = nullptr;

    // The key of the value in the JSON form: the control's name without "lbl".
    std::u16string_view JsonKey() const { return name.substr(3); }
    std::u16string_view WindowCaption() const {
        return windowCaption.empty() ? caption : windowCaption;
    }
};

// The frame of the drive list (txtDrive): in the window beside the system frame, in the
// report after the three frames of values.
inline constexpr PanelFrame DriveFrame{Frame::System, u"Frame1", u"ドライブ情報：",
                                       u"[ドライブ情報]"};

std::span<const PanelFrame> PanelFrames();
std::span<const PanelItem> PanelItems();
const PanelItem& ItemOf(Label label);

}  // namespace tansaku::panel
