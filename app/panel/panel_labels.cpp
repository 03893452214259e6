// SPDX-License-Identifier: MIT
#include "app/panel/panel_labels.h"

#include "app/panel/panel_items.h"

namespace tansaku::panel {

// Finds a label's control name in the item table; numbers outside the enum, negative ones
// included, give an empty view.
std::u16string_view LabelName(Label label) {
    const auto index = static_cast<std::size_t>(label);
    return index < LabelCount ? ItemOf(label).name : std::u16string_view();
}

}  // namespace tansaku::panel
