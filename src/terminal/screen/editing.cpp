/*
 * Edits a text page of two-byte cells: scrolling and line moves copy whole rows, while erasing
 * goes cell by cell and spares protected ones unless forced. The erase routines take their place
 * from the cursor, so loops over rows or columns borrow cursorCol and cursorRow and put them back.
 * Erasing stops at rightMargin, but row copies and character shifts use the full row width.
 * scrollUp and the two screen erases tell the row observer before they change the page, while the
 * text can still be read.
 */
#include "terminal/screen/editing.h"

#include <array>
#include <cstring>

#include "terminal/screen/text_page.h"

namespace zemu {

namespace {
// Attribute 0Fh has bit 08h set, so these blanks do not count as protected.
constexpr std::array<uint8_t, kRowBytes> blankLine = [] {
    std::array<uint8_t, kRowBytes> row{};
    for (unsigned i = 0; i < kRowBytes; i += 2) {
        row[size_t(i)] = uint8_t(kBlankCell);
        row[size_t(i + 1)] = uint8_t(kBlankCell >> 8);
    }
    return row;
}();

void copyBlankLine(ScreenState& s, unsigned row) { std::memcpy(s.page + (row - 1) * kRowBytes, blankLine.data(), kRowBytes); }

// Keeps the fill's character and its bit 0800h, the one the protection test reads; the rest of the
// attribute is the current one. Fill 0F20h with attribute 0700h gives 0F20h.
uint16_t eraseValue(const ScreenState& s, uint16_t fill) { return uint16_t((fill & 0x08FF) | s.currentAttribute); }

// Erases columns from..to of the cursor row (the cursor's column moves
// over them so that the protection test reads the cell being erased).
void eraseColumns(ScreenState& s, unsigned from, unsigned to, uint16_t v, bool force) {
    uint8_t col = s.cursorCol;
    for (unsigned c = from; c <= to; ++c) {
        s.cursorCol = uint8_t(c);
        if (force || !isCursorProtected(s)) writeCell(s, cellOffset(c, s.cursorRow), v);
    }
    s.cursorCol = col;
}

void eraseRows(ScreenState& s, unsigned from, unsigned to, uint16_t fill, bool force) {
    uint8_t col = s.cursorCol, row = s.cursorRow;
    for (unsigned r = from; r <= to; ++r) {
        s.cursorRow = uint8_t(r);
        s.cursorCol = 1;
        eraseToLineEnd(s, fill, force);
    }
    s.cursorCol = col;
    s.cursorRow = row;
}

// Bytes from the cursor cell to the end of the shifted region.
size_t regionBytes(const ScreenState& s, uint16_t p) {
    // One cell less than the region holds, because the shift is by one cell: an insert drops the
    // last cell, and a delete reads no further than it.
    if (s.pageEditMode) return size_t(s.bottomRow * kRowBytes - p - 2);
    return size_t((kRowCells - s.cursorCol) * 2);
}

// Rows from..to are about to be erased whole.
void tellErased(ScreenState& s, unsigned from, unsigned to) {
    if (s.rowObserver && from <= to) s.rowObserver->rowsErased(s.page + (from - 1) * kRowBytes, to - from + 1);
}
}  // namespace

// Row by row, each copy apart from the next: faster here than one
// overlapping move of 23 rows.
void scrollUp(ScreenState& s) {
    // Must come first: the first copy below overwrites row 1.
    if (s.rowObserver) s.rowObserver->rowScrolledOff(s.page);
    uint8_t* page = s.page;  // the copies could alias the member, not the local
    for (unsigned row = 1; row < s.bottomRow; ++row)
        std::memcpy(page + (row - 1) * kRowBytes, page + row * kRowBytes, kRowBytes);
    copyBlankLine(s, s.bottomRow);
}

void scrollDown(ScreenState& s) {
    std::memmove(s.page + kRowBytes, s.page, size_t((s.bottomRow - 1) * kRowBytes));
    copyBlankLine(s, 1);
}

void eraseToLineEnd(ScreenState& s, uint16_t fill, bool force) {
    if (s.cursorCol > s.rightMargin) return;
    eraseColumns(s, s.cursorCol, s.rightMargin, eraseValue(s, fill), force);
}

// The cursor's own cell is left alone.
void eraseToLineStart(ScreenState& s, uint16_t fill, bool force) {
    if (s.cursorCol <= 1) return;
    eraseColumns(s, 1, s.cursorCol - 1u, eraseValue(s, fill), force);
}

void eraseToScreenEnd(ScreenState& s, uint16_t fill, bool force) {
    // The cursor row counts as erased whole only from column 1. With the cursor at column 5 of the
    // bottom row, from exceeds to and nobody is told.
    tellErased(s, s.cursorCol == 1 ? s.cursorRow : s.cursorRow + 1u, s.bottomRow);
    eraseToLineEnd(s, fill, force);
    if (s.cursorRow < s.bottomRow) eraseRows(s, s.cursorRow + 1u, s.bottomRow, fill, force);
}

void eraseToScreenStart(ScreenState& s, uint16_t fill, bool force) {
    tellErased(s, 1, s.cursorCol >= s.rightMargin ? s.cursorRow : s.cursorRow - 1u);
    eraseToLineStart(s, fill, force);
    if (s.cursorRow > 1) eraseRows(s, 1, s.cursorRow - 1u, fill, force);
}

void insertChar(ScreenState& s) {
    uint16_t p = cellOffset(s.cursorCol, s.cursorRow);
    std::memmove(s.page + p + 2, s.page + p, regionBytes(s, p));
    // The attribute comes from the cell before this one, which in column 1 is the last cell of the
    // row above.
    writeCell(s, p, uint16_t(inheritedAttribute(s, p) + s.eraseCell));
}

void deleteChar(ScreenState& s) {
    uint16_t p = cellOffset(s.cursorCol, s.cursorRow);
    std::memmove(s.page + p, s.page + p + 2, regionBytes(s, p));
    // Only the character byte is replaced; the last cell keeps its attribute.
    uint16_t last = s.pageEditMode ? cellOffset(kRowCells, s.bottomRow) : cellOffset(kRowCells, s.cursorRow);
    s.page[last] = uint8_t(s.eraseCell);
}

// Opens the line below the cursor and leaves the cursor there. From row 5 with bottomRow 24, rows
// 6 to 23 move to 7 to 24, and the old row 24 is lost.
void insertLine(ScreenState& s) {
    if (s.protectEnabled || s.cursorRow >= s.bottomRow) return;
    ++s.cursorRow;
    s.cursorCol = 1;
    uint8_t* row = s.page + (s.cursorRow - 1) * kRowBytes;
    std::memmove(row + kRowBytes, row, size_t((s.bottomRow - s.cursorRow) * kRowBytes));
    copyBlankLine(s, s.cursorRow);
    eraseToLineEnd(s, s.eraseCell, true);
}

void deleteLine(ScreenState& s) {
    if (s.protectEnabled || s.cursorRow >= s.bottomRow) return;
    ++s.cursorRow;
    s.cursorCol = 1;
    uint8_t* row = s.page + (s.cursorRow - 1) * kRowBytes;
    std::memmove(row, row + kRowBytes, size_t((s.bottomRow - s.cursorRow) * kRowBytes));
    copyBlankLine(s, s.bottomRow);
    // eraseToLineEnd works on the cursor row, so the cursor visits the bottom row for a moment.
    uint8_t r = s.cursorRow;
    s.cursorRow = s.bottomRow;
    eraseToLineEnd(s, s.eraseCell, true);
    s.cursorRow = r;
}

void carriageReturn(ScreenState& s) {
    s.cursorCol = 1;
    // May run on into later rows; the break ends it at the bottom right, where cursorForward
    // fails.
    while (isCursorProtected(s))
        if (!cursorForward(s)) break;
    if (s.cursorCol >= s.rightMargin) s.cursorCol = 1;
}

void lineFeed(ScreenState& s) {
    if (s.cursorRow < s.bottomRow) ++s.cursorRow;
    else if (s.rollEnabled) scrollUp(s);
    else s.cursorRow = 1;
    s.cursorCol = 1;
}

void horizontalTab(ScreenState& s) {
    // On a protected cell the tab only moves to the next unprotected one and ignores the ruler.
    if (isCursorProtected(s)) {
        skipProtected(s);
        return;
    }
    while (cursorForward(s))
        if (s.tabRuler.at(s.cursorCol) != '-') break;
}

void displayChar(ScreenState& s, uint8_t ch) {
    if (s.graphicsMode) ch = mapGraphicsChar(ch);
    // Shifts first, so that putChar fills the opened cell instead of overwriting a character.
    if (s.insertMode) insertChar(s);
    putChar(s, ch);
    if (s.cursorCol < s.rightMargin) {
        ++s.cursorCol;
    } else if (s.autoWrap) {
        // Wrapping on the bottom row scrolls whatever rollEnabled says, unlike lineFeed. Without
        // autoWrap the cursor stays at the margin and the next character replaces this one.
        s.cursorCol = 1;
        if (s.cursorRow < s.bottomRow) ++s.cursorRow;
        else scrollUp(s);
    }
}

}  // namespace zemu
