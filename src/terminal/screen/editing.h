// Operations that change more than one cell, and the character actions both
// interpreters share. None of them sends anything to the host, so none can
// re-enter an interpreter.
#pragma once
#include <cstdint>

#include "terminal/screen/text_page.h"

namespace zemu {

void scrollUp(ScreenState& s);
void scrollDown(ScreenState& s);
void eraseToLineEnd(ScreenState& s, uint16_t fill, bool force);
void eraseToLineStart(ScreenState& s, uint16_t fill, bool force);
void eraseToScreenEnd(ScreenState& s, uint16_t fill, bool force);
void eraseToScreenStart(ScreenState& s, uint16_t fill, bool force);
void insertChar(ScreenState& s);
void deleteChar(ScreenState& s);
void insertLine(ScreenState& s);
void deleteLine(ScreenState& s);
void carriageReturn(ScreenState& s);
void lineFeed(ScreenState& s);
void horizontalTab(ScreenState& s);
void displayChar(ScreenState& s, uint8_t ch);
// The common case of displayChar, for the interpreters' per-byte path: no
// graphics mapping, no insert mode, the cursor short of the right margin.
// Otherwise it does nothing and returns false.
inline bool displayPlainChar(ScreenState& s, uint8_t ch) {
    // The column is read once: the store into the page could alias it.
    uint8_t col = s.cursorCol;
    if ((s.graphicsMode | s.insertMode) || col >= s.rightMargin) return false;
    writeCell(s, cellOffset(col, s.cursorRow), ScreenCell(s.currentAttribute + ch));
    s.cursorCol = uint8_t(col + 1);
    return true;
}

}  // namespace zemu
