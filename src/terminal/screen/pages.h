// The four saved screen pages: rows 1 to 24 put aside and brought back.
#pragma once
#include "terminal/state/screen_state.h"

namespace zemu {

// Into the buffer of currentPage.
void saveScreenPage(ScreenState& s);
// From the buffer of currentPage; a page never saved comes back black.
void restoreScreenPage(ScreenState& s);

}  // namespace zemu
