// The desktop's clipboard and primary selection: a mouse selection of the
// screen copied as UTF-8 text, and text pasted back as typed keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/window/selection.h"

namespace zemu::host::window {

// The selected cells' characters as UTF-8: each row's trailing blanks
// dropped, rows joined by line feeds.
std::string selectionText(const uint8_t* page, const Selection& selection);

// The character codes that typing the text gives: characters code page 437
// has, a line end (CR, LF or CR LF) as Enter and a tab as Tab; control
// characters and characters it lacks are dropped, so a paste can neither
// press the shell escape (255) nor any control key but those two.
std::string pasteCodes(std::string_view utf8);

// Both the clipboard and the primary selection get the text.
void copyToDesktop(const std::string& utf8);
// The clipboard's text (Shift-Ins), or the primary selection's (the middle
// button); empty when there is none.
std::string desktopText(bool primary);

}  // namespace zemu::host::window
