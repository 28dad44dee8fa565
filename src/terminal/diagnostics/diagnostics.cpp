/*
 * Writes warnings and errors to DOS handle 2 and decides from two message classes whether the
 * program goes on. initDiagnostics() takes the classes from the environment; reportMessage() then
 * uses the second as the report's level. Each write leaves its DOS result in lastDosError, which
 * the exit status is drawn from.
 */
#include "terminal/diagnostics/diagnostics.h"

#include <algorithm>
#include <string>

#include "pc/upper_case.h"

namespace zemu {

namespace {
constexpr std::string_view kLevelLetters = "IWEAPR";
constexpr std::string_view kWarningPrefix = "\t --> Warning: ";
constexpr std::string_view kErrorPrefix = "\t ==> ERROR: \a";
constexpr std::string_view kLineEnd = "\r\n";
constexpr uint8_t kInformationLevel = 1;  // "I": not written, recorded or stopped
constexpr uint8_t kStopLevel = 5;  // "P": every written report halts the machine
constexpr uint8_t kEndLevel = 4;   // "A" and above: a report ends the program

// Leaves the class as it was when the variable is absent or empty.
void readClass(pc::Machine& pc, const char* name, uint8_t& messageClass) {
    std::optional<std::string> value = pc.dosEnvironment(name);
    if (!value || value->empty()) return;
    char letter = pc::upper((*value)[0]);
    size_t pos = kLevelLetters.find(letter);
    // The class is the letter's position counted from 1: "a" becomes A, position 3, class 4. An
    // unknown letter gives 0, which reports as a warning.
    messageClass = pos == std::string_view::npos ? 0 : uint8_t(pos + 1);
}

void writeReport(DiagnosticsState& d, pc::Machine& pc, std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    line += text;
    line += kLineEnd;
    writeToHandle(d, pc, 2, line);
}
}  // namespace

void initDiagnostics(DiagnosticsState& d, pc::Machine& pc) {
    readClass(pc, "CLASS1", d.messageClass1);
    readClass(pc, "CLASS2", d.messageClass2);
}

void writeToHandle(DiagnosticsState& d, pc::Machine& pc, uint16_t handle, std::string_view text) {
    uint16_t written = 0;
    d.lastDosError = pc.dosWrite(handle, reinterpret_cast<const uint8_t*>(text.data()),
                                 uint16_t(std::min<size_t>(text.size(), UINT16_MAX)), written);
}

void reportAtLevel(DiagnosticsState& d, pc::Machine& pc, std::string_view text, uint8_t level) {
    if (level == kInformationLevel) return;
    writeReport(d, pc, level == 0 || level == 2 ? kWarningPrefix : kErrorPrefix, text);
    // The first report sets the status and later ones keep it. lastDosError comes from the write
    // just made: 0 gives 1, 5 gives 5.
    if (d.exitStatus == 0) d.exitStatus = std::max<int>(1, d.lastDosError);
    if (d.messageClass1 == kStopLevel) {
        pc.console().writeLine("PRESS RESET!");
        pc.halt();
    }
    // Tests the class, not the level passed in, so even a warning can end the program.
    if (d.messageClass2 >= kEndLevel) pc.dosExit(d.exitStatus);
}

void reportMessage(DiagnosticsState& d, pc::Machine& pc, std::string_view text) {
    reportAtLevel(d, pc, text.substr(0, 255), d.messageClass2);
}

// Leaves the exit status alone and neither halts nor exits, whatever the classes are.
void reportWithoutEnding(DiagnosticsState& d, pc::Machine& pc, std::string_view text) {
    if (d.messageClass2 != kInformationLevel) writeReport(d, pc, kWarningPrefix, text);
}

}  // namespace zemu
