// The text page primitives: cell addressing, writing one character,
// protected cells, stepping the cursor, graphics glyphs.
// Small and inline: they sit on the per-byte path.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "terminal/state/screen_state.h"

namespace zemu {

// One cell of the text page: character in the low byte, attribute in the high.
using ScreenCell = uint16_t;

inline constexpr ScreenCell kBlankCell = 0x0F20;  // a blankLine cell
inline constexpr uint16_t kRow25Offset = 24 * kRowBytes;

inline constexpr std::array<uint8_t, 16> graphicsGlyphs = {
    0x20, 0xC8, 0xC9, 0xBB, 0xBC, 0xC0, 0xDA, 0xBF,
    0xD9, 0xC5, 0xB3, 0xC4, 0xB4, 0xC3, 0xC2, 0xC1,
};

inline uint16_t cellOffset(unsigned col, unsigned row) { return uint16_t(((row - 1) * kRowCells + (col - 1)) * 2); }

// Character first, attribute second: a cell is stored whole where the
// machine's own byte order is the PC's.
inline ScreenCell readCell(const ScreenState& s, uint16_t offset) {
    if constexpr (std::endian::native == std::endian::little) {
        ScreenCell cell;
        std::memcpy(&cell, s.page + offset, sizeof cell);
        return cell;
    }
    return ScreenCell(s.page[offset] | (s.page[offset + 1] << 8));
}
inline void writeCell(ScreenState& s, uint16_t offset, ScreenCell cell) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(s.page + offset, &cell, sizeof cell);
        return;
    }
    s.page[offset] = uint8_t(cell);
    s.page[offset + 1] = uint8_t(cell >> 8);
}

inline void putChar(ScreenState& s, uint8_t ch) {
    writeCell(s, cellOffset(s.cursorCol, s.cursorRow), ScreenCell(s.currentAttribute + ch));
}

inline bool isCursorProtected(const ScreenState& s) {
    if (!s.protectEnabled) return false;
    return (s.page[cellOffset(s.cursorCol, s.cursorRow) + 1] & 0x08) == 0;
}

inline void skipProtected(ScreenState& s) {
    while (isCursorProtected(s)) {
        if (s.cursorCol < s.rightMargin) {
            ++s.cursorCol;
        } else if (s.cursorRow < s.bottomRow) {
            s.cursorCol = 1;
            ++s.cursorRow;
        } else {
            break;
        }
    }
}

inline bool cursorForward(ScreenState& s) {
    if (s.cursorCol < s.rightMargin) {
        ++s.cursorCol;
        return true;
    }
    if (s.cursorRow >= s.bottomRow) return false;
    s.cursorCol = 1;
    ++s.cursorRow;
    return true;
}

inline bool cursorBackward(ScreenState& s) {
    if (s.cursorCol > 1) {
        --s.cursorCol;
        return true;
    }
    if (s.cursorRow == 1) return false;
    s.cursorCol = s.rightMargin;
    --s.cursorRow;
    return true;
}

inline uint8_t mapGraphicsChar(uint8_t ch) {
    return (ch >= 0x41 && ch <= 0x70) ? graphicsGlyphs[ch % 16] : ch;
}

inline uint16_t inheritedAttribute(const ScreenState& s, uint16_t offset) {
    if (offset == 0) return 0x0700;
    return uint16_t(readCell(s, uint16_t(offset - 2)) & 0xF700);
}

}  // namespace zemu
