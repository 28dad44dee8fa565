// Code page 437 to Unicode and back.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace zemu::host {

extern const std::array<char32_t, 256> kCp437;
std::string utf8(char32_t c);
// The code page 437 code of a Unicode character, or -1.
int cp437FromUnicode(char32_t c);
// The code a typed character gives, or -1. A no-break space types a space:
// 255, its place in the code page, is the shell escape key.
int typedCp437(char32_t c);
// The characters of UTF-8 text; a byte that starts no valid character is
// passed over.
std::u32string fromUtf8(std::string_view text);

}  // namespace zemu::host
