// Message classes and the start-up reports on the standard error handle.
#pragma once
#include <cstdint>
#include <string_view>

#include "control/terminal.h"

namespace zemu {

void initDiagnostics(Terminal& t);
void reportMessage(Terminal& t, std::string_view text);
void reportAtLevel(Terminal& t, std::string_view text, uint8_t level);
void writeToHandle(Terminal& t, uint16_t handle, std::string_view text);

}  // namespace zemu
