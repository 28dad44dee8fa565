// Which bytes a key stands for.
#pragma once
#include <cstdint>

#include "control/terminal.h"

namespace zemu {

// The definition of extended key code k in the table of the current type.
std::string_view keyDefinition(const Terminal& t, uint8_t k);
// The macro of Alt-1 to Alt-9 (k = 120..128).
const PString<80>& macroForKey(const Terminal& t, uint8_t k);
bool isQuitDefinition(const Terminal& t, std::string_view definition);

}  // namespace zemu
