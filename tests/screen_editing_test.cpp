// The editing operations on the text page: erases and the protected-cell
// rule, character and line insertion and deletion, the shared character
// actions, and the saved screen pages. Row 25 must survive every one.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/pages.h"
#include "terminal/screen/text_page.h"

namespace zemu::test {
namespace {

// The whole page, row 25 included, so that comparisons also catch writes below the editable rows.
constexpr int kCells = 80 * 25;
constexpr int kScreenCells = 80 * 24;

// Turns a 1-based position into a 0-based one in screen order: (80, 24) gives 23 * 80 + 79 = 1919,
// the last cell of kScreenCells, and (1, 25) gives 1920.
int index(int col, int row) { return (row - 1) * 80 + (col - 1); }

// A unique word per cell: the column as character, the row as attribute.
uint16_t pattern(int col, int row) { return uint16_t(row << 8 | col); }

// Cells come in the order of index(), so a snapshot can be compared with a range computed from it.
std::vector<uint16_t> snapshot(const Rig& rig) {
    std::vector<uint16_t> cells(kCells);
    for (int i = 0; i < kCells; ++i) cells[size_t(i)] = rig.cell(i % 80 + 1, i / 80 + 1);
    return cells;
}

// Writes all 25 rows, so whatever cellAt gives for row 25 is what must still be there after the
// operation.
void fill(Rig& rig, uint16_t (*cellAt)(int col, int row)) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) writeCell(rig.t, cellOffset(unsigned(c), unsigned(r)), cellAt(c, r));
}

// Needs an earlier fill that put pattern() on row 25. A failed ASSERT leaves only this helper; the
// calling test goes on.
void expectRow25Kept(const Rig& rig) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(rig.cell(c, 25), pattern(c, 25)) << "row 25 column " << c;
}

void place(Rig& rig, int col, int row) {
    rig.t.cursorCol = uint8_t(col);
    rig.t.cursorRow = uint8_t(row);
}

// --- erases -------------------------------------------------------------

enum class Erase { LineEnd, LineStart, ScreenEnd, ScreenStart };

void erase(Terminal& t, Erase op, uint16_t fillCell, bool force) {
    switch (op) {
    case Erase::LineEnd: eraseToLineEnd(t, fillCell, force); break;
    case Erase::LineStart: eraseToLineStart(t, fillCell, force); break;
    case Erase::ScreenEnd: eraseToScreenEnd(t, fillCell, force); break;
    case Erase::ScreenStart: eraseToScreenStart(t, fillCell, force); break;
    }
}

// Each case gives the cursor position and the run of cells that the erase may touch from there.
struct EraseCase {
    const char* name;
    Erase op;
    int col, row;
    // The erased cells form one run in screen order; first > last: none.
    int firstCol, firstRow, lastCol, lastRow;
};

// Erases to the end include the cursor's cell, erases to the start stop just before it: from
// column 10, LineStart covers columns 1 to 9 and LineEnd 10 to 80. At the start of the line or
// screen nothing is left to erase, which is written as 2,1 to 1,1: first is then 1 and last 0, and
// no cell lies between. ScreenEnd stops at row 24.
const EraseCase kEraseCases[] = {
    {"LineStartAtColumn1", Erase::LineStart, 1, 5, 2, 1, 1, 1},
    {"LineStartAtColumn10", Erase::LineStart, 10, 5, 1, 5, 9, 5},
    {"LineEndAtColumn1", Erase::LineEnd, 1, 5, 1, 5, 80, 5},
    {"LineEndAtColumn10", Erase::LineEnd, 10, 5, 10, 5, 80, 5},
    {"LineEndAtColumn80", Erase::LineEnd, 80, 24, 80, 24, 80, 24},
    {"ScreenEndAtColumn1", Erase::ScreenEnd, 1, 1, 1, 1, 80, 24},
    {"ScreenEndAtColumn10", Erase::ScreenEnd, 10, 5, 10, 5, 80, 24},
    {"ScreenStartAtRow1Column1", Erase::ScreenStart, 1, 1, 2, 1, 1, 1},
    {"ScreenStartAtColumn10", Erase::ScreenStart, 10, 5, 1, 1, 9, 5},
    {"ScreenStartAtColumn1", Erase::ScreenStart, 1, 24, 1, 1, 80, 23},
};

