#include "terminal/diagnostics/diagnostics.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zemu {

namespace {
constexpr std::string_view kLevelLetters = "IWEAPR";
constexpr std::string_view kWarningPrefix = "\t --> Warning: ";
constexpr std::string_view kErrorPrefix = "\t ==> ERROR: \a";
constexpr std::string_view kLineEnd = "\r\n";
constexpr uint8_t kStopLevel = 5;  // "P": every written report halts the machine
constexpr uint8_t kEndLevel = 4;   // "A" and above: a report ends the program

// Leaves the class as it was when the variable is absent or empty.
void readClass(Terminal& t, const char* name, uint8_t& messageClass) {
    std::optional<std::string> value = t.pc.dosEnvironment(name);
    if (!value || value->empty()) return;
    char letter = char(std::toupper(static_cast<unsigned char>((*value)[0])));
    size_t pos = kLevelLetters.find(letter);
    messageClass = pos == std::string_view::npos ? 0 : uint8_t(pos + 1);
}
}  // namespace

void initDiagnostics(Terminal& t) {
    readClass(t, "CLASS1", t.messageClass1);
    readClass(t, "CLASS2", t.messageClass2);
}

void writeToHandle(Terminal& t, uint16_t handle, std::string_view text) {
    uint16_t written = 0;
    t.lastDosError = t.pc.dosWrite(handle, reinterpret_cast<const uint8_t*>(text.data()),
                                   uint16_t(std::min<size_t>(text.size(), UINT16_MAX)), written);
}

void reportAtLevel(Terminal& t, std::string_view text, uint8_t level) {
    if (level == 1) return;  // "I": not written, recorded or stopped
    std::string line(level == 0 || level == 2 ? kWarningPrefix : kErrorPrefix);
    line += text;
    line += kLineEnd;
    writeToHandle(t, 2, line);
    if (t.exitStatus == 0) t.exitStatus = std::max<int>(1, t.lastDosError);
    if (t.messageClass1 == kStopLevel) {
        t.pc.console().writeLine("PRESS RESET!");
        t.pc.halt();
    }
    if (t.messageClass2 >= kEndLevel) t.pc.dosExit(t.exitStatus);
}

void reportMessage(Terminal& t, std::string_view text) {
    reportAtLevel(t, text.substr(0, 255), t.messageClass2);
}

}  // namespace zemu
