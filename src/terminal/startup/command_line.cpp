#include "terminal/startup/command_line.h"

#include <cmath>
#include <string>

#include "pc/upper_case.h"
#include "terminal/startup/number_text.h"

namespace zemu {

namespace {
constexpr std::string_view kSwitchCharacters = "+-/\\";
constexpr size_t kMaxArgumentLength = 255;
constexpr size_t kMaxRateText = 99;

// "/C2", "-COM2", "/c:2": the last character names the port. Only COM1 to
// COM4 exist, so 5 to 7 leave the current port as it is.
void selectPort(Terminal& t, std::string_view argument) {
    int port = argument.back() - '0';
    if (isComPort(port)) t.currentPort = int16_t(port);
}

// What follows the first `mark`, or the whole text without one; at most 99
// characters either way.
std::string_view after(std::string_view text, char mark) {
    size_t at = text.find(mark);
    if (at != std::string_view::npos) text.remove_prefix(at + 1);
    return text.substr(0, kMaxRateText);
}

// "/B=19.2" is 19200, "/B=115" is 115200, "/B=57.6" stays 57.6; text that
// is not a usable rate falls back to the port's rate (9600 above 38400).
void setRate(Terminal& t, std::string_view argument) {
    PortSettings& port = currentSettings(t);
    double fallbackRate = port.baud > 38400 ? 9600 : std::round(port.baud);
    std::string_view text = after(after(argument, '='), ':');
    double baud = realNumberText(text).value_or(0);
    if (baud == 115) baud = 115200;
    else if (baud < 50) baud *= 1000;
    if (baud < 1) baud = fallbackRate;
    port.baud = baud;
}
}  // namespace

void processArgument(Terminal& t, std::string_view argument) {
    argument = argument.substr(0, kMaxArgumentLength);
    if (argument.empty() || kSwitchCharacters.find(argument[0]) == std::string_view::npos) {
        loadDefinitionFile(t, argument);
        return;
    }
    if (argument.size() < 2) return;
    switch (pc::upper(argument[1])) {
    case 'C': selectPort(t, argument); break;
    case 'B': setRate(t, argument); break;
    case 'M': t.videoSegment = pc::kMonoSegment; break;
    default: break;
    }
}

void processCommandLine(Terminal& t) {
    for (const std::string& argument : t.pc.programArguments()) processArgument(t, argument);
}

}  // namespace zemu
