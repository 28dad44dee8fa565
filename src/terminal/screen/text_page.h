// The text page primitives: cell addressing, the hardware cursor, writing
// one character, protected cells, stepping the cursor, graphics glyphs.
// Small and inline: they sit on the per-byte path.
#pragma once
#include <array>
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

// One cell of the text page: character in the low byte, attribute in the high.
using ScreenCell = uint16_t;

inline constexpr ScreenCell kBlankCell = 0x0F20;  // a blankLine cell
inline constexpr uint16_t kRow25Offset = 3840;

inline constexpr std::array<uint8_t, 16> graphicsGlyphs = {
    0x20, 0xC8, 0xC9, 0xBB, 0xBC, 0xC0, 0xDA, 0xBF,
    0xD9, 0xC5, 0xB3, 0xC4, 0xB4, 0xC3, 0xC2, 0xC1,
};

inline uint16_t cellOffset(unsigned col, unsigned row) { return uint16_t(((row * 80 + col) - 81) * 2); }

inline ScreenCell readCell(const Terminal& t, uint16_t offset) {
    return ScreenCell(t.page[offset] | (t.page[offset + 1] << 8));
}
inline void writeCell(Terminal& t, uint16_t offset, ScreenCell cell) {
    t.page[offset] = uint8_t(cell);
    t.page[offset + 1] = uint8_t(cell >> 8);
}

void placeHardwareCursor(Terminal& t, uint8_t col, uint8_t row);

inline void putChar(Terminal& t, uint8_t ch) {
    writeCell(t, cellOffset(t.cursorCol, t.cursorRow), ScreenCell(t.currentAttribute + ch));
}

inline bool isCursorProtected(const Terminal& t) {
    if (!t.protectEnabled) return false;
    return (t.page[cellOffset(t.cursorCol, t.cursorRow) + 1] & 0x08) == 0;
}

inline void skipProtected(Terminal& t) {
    while (isCursorProtected(t)) {
        if (t.cursorCol < t.rightMargin) {
            ++t.cursorCol;
        } else if (t.cursorRow < t.bottomRow) {
            t.cursorCol = 1;
            ++t.cursorRow;
        } else {
            break;
        }
    }
}

inline bool cursorForward(Terminal& t) {
    if (t.cursorCol < t.rightMargin) {
        ++t.cursorCol;
        return true;
    }
    if (t.cursorRow >= t.bottomRow) return false;
    t.cursorCol = 1;
    ++t.cursorRow;
    return true;
}

inline bool cursorBackward(Terminal& t) {
    if (t.cursorCol > 1) {
        --t.cursorCol;
        return true;
    }
    if (t.cursorRow == 1) return false;
    t.cursorCol = t.rightMargin;
    --t.cursorRow;
    return true;
}

inline uint8_t mapGraphicsChar(uint8_t ch) {
    return (ch >= 0x41 && ch <= 0x70) ? graphicsGlyphs[ch % 16] : ch;
}

inline uint16_t inheritedAttribute(const Terminal& t, uint16_t offset) {
    if (offset == 0) return 0x0700;
    return uint16_t(readCell(t, uint16_t(offset - 2)) & 0xF700);
}

}  // namespace zemu
