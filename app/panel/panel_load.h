#pragma once
// The information panel's load: the six probe calls in their order, then every value
// label's text, each step on its own. A step that fails (a probe that throws, a default
// printer the platform cannot name, a function-key count it cannot give) is skipped
// without a message and the next step runs; a label whose step failed is not filled.
//
//   LoadPanel(system, [&](Label label, std::u16string text) { ... });

#include <functional>
#include <string>

#include "app/panel/panel_labels.h"
#include "probes/cls_system.h"

namespace tansaku::panel {

using FillLabel = std::function<void(Label, std::u16string)>;

// Texts handed to `fill` never hold a NUL: a platform text padded with NULs (the build
// text's service-pack field) ends at its first one.
void LoadPanel(probes::clsSystem& system, const FillLabel& fill);

// The same into a PanelTexts (labels whose step failed stay empty).
PanelTexts LoadPanelTexts(probes::clsSystem& system);

}  // namespace tansaku::panel
