// Pasted text as the keys it types.
#pragma once
#include <string>
#include <string_view>

namespace zemu::host {

// The character codes that typing the text gives: characters code page 437
// has, a line end (CR, LF or CR LF) as Enter and a tab as Tab; control
// characters and characters it lacks are dropped, so a paste can neither
// press the shell escape (255) nor any control key but those two.
std::string pasteCodes(std::string_view utf8);

}  // namespace zemu::host
