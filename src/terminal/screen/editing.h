// Operations that change more than one cell, the character actions both
// interpreters share, and the four saved screen pages. None of them sends
// anything to the host, so none can re-enter an interpreter.
#pragma once
#include <cstdint>

#include "terminal/screen/text_page.h"
#include "terminal/state/terminal.h"

namespace zemu {

void scrollUp(Terminal& t);
void scrollDown(Terminal& t);
void eraseToLineEnd(Terminal& t, uint16_t fill, bool force);
void eraseToLineStart(Terminal& t, uint16_t fill, bool force);
void eraseToScreenEnd(Terminal& t, uint16_t fill, bool force);
void eraseToScreenStart(Terminal& t, uint16_t fill, bool force);
void insertChar(Terminal& t);
void deleteChar(Terminal& t);
void insertLine(Terminal& t);
void deleteLine(Terminal& t);
void carriageReturn(Terminal& t);
void lineFeed(Terminal& t);
void horizontalTab(Terminal& t);
void displayChar(Terminal& t, uint8_t ch);
// The common case of displayChar, for the interpreters' per-byte path: no
// graphics mapping, no insert mode, the cursor short of the right margin.
// Otherwise it does nothing and returns false.
inline bool displayPlainChar(Terminal& t, uint8_t ch) {
    if ((t.graphicsMode | t.insertMode) || t.cursorCol >= t.rightMargin) return false;
    putChar(t, ch);
    ++t.cursorCol;
    return true;
}
void saveScreenPage(Terminal& t);
void restoreScreenPage(Terminal& t);

}  // namespace zemu
