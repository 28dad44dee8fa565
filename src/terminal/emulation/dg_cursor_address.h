// The two bytes of the DG cursor address (020, RS F P): a column, then a
// row. Hosts send it before nearly every field they draw, so the
// dispatcher takes these states first and inline.
#pragma once
#include <algorithm>
#include <cstdint>

#include "terminal/emulation/dg_states.h"
#include "terminal/state/terminal.h"

namespace zemu {

// The column takes effect before the row byte arrives.
inline void cursorAddressColumn(Terminal& t, uint8_t b) {
    setDgState(t, DgState::CursorRow);
    t.cursorCol = uint8_t(std::min<unsigned>(b % 128u + 1u, t.rightMargin));
}

inline void cursorAddressRow(Terminal& t, uint8_t b) {
    setDgState(t, DgState::Ground);
    t.cursorRow = uint8_t(std::min<unsigned>(b % 32u + 1u, t.bottomRow));
}

}  // namespace zemu
