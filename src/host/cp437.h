// Code page 437 to Unicode and back.
#pragma once
#include <array>
#include <string>

namespace zemu::host {

extern const std::array<char32_t, 256> kCp437;
std::string utf8(char32_t c);
// The code page 437 code of a Unicode character, or -1.
int cp437FromUnicode(char32_t c);

}  // namespace zemu::host