// Odd columns protected (attribute 07h), even ones not (0Fh).
uint16_t alternating(int col, int row) {
    // Keeps row 25 in the form expectRow25Kept compares with.
    if (row == 25) return pattern(col, row);
    // The letter changes from cell to cell, so a cell copied from its neighbour would show. Cell
    // (1, 1) is 0x0763: attribute 07h and 'c'.
    return uint16_t(((col % 2) ? 0x0700 : 0x0F00) | ('a' + (col + row) % 26));
}

class EraseRange : public ::testing::TestWithParam<EraseCase> {};

// Runs every range with protection off, with it on, and with it on but overridden by force. With
// protection on and no force, LineEnd from column 10 clears the even columns 10 to 80 and leaves
// the odd ones between them as they were.
TEST_P(EraseRange, ErasesExactlyItsCellsAndKeepsProtectedOnesUnlessForced) {
    const EraseCase& e = GetParam();
    struct Mode {
        bool protect, force;
    } modes[] = {{false, false}, {true, false}, {true, true}};
    for (auto [protect, force] : modes) {
        SCOPED_TRACE(::testing::Message() << "protect " << protect << " force " << force);
        Rig rig;
        fill(rig, alternating);
        rig.t.protectEnabled = protect;
        rig.t.currentAttribute = 0x7000;
        place(rig, e.col, e.row);
        auto before = snapshot(rig);

        // The fill's attribute bits other than the protection mark are dropped.
        erase(rig.t, e.op, 0xFF2E, force);

        EXPECT_EQ(rig.t.cursorCol, e.col);
        EXPECT_EQ(rig.t.cursorRow, e.row);
        int first = index(e.firstCol, e.firstRow), last = index(e.lastCol, e.lastRow);
        auto now = snapshot(rig);
        for (int i = 0; i < kCells; ++i) {
            bool inRange = i >= first && i <= last;
            // A cell is protected when its 0x0800 bit is clear, and only while protectEnabled is
            // set.
            bool isProtected = protect && !(before[size_t(i)] & 0x0800);
            // Of the fill 0xFF2E the mark 0x0800 and the character 0x2E survive; with the current
            // attribute 0x7000 they make 0x782E.
            uint16_t want = inRange && (force || !isProtected) ? 0x782E : before[size_t(i)];
            ASSERT_EQ(now[size_t(i)], want) << "column " << i % 80 + 1 << " row " << i / 80 + 1;
        }
        expectRow25Kept(rig);
    }
}

