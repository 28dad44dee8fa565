// Message classes and the start-up reports on the standard error handle.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "terminal/state/diagnostics_state.h"

namespace zemu {

// Reads the message classes from "CLASS1" and "CLASS2".
void initDiagnostics(DiagnosticsState& d, pc::Machine& pc);
// A report at the severity of the second message class.
void reportMessage(DiagnosticsState& d, pc::Machine& pc, std::string_view text);
// Level 0 to 6 ("IWEAPR" counted from 1; 0 for a letter outside it). Writes
// a warning or error line, records the exit status once, and halts the
// machine or ends the program as the classes say.
void reportAtLevel(DiagnosticsState& d, pc::Machine& pc, std::string_view text, uint8_t level);
// The form of a warning without its power to end the program, for a
// failure the terminal works on after; not written when the second class
// is "I".
void reportWithoutEnding(DiagnosticsState& d, pc::Machine& pc, std::string_view text);
// DOS write to handle; lastDosError holds its error code, 0 on success.
void writeToHandle(DiagnosticsState& d, pc::Machine& pc, uint16_t handle, std::string_view text);

}  // namespace zemu
