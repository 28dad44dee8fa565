// A self-contained HTML page that shows the screen: its colours, blinking
// cells and the cursor.
#pragma once
#include <string>

#include "pc/peripherals.h"

namespace zemu::host {

std::string screenshotHtml(const pc::ScreenView& view);

}  // namespace zemu::host
