/*
 * Strict text-to-number conversion for definition files and command-line switches. Leading blanks
 * are skipped, but everything after them must belong to the number, so "10ATZ" or a trailing blank
 * yields nothing instead of a partial value. smallWholeNumberText builds on wholeNumberText and
 * narrows its result; realNumberText checks the syntax itself before from_chars converts.
 */
#include "terminal/startup/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zemu {

namespace {
std::string_view skipBlanks(std::string_view s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An index at or past the end gives 0, which lets realNumberText look beyond a "." or an "E"
// without a bounds check of its own.
size_t digitsAt(std::string_view s, size_t i) {
    size_t n = 0;
    while (i + n < s.size() && isDigit(s[i + n])) ++n;
    return n;
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<int32_t> wholeNumberText(std::string_view text) {
    std::string_view s = skipBlanks(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before the "$": "-$1F" is -31, and "$-1F" is refused because "-" is no hex
    // digit.
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    constexpr int64_t kCap = int64_t(1) << 32;  // far beyond any target
    for (char c : s) {
        int d = base == 16 ? hexValue(c) : (isDigit(c) ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        // Capping at each step keeps any number of digits from overflowing the 64-bit value, while
        // the loop still sees, and can refuse, every later character.
        value = std::min(value * base + d, kCap);
    }
    if (negative) value = -value;
    // Too large a number is clamped, not refused: "99999999999" gives 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

std::optional<int16_t> smallWholeNumberText(std::string_view text) {
    std::optional<int32_t> v = wholeNumberText(text);
    // Here an out-of-range number is refused instead: "70000" gives nothing, and so does "$FFFF",
    // which is 65535 and not -1.
    if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
    return int16_t(*v);
}

std::optional<double> realNumberText(std::string_view text) {
    std::string_view s = skipBlanks(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t whole = digitsAt(s, i);
    // A digit is needed before the point and, below, after it: "0.5" passes, ".5" and "5." do not.
    // This also keeps out "inf" and "nan".
    if (whole == 0) return std::nullopt;
    i += whole;
    if (i < s.size() && s[i] == '.') {
        size_t fraction = digitsAt(s, i + 1);
        if (fraction == 0) return std::nullopt;
        i += 1 + fraction;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t exponent = digitsAt(s, j);
        if (exponent == 0) return std::nullopt;
        i = j + exponent;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars takes no "+" sign; the syntax is already checked.
    std::string_view number = s[0] == '+' ? s.substr(1) : s;
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Correct syntax can still be out of range: "1e999" ends here with nothing.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace zemu