// The names become part of the test names, where gtest takes neither spaces nor punctuation; they
// must also be unique.
INSTANTIATE_TEST_SUITE_P(Erases, EraseRange, ::testing::ValuesIn(kEraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the 0x0800 mark in the fill: without it the erased cell gets the bare current
// attribute 0x0700, which counts as protected.
TEST(Erase, FillWithoutTheProtectionMarkLeavesErasedCellsProtected) {
    Rig rig;
    fill(rig, pattern);
    rig.t.protectEnabled = 1;
    rig.t.currentAttribute = 0x0700;
    place(rig, 1, 3);
    // force is needed here: row 3 of the pattern has attribute 03h, without the 0x0800 bit, so its
    // cells are protected already and would otherwise be left alone.
    eraseToLineEnd(rig.t, 0x0000, true);
    EXPECT_EQ(rig.cell(1, 3), 0x0700);
    EXPECT_TRUE(isCursorProtected(rig.t));
}

// --- line insertion and deletion ------------------------------------------

enum class LineOp { Insert, Delete };

// The expected screen is described by where each row comes from, so one check serves insertion and
// deletion.
struct LineCase {
    const char* name;
    LineOp op;
    int row;
    bool protect;
    // Rows up to keptThrough stay; erasedRow is erased; the others come
    // from row r + shift. Cursor where it ends.
    int keptThrough, erasedRow, shift, endCol, endRow;
};

// Both operations work on the row below the cursor and then put the cursor at its start. Inserting
// on row 1 keeps row 1, erases row 2 and moves old row 2 to row 3 (shift -1); deleting there moves
// old row 3 up to row 2 (shift 1) and erases row 24. From row 23 both come to the same, an erased
// row 24. On row 24, or with protectEnabled set, nothing changes and the cursor stays in column
// 40; keptThrough 24 then covers every row and erasedRow 0 matches none.
const LineCase kLineCases[] = {
    {"InsertOnRow1", LineOp::Insert, 1, false, 1, 2, -1, 1, 2},
    {"InsertOnRow23", LineOp::Insert, 23, false, 23, 24, 0, 1, 24},
    {"InsertOnRow24", LineOp::Insert, 24, false, 24, 0, 0, 40, 24},
    {"InsertUnderProtection", LineOp::Insert, 5, true, 24, 0, 0, 40, 5},
    {"DeleteOnRow1", LineOp::Delete, 1, false, 1, 24, 1, 1, 2},
    {"DeleteOnRow23", LineOp::Delete, 23, false, 23, 24, 0, 1, 24},
    {"DeleteOnRow24", LineOp::Delete, 24, false, 24, 0, 0, 40, 24},
    {"DeleteUnderProtection", LineOp::Delete, 5, true, 24, 0, 0, 40, 5},
};

class LineEdit : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEdit, MovesRowsAndErasesTheOpenedRow) {
    const LineCase& l = GetParam();
    Rig rig;
    fill(rig, pattern);
    rig.t.protectEnabled = l.protect;
    rig.t.currentAttribute = 0x7000;
    // The opened row is filled from eraseCell and the current attribute together: 0x082E and
    // 0x7000 give the 0x782E expected below.
    rig.t.eraseCell = 0x082E;
    place(rig, 40, l.row);

    if (l.op == LineOp::Insert) insertLine(rig.t);
    else deleteLine(rig.t);

    EXPECT_EQ(rig.t.cursorCol, l.endCol);
    EXPECT_EQ(rig.t.cursorRow, l.endRow);
    for (int r = 1; r <= 24; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The order of the tests matters: kept rows are settled first, then the erased row,
            // and shift is applied only to what is left.
            uint16_t want = r <= l.keptThrough ? pattern(c, r) : r == l.erasedRow ? 0x782E : pattern(c, r + l.shift);
            ASSERT_EQ(rig.cell(c, r), want) << "column " << c << " row " << r;
        }
    }
    expectRow25Kept(rig);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEdit, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- character insertion and deletion -------------------------------------

enum class CharOp { Insert, Delete };

// pageMode decides how far the shift reaches: to the end of the cursor's row, or on through row
// 24.
struct CharCase {
    const char* name;
    CharOp op;
    bool pageMode;
    int col, row;
};

// Column 80 without page mode, and row 24 column 80 with it, make a region of one cell, where
// insertion and deletion have nothing to shift and only the fill rule shows.
const CharCase kCharCases[] = {
    {"InsertAtColumn80", CharOp::Insert, false, 80, 7},
    {"InsertAtColumn1", CharOp::Insert, false, 1, 7},
    {"InsertMidRow", CharOp::Insert, false, 30, 7},
    {"InsertPageModeRow1Column1", CharOp::Insert, true, 1, 1},
    {"InsertPageModeRow24Column80", CharOp::Insert, true, 80, 24},
    {"InsertPageModeMidScreen", CharOp::Insert, true, 30, 7},
    {"DeleteAtColumn80", CharOp::Delete, false, 80, 7},
    {"DeleteAtColumn1", CharOp::Delete, false, 1, 7},
    {"DeleteMidRow", CharOp::Delete, false, 30, 7},
    {"DeletePageModeRow1Column1", CharOp::Delete, true, 1, 1},
    {"DeletePageModeRow24Column80", CharOp::Delete, true, 80, 24},
    {"DeletePageModeMidScreen", CharOp::Delete, true, 30, 7},
};

class CharEdit : public ::testing::TestWithParam<CharCase> {};

// Computes every expected cell from the snapshot taken before the edit, so cells outside the
// region are checked to be unchanged as well.
TEST_P(CharEdit, ShiftsTheRegionByOneCell) {
    const CharCase& k = GetParam();
    Rig rig;
    fill(rig, pattern);
    rig.t.pageEditMode = k.pageMode;
    rig.t.eraseCell = 0x082E;
    rig.t.currentAttribute = 0x7000;  // not used by either operation
    place(rig, k.col, k.row);
    auto old = snapshot(rig);

    if (k.op == CharOp::Insert) insertChar(rig.t);
    else deleteChar(rig.t);

    EXPECT_EQ(rig.t.cursorCol, k.col);
    EXPECT_EQ(rig.t.cursorRow, k.row);
    int start = index(k.col, k.row);
    // For the cursor at column 30 of row 7, start is 6 * 80 + 29 = 509; end is 559 in the row
    // alone and 1919 in page mode.
    int end = k.pageMode ? kScreenCells - 1 : index(80, k.row);
    auto now = snapshot(rig);
    for (int i = 0; i < kCells; ++i) {
        uint16_t want = old[size_t(i)];
        if (i >= start && i <= end) {
            if (k.op == CharOp::Insert) {
                // The new cell inherits the attribute before it, unprotected.
                uint16_t inherited = start == 0 ? 0x0700 : uint16_t(old[size_t(start - 1)] & 0xF700);
                // The 0xF700 mask cleared the 0x0800 bit and the character, so the addition cannot
                // carry. In InsertMidRow the cell before is 0x071D, giving 0x0700 + 0x082E =
                // 0x0F2E. In InsertAtColumn1 it is the last cell of row 6, 0x0650, giving 0x0E2E.
                // Only the first cell of the screen has none before it. The old cell at end drops
                // out.
                want = i == start ? uint16_t(inherited + 0x082E) : old[size_t(i - 1)];
            } else {
                // The last cell keeps its attribute and takes the fill character.
                want = i == end ? uint16_t((old[size_t(i)] & 0xFF00) | 0x2E) : old[size_t(i + 1)];
            }
        }
        ASSERT_EQ(now[size_t(i)], want) << "column " << i % 80 + 1 << " row " << i / 80 + 1;
    }
    expectRow25Kept(rig);
}

INSTANTIATE_TEST_SUITE_P(Chars, CharEdit, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 0x7878 loses its 0x0800 bit and its character and leaves 0x7000; the mark and the space of the
// erase cell make it 0x7820.
TEST(InsertChar, NewCellTakesTheColoursBeforeItWithoutTheirProtection) {
    Rig rig;
    fill(rig, pattern);
    writeCell(rig.t, cellOffset(9, 3), 0x7878);  // bright reverse video
    place(rig, 10, 3);
    insertChar(rig.t);
    EXPECT_EQ(rig.cell(10, 3), 0x7820);
    // Turned on only after the insertion, because a cell counts as protected only while this is
    // set.
    rig.t.protectEnabled = 1;
    EXPECT_FALSE(isCursorProtected(rig.t));
    EXPECT_EQ(rig.cell(11, 3), pattern(10, 3));
}

// --- scrolling ------------------------------------------------------------

TEST(Scroll, UpAndDownMoveRowsOneAndKeepRow25) {
    // The cursor stays where it was in both directions.
    for (bool up : {true, false}) {
        Rig rig;
        fill(rig, pattern);
        place(rig, 7, 9);
        if (up) scrollUp(rig.t);
        else scrollDown(rig.t);
        EXPECT_EQ(rig.t.cursorCol, 7);
        EXPECT_EQ(rig.t.cursorRow, 9);
        // Only rows 1 to 24 take part: scrolling up puts old row 24 on row 23 and leaves row 24
        // blank, and row 25 is not pulled into it.
        int blank = up ? 24 : 1;
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 80; ++c)
                ASSERT_EQ(rig.cell(c, r), r == blank ? kBlankCell : pattern(c, up ? r + 1 : r - 1))
                    << (up ? "up" : "down") << " column " << c << " row " << r;
        expectRow25Kept(rig);
    }
}

// --- carriage return, line feed, tab --------------------------------------

TEST(LineFeed, NextRowOrScrollOrWrapToTheTop) {
    // Each case starts in column 33 and ends in column 1. Only row 24 depends on rollEnabled: the
    // screen scrolls and the cursor stays on the row, or nothing moves and the cursor goes to row
    // 1.
    struct Case {
        int row;
        bool roll;
        int endRow;
        bool scrolled;
    } cases[] = {
        {5, true, 6, false}, {5, false, 6, false}, {24, true, 24, true}, {24, false, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << k.row << " roll " << k.roll);
        Rig rig;
        fill(rig, pattern);
        rig.t.rollEnabled = k.roll;
        place(rig, 33, k.row);
        lineFeed(rig.t);
        EXPECT_EQ(rig.t.cursorCol, 1);
        EXPECT_EQ(rig.t.cursorRow, k.endRow);
        // After a scroll the top row shows what was on row 2, and the bottom row is blank;
        // otherwise both keep their own pattern.
        EXPECT_EQ(rig.cell(1, 1), k.scrolled ? pattern(1, 2) : pattern(1, 1));
        EXPECT_EQ(rig.cell(1, 24), k.scrolled ? kBlankCell : pattern(1, 24));
        expectRow25Kept(rig);
    }
}

// Has the signature fill() asks for. These cells count as unprotected, unlike much of pattern(),
// whose row numbers serve as attributes; so the only fields on the screen are those protect()
// writes.
uint16_t blank(int, int) { return kBlankCell; }

// Cells of the given columns of a row written under attribute 07h.
void protect(Rig& rig, int row, int fromCol, int toCol) {
    // 0x0741 has the 0x0800 bit clear, which makes the cell protected. When toCol is below fromCol
    // nothing is written; the cases without a field rely on that.
    for (int c = fromCol; c <= toCol; ++c) writeCell(rig.t, cellOffset(unsigned(c), unsigned(row)), 0x0741);
}

// The cursor starts at column 40 of row 3 and skips only a protected run that begins in column 1;
// one at columns 4 to 9 does not matter. In FieldPastTheRowEnd all of row 3 and columns 1 and 2 of
// row 4 are protected, so the cursor ends at column 3 of row 4.
TEST(CarriageReturn, LandsOnTheFirstUnprotectedCell) {
    struct Case {
        const char* name;
        int protectedRow, fromCol, toCol;  // a protected run
        int extraToCol;                    // protected columns 1..extraToCol of the next row
        int endCol, endRow;
    } cases[] = {
        {"NoField", 3, 1, 0, 0, 1, 3},
        {"FieldAtRowStart", 3, 1, 5, 0, 6, 3},
        {"FieldUpToColumn79", 3, 1, 79, 0, 1, 3},       // lands on column 80: back to 1
        {"FieldPastTheRowEnd", 3, 1, 80, 2, 3, 4},      // carried into the next row
        {"FieldNotAtRowStart", 3, 4, 9, 0, 1, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        fill(rig, blank);
        rig.t.protectEnabled = 1;
        protect(rig, k.protectedRow, k.fromCol, k.toCol);
        protect(rig, k.protectedRow + 1, 1, k.extraToCol);
        place(rig, 40, 3);
        carriageReturn(rig.t);
        EXPECT_EQ(rig.t.cursorCol, k.endCol);
        EXPECT_EQ(rig.t.cursorRow, k.endRow);
    }
}

// protectEnabled keeps its initial value, so the same field that moves the cursor to column 6
// above has no effect.
TEST(CarriageReturn, IgnoresProtectionWhileItIsOff) {
    Rig rig;
    protect(rig, 3, 1, 5);
    place(rig, 40, 3);
    carriageReturn(rig.t);
    EXPECT_EQ(rig.t.cursorCol, 1);
}

// From column 80 the tab goes on to the stop of the next row; on row 24 there is no next row and
// the cursor stays put.
TEST(HorizontalTab, InitialRulerStopsOnlyAtColumn80) {
    struct Case {
        int col, row, endCol, endRow;
    } cases[] = {
        {1, 1, 80, 1}, {5, 5, 80, 5}, {79, 5, 80, 5}, {80, 5, 80, 6}, {80, 24, 80, 24}, {5, 24, 80, 24},
    };
    for (const auto& k : cases) {
        Rig rig;
        place(rig, k.col, k.row);
        horizontalTab(rig.t);
        EXPECT_EQ(rig.t.cursorCol, k.endCol) << k.col << "," << k.row;
        EXPECT_EQ(rig.t.cursorRow, k.endRow) << k.col << "," << k.row;
    }
}

TEST(HorizontalTab, ReadsRulerPositionsBehindItsLength) {
    Rig rig;
    // The order of the two assignments is the point: the second ruler is 10 characters long and
    // overwrites only positions 1 to 10, so the stop at 21 survives behind the new length. A tab
    // from column 5 must find it there.
    rig.t.tabRuler.assign("--------------------T");  // a stop at 21
    rig.t.tabRuler.assign("----T-----");                // stops at 5, and at 21 still
    struct Case {
        int col, endCol;
    } cases[] = {{1, 5}, {5, 21}, {21, 80}};  // 22 to 79: the initial ruler's dashes
    for (const auto& k : cases) {
        place(rig, k.col, 2);
        horizontalTab(rig.t);
        EXPECT_EQ(rig.t.cursorCol, k.endCol) << "from " << k.col;
        EXPECT_EQ(rig.t.cursorRow, 2);
    }
}

// The ruler has a stop at column 3, inside the field in columns 1 to 6. From column 2 the cursor
// must pass that stop and land on column 7, the first unprotected cell.
TEST(HorizontalTab, OnAProtectedCellSkipsTheFieldInstead) {
    Rig rig;
    fill(rig, blank);
    rig.t.protectEnabled = 1;
    rig.t.tabRuler.assign("--T");
    protect(rig, 4, 1, 6);
    place(rig, 2, 4);
    horizontalTab(rig.t);
    EXPECT_EQ(rig.t.cursorCol, 7);
    EXPECT_EQ(rig.t.cursorRow, 4);
}

// --- the printable-character path -----------------------------------------

TEST(DisplayChar, StoresAndAdvancesWithWrapInsertAndGraphics) {
    // The stored words hold attribute 0Fh over the character: 0x0F78 is 'x'. In graphics mode 'K'
    // is stored as 0xC4, while 'q' has no mapping and stays 0x71.
    struct Case {
        const char* name;
        int col, row;
        bool wrap, insert, graphics;
        uint8_t ch;
        uint16_t stored;
        int endCol, endRow;
        bool scrolled;
    } cases[] = {
        {"Plain", 10, 3, false, false, false, 'x', 0x0F78, 11, 3, false},
        {"LastColumnNoWrap", 80, 3, false, false, false, 'x', 0x0F78, 80, 3, false},
        {"LastColumnWrap", 80, 3, true, false, false, 'x', 0x0F78, 1, 4, false},
        {"LastCellWrapScrolls", 80, 24, true, false, false, 'x', 0x0F78, 1, 24, true},
        {"GraphicsMapped", 10, 3, false, false, true, 'K', 0x0FC4, 11, 3, false},
        {"GraphicsLeavesOthers", 10, 3, false, false, true, 'q', 0x0F71, 11, 3, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        fill(rig, pattern);
        rig.t.autoWrap = k.wrap;
        rig.t.insertMode = k.insert;
        rig.t.graphicsMode = k.graphics;
        place(rig, k.col, k.row);
        displayChar(rig.t, k.ch);
        // The character is stored before the wrap scrolls the screen, so in LastCellWrapScrolls it
        // is found on row 23 although it was written on row 24.
        EXPECT_EQ(rig.cell(k.col, k.scrolled ? k.row - 1 : k.row), k.stored);
        EXPECT_EQ(rig.t.cursorCol, k.endCol);
        EXPECT_EQ(rig.t.cursorRow, k.endRow);
        expectRow25Kept(rig);
    }
}

// Without wrap the cursor stays in column 80, so 'b' (0x62) replaces 'a', and the next row still
// starts with a space.
TEST(DisplayChar, InColumn80WithoutWrapTheNextCharacterOverwrites) {
    Rig rig;
    place(rig, 80, 2);
    displayChar(rig.t, 'a');
    displayChar(rig.t, 'b');
    EXPECT_EQ(rig.cell(80, 2), 0x0F62);
    EXPECT_EQ(rig.cell(1, 3) & 0xFF, 0x20);
}

// The insertion runs before the store: old column 10 moves to 11, old column 79 to 80, and old
// column 80 is lost.
TEST(DisplayChar, InsertModeOpensACellFirst) {
    Rig rig;
    fill(rig, pattern);
    rig.t.insertMode = 1;
    place(rig, 10, 3);
    displayChar(rig.t, 'x');
    EXPECT_EQ(rig.cell(10, 3), 0x0F78);
    EXPECT_EQ(rig.cell(11, 3), pattern(10, 3));
    EXPECT_EQ(rig.cell(80, 3), pattern(79, 3));
}

// --- pages ----------------------------------------------------------------

TEST(Pages, RestoreBringsBackTheSavedImageAndLeavesTheRestAlone) {
    Rig rig;
    fill(rig, pattern);
    place(rig, 12, 13);
    saveScreenPage(rig.t);
    EXPECT_TRUE(rig.t.pageSaved[0]);
    // Damages one column of every row after the save, so that a restore which did nothing would
    // fail.
    for (int r = 1; r <= 24; ++r) writeCell(rig.t, cellOffset(5, unsigned(r)), 0x1234);
    // Cursor and attribute are changed after the save as well; they must keep these values, since
    // only the cells of rows 1 to 24 come back.
    place(rig, 3, 4);
    rig.t.currentAttribute = 0x7000;

    restoreScreenPage(rig.t);

    for (int r = 1; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(rig.cell(c, r), pattern(c, r)) << c << "," << r;
    expectRow25Kept(rig);
    EXPECT_EQ(rig.t.cursorCol, 3);
    EXPECT_EQ(rig.t.cursorRow, 4);
    EXPECT_EQ(rig.t.currentAttribute, 0x7000);
}

// Such a page gives 0x0000 in every cell, not kBlankCell.
TEST(Pages, APageNeverSavedRestoresAsABlackScreen) {
    Rig rig;
    fill(rig, pattern);
    saveScreenPage(rig.t);  // page 0 only
    // currentPage holds the digit as a character, not a number from 0 to 3.
    for (uint8_t page : {'3', '2', '1'}) {
        rig.t.currentPage = page;
        // Without a new fill, the zeros left by the previous restore would hide one that did
        // nothing.
        fill(rig, pattern);
        restoreScreenPage(rig.t);
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 80; ++c) ASSERT_EQ(rig.cell(c, r), 0x0000) << page << " " << c << "," << r;
        expectRow25Kept(rig);
    }
    // Back round to page 0: its image is still there.
    rig.t.currentPage = '0';
    restoreScreenPage(rig.t);
    for (int r = 1; r <= 24; ++r) ASSERT_EQ(rig.cell(80, r), pattern(80, r));
}

TEST(Pages, EachPageKeepsItsOwnImage) {
    Rig rig;
    for (uint8_t page : {'0', '1', '2', '3'}) {
        rig.t.currentPage = page;
        // Offset 0 is the cell at column 1, row 1. The page digit is its character, so each image
        // is distinct: 0x0F30 for page '0', 0x0F33 for page '3'.
        writeCell(rig.t, 0, uint16_t(0x0F00 | page));
        saveScreenPage(rig.t);
    }
    // Restores in another order than the saves, so a single shared image could not pass.
    for (uint8_t page : {'2', '0', '3', '1'}) {
        rig.t.currentPage = page;
        restoreScreenPage(rig.t);
        EXPECT_EQ(rig.cell(1, 1), 0x0F00 | page);
    }
}

}  // namespace
}  // namespace zemu::test
