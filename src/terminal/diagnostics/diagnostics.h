// Message classes and the start-up reports on the standard error handle.
#pragma once
#include <cstdint>
#include <string_view>

#include "terminal/state/terminal.h"

namespace zemu {

// Reads the message classes from "CLASS1" and "CLASS2".
void initDiagnostics(Terminal& t);
// A report at the severity of the second message class.
void reportMessage(Terminal& t, std::string_view text);
// Level 0 to 6 ("IWEAPR" counted from 1; 0 for a letter outside it). Writes
// a warning or error line, records the exit status once, and halts the
// machine or ends the program as the classes say.
void reportAtLevel(Terminal& t, std::string_view text, uint8_t level);
// DOS write to handle; lastDosError holds its error code, 0 on success.
void writeToHandle(Terminal& t, uint16_t handle, std::string_view text);

}  // namespace zemu
