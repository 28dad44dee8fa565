/*
 * Converts typed text into values without touching the terminal or the UART; a refused answer
 * comes back as an empty optional or as an OutputChoice kind, and the caller decides what to do. A
 * baud answer goes through parseBaudAnswer, baudFromAnswer and baudDivisor in that order, and
 * baudCommand drops zero and negative numbers after the first step. Output and XON/XOFF answers
 * take one call each.
 */
#include "terminal/setup/setup_answers.h"

#include <charconv>
#include <cmath>

#include "pc/upper_case.h"

namespace zemu {

namespace {
constexpr size_t kOutputEntryLength = 22;
constexpr double kThousandsBelow = 50;

// Only s is folded to upper case, so the prefix has to be given in capitals.
bool startsWithUpper(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (pc::upper(s[i]) != prefix[i]) return false;
    return true;
}
}  // namespace

std::optional<double> parseBaudAnswer(std::string_view line) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    // With no later blank, find gives npos and the count stays huge; substr cuts it at the end of
    // the line.
    std::string_view token = line.substr(start, line.find(' ', start) - start);
    // Only the characters of a decimal number: from_chars alone would also
    // take "inf" and "nan".
    if (token.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    if (token.front() == '+') token.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

double baudFromAnswer(double number) { return number < kThousandsBelow ? number * 1000 : number; }

std::optional<uint16_t> baudDivisor(double baud) {
    double d = std::round(baudDivisorClock / baud);
    // 9600 gives 12, while a rate of 1 gives 115200, too large for the 16-bit latch. The range
    // test is negated so that a NaN is refused too.
    if (!(d >= 1 && d <= 65535)) return std::nullopt;
    return uint16_t(d);
}

OutputChoice parseOutputEntry(std::string_view typed) {
    std::string entry(typed.substr(0, kOutputEntryLength));
    if (entry.empty()) return {};
    // The port names are matched in any case; a file name keeps the case
    // it was typed in, since host file names are case-sensitive.
    if (startsWithUpper(entry, "LPT")) {
        if (entry.size() < 4) return {OutputChoice::Incomplete, 0, "LPT"};
        entry = entry.substr(3, 1);
    }
    if (startsWithUpper(entry, "COM")) {
        if (entry.size() < 4) return {OutputChoice::Incomplete, 0, "COM"};
        // "COM3" becomes "-3", so the long and the short form share the checks below and both end
        // as selector -3 with the name "COM3".
        entry = "-" + entry.substr(3, 1);
    }
    if (entry[0] == '-') {
        if (entry.size() < 2) return {OutputChoice::Incomplete, 0, "COM"};
        char port = pc::upper(entry[1]);
        std::string name = std::string("COM") + port;
        if (port < '1' || port > '4') return {OutputChoice::NoSuchPort, 0, name};
        return {OutputChoice::Select, int16_t(-(port - '0')), name};
    }
    if (entry.size() == 1 && entry[0] >= '1' && entry[0] <= '4')
        return {OutputChoice::Select, int16_t(entry[0] - '0'), "LPT" + entry};
    // Whatever matched no port form is a file or device name, even a lone "5".
    return {OutputChoice::Select, 0, entry};
}

std::optional<bool> xonXoffAnswer(uint8_t answer) {
    switch (pc::upper(char(answer))) {
    case 'Y': case '1': case 'E': case 'X': case 'T': return true;
    case 'N': case '0': case 'D': case 'F': return false;
    default: return std::nullopt;
    }
}

}  // namespace zemu
