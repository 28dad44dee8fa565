// The desktop's clipboard and primary selection: a mouse selection of the
// screen copied as UTF-8 text, and text pasted back as typed keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/text/paste_text.h"
#include "host/window/selection.h"

namespace zemu::host::window {

// The selected cells' characters as UTF-8: each row's trailing blanks
// dropped, rows joined by line feeds.
std::string selectionText(const uint8_t* page, const Selection& selection);

// Both the clipboard and the primary selection get the text.
void copyToDesktop(const std::string& utf8);
// The clipboard's text (Shift-Ins), or the primary selection's (the middle
// button); empty when there is none.
std::string desktopText(bool primary);

}  // namespace zemu::host::window
