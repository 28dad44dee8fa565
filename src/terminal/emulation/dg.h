// The DG interpreter, one part per file: the ground state (control
// characters and displayable bytes), the RS and RS F command tables, and
// the parameter states. emulateByte dispatches between them on parserState.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

// dg_ground.cpp
void dgGroundByte(Terminal& t, uint8_t b);
void cursorHome(Terminal& t);
// Cursor home, then erase to the end of the screen with eraseCell.
void eraseScreen(Terminal& t, bool force);

// dg_commands.cpp
void dgCommandByte(Terminal& t, uint8_t b);          // after RS
void dgExtendedCommandByte(Terminal& t, uint8_t b);  // after RS F

// dg_parameters.cpp
void dgParameterByte(Terminal& t, uint8_t b);
void clearRow25Text(Terminal& t);  // RS f, before the text arrives
void showRow25(Terminal& t);       // RS g

}  // namespace zemu
