// Which bytes a key stands for.
#pragma once
#include <cstdint>
#include <string_view>

#include "terminal/state/keyboard_state.h"
#include "terminal/state/terminal_type.h"

namespace zemu {

// Alt-1 to Alt-9 carry the macros.
inline constexpr uint8_t kFirstMacroKey = 120;
inline constexpr uint8_t kLastMacroKey = 128;
inline constexpr bool isMacroKey(uint8_t k) { return k >= kFirstMacroKey && k <= kLastMacroKey; }

// The definition of extended key code k in the table of the terminal type
// in force now: the ANSI table for the ANSI type, the DG table otherwise.
std::string_view keyDefinition(const KeyboardState& keys, TerminalType type, uint8_t k);
// The macro of Alt-1 to Alt-9 (k = 120..128); empty for any other code.
std::string_view macroForKey(const KeyboardState& keys, uint8_t k);
// Only an exact match (length and every byte) ends the program.
bool isQuitDefinition(const KeyboardState& keys, std::string_view definition);
// Extended key k ends the program: its definition is the quit definition,
// and the host did not make it.
bool isQuitKey(const KeyboardState& keys, TerminalType type, uint8_t k);

}  // namespace zemu
