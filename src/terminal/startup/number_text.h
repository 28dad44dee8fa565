// Numbers written as text, read the strict way the command line and the
// definition file need: leading blanks (20h) are skipped, then the rest
// must be exactly one number.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zemu {

// An optional sign, then decimal digits or "$" and hexadecimal digits.
// Values too large for 32 bits come back as INT32_MIN or INT32_MAX.
std::optional<int32_t> wholeNumberText(std::string_view text);
// A whole number from -32768 to 32767, or nothing.
std::optional<int16_t> smallWholeNumberText(std::string_view text);
// An optional sign, digits, an optional point with digits, an optional
// exponent. Nothing for anything else, or a value out of range.
std::optional<double> realNumberText(std::string_view text);

}  // namespace zemu
