#include "terminal/screen/editing.h"

#include <array>
#include <cstring>

#include "terminal/screen/text_page.h"

namespace zemu {

namespace {
constexpr int kRowBytes = 160;

constexpr std::array<uint8_t, kRowBytes> blankLine = [] {
    std::array<uint8_t, kRowBytes> row{};
    for (int i = 0; i < kRowBytes; i += 2) {
        row[size_t(i)] = uint8_t(kBlankCell);
        row[size_t(i + 1)] = uint8_t(kBlankCell >> 8);
    }
    return row;
}();

void copyBlankLine(Terminal& t, int row) { std::memcpy(t.page + (row - 1) * kRowBytes, blankLine.data(), kRowBytes); }

uint16_t eraseValue(const Terminal& t, uint16_t fill) { return uint16_t((fill & 0x08FF) | t.currentAttribute); }

// Erases columns from..to of the cursor row (the cursor's column moves
// over them so that the protection test reads the cell being erased).
void eraseColumns(Terminal& t, unsigned from, unsigned to, uint16_t v, bool force) {
    uint8_t col = t.cursorCol;
    for (unsigned c = from; c <= to; ++c) {
        t.cursorCol = uint8_t(c);
        if (force || !isCursorProtected(t)) writeCell(t, cellOffset(c, t.cursorRow), v);
    }
    t.cursorCol = col;
}

void eraseRows(Terminal& t, unsigned from, unsigned to, uint16_t fill, bool force) {
    uint8_t col = t.cursorCol, row = t.cursorRow;
    for (unsigned r = from; r <= to; ++r) {
        t.cursorRow = uint8_t(r);
        t.cursorCol = 1;
        eraseToLineEnd(t, fill, force);
    }
    t.cursorCol = col;
    t.cursorRow = row;
}

// Bytes from the cursor cell to the end of the shifted region.
size_t regionBytes(const Terminal& t, uint16_t p) {
    if (t.pageEditMode) return size_t(t.bottomRow * kRowBytes - p - 2);
    return size_t((80 - t.cursorCol) * 2);
}
}  // namespace

void scrollUp(Terminal& t) {
    std::memmove(t.page, t.page + kRowBytes, size_t((t.bottomRow - 1) * kRowBytes));
    copyBlankLine(t, t.bottomRow);
}

void scrollDown(Terminal& t) {
    std::memmove(t.page + kRowBytes, t.page, size_t((t.bottomRow - 1) * kRowBytes));
    copyBlankLine(t, 1);
}

void eraseToLineEnd(Terminal& t, uint16_t fill, bool force) {
    if (t.cursorCol > t.rightMargin) return;
    eraseColumns(t, t.cursorCol, t.rightMargin, eraseValue(t, fill), force);
}

void eraseToLineStart(Terminal& t, uint16_t fill, bool force) {
    if (t.cursorCol <= 1) return;
    eraseColumns(t, 1, t.cursorCol - 1u, eraseValue(t, fill), force);
}

void eraseToScreenEnd(Terminal& t, uint16_t fill, bool force) {
    eraseToLineEnd(t, fill, force);
    if (t.cursorRow < t.bottomRow) eraseRows(t, t.cursorRow + 1u, t.bottomRow, fill, force);
}

void eraseToScreenStart(Terminal& t, uint16_t fill, bool force) {
    eraseToLineStart(t, fill, force);
    if (t.cursorRow > 1) eraseRows(t, 1, t.cursorRow - 1u, fill, force);
}

void insertChar(Terminal& t) {
    uint16_t p = cellOffset(t.cursorCol, t.cursorRow);
    std::memmove(t.page + p + 2, t.page + p, regionBytes(t, p));
    writeCell(t, p, uint16_t(inheritedAttribute(t, p) + t.eraseCell));
}

void deleteChar(Terminal& t) {
    uint16_t p = cellOffset(t.cursorCol, t.cursorRow);
    std::memmove(t.page + p, t.page + p + 2, regionBytes(t, p));
    uint16_t last = t.pageEditMode ? cellOffset(80, t.bottomRow) : cellOffset(80, t.cursorRow);
    t.page[last] = uint8_t(t.eraseCell);
}

void insertLine(Terminal& t) {
    if (t.protectEnabled || t.cursorRow >= t.bottomRow) return;
    ++t.cursorRow;
    t.cursorCol = 1;
    uint8_t* row = t.page + (t.cursorRow - 1) * kRowBytes;
    std::memmove(row + kRowBytes, row, size_t((t.bottomRow - t.cursorRow) * kRowBytes));
    copyBlankLine(t, t.cursorRow);
    eraseToLineEnd(t, t.eraseCell, true);
}

void deleteLine(Terminal& t) {
    if (t.protectEnabled || t.cursorRow >= t.bottomRow) return;
    ++t.cursorRow;
    t.cursorCol = 1;
    uint8_t* row = t.page + (t.cursorRow - 1) * kRowBytes;
    std::memmove(row, row + kRowBytes, size_t((t.bottomRow - t.cursorRow) * kRowBytes));
    copyBlankLine(t, t.bottomRow);
    uint8_t r = t.cursorRow;
    t.cursorRow = t.bottomRow;
    eraseToLineEnd(t, t.eraseCell, true);
    t.cursorRow = r;
}

void carriageReturn(Terminal& t) {
    t.cursorCol = 1;
    while (isCursorProtected(t))
        if (!cursorForward(t)) break;
    if (t.cursorCol >= t.rightMargin) t.cursorCol = 1;
}

void lineFeed(Terminal& t) {
    if (t.cursorRow < t.bottomRow) ++t.cursorRow;
    else if (t.rollEnabled) scrollUp(t);
    else t.cursorRow = 1;
    t.cursorCol = 1;
}

void horizontalTab(Terminal& t) {
    if (isCursorProtected(t)) {
        skipProtected(t);
        return;
    }
    while (cursorForward(t))
        if (t.tabRuler.at(t.cursorCol) != '-') break;
}

void displayChar(Terminal& t, uint8_t ch) {
    if (t.graphicsMode) ch = mapGraphicsChar(ch);
    if (t.insertMode) insertChar(t);
    putChar(t, ch);
    if (t.cursorCol < t.rightMargin) {
        ++t.cursorCol;
    } else if (t.autoWrap) {
        t.cursorCol = 1;
        if (t.cursorRow < t.bottomRow) ++t.cursorRow;
        else scrollUp(t);
    }
}

}  // namespace zemu
