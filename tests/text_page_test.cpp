// The text page primitives: cell addressing, the hardware cursor, putChar,
// protected cells, stepping the cursor with wrap, graphics glyphs and the
// attribute a new cell inherits.
#include <gtest/gtest.h>

#include "support.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/text_page.h"

namespace zemu::test {
namespace {

// Calls the page primitives directly on a Rig and compares cells, cursor and results with fixed
// values. Screen positions count from 1, while a cell's offset counts bytes from 0 at two bytes a
// cell, so column 80 of row 24 is (23 * 80 + 79) * 2 = 3838. A cell is a word with the attribute
// in the high byte and the character in the low one. Most tests walk a table of cases and make a
// new Rig for each, so that no case sees the cells or cursor of another.
TEST(TextPage, CellOffsetsAndTheHardwareCursor) {
    struct Case {
        unsigned col, row;
        uint16_t offset;
    } cases[] = {{1, 1, 0}, {80, 1, 158}, {1, 2, 160}, {80, 24, 3838}, {1, 25, 3840}, {80, 25, 3998}};
    for (const auto& c : cases) EXPECT_EQ(cellOffset(c.col, c.row), c.offset) << c.col << "," << c.row;

    Rig rig;
    placeHardwareCursor(rig.pc, 50, 25);
    // The BIOS keeps the cursor at 40:50 with the column in the low byte and the row in the high
    // one, both from 0: 49 is 0x31 and 24 is 0x18.
    EXPECT_EQ(rig.pc.peekWord(0x40, 0x50), 0x1831);  // BIOS row 24, column 49
}

TEST(TextPage, PutCharStoresCharacterAndAttributeAndLeavesTheCursor) {
    Rig rig;
    rig.t.cursorCol = 7;
    rig.t.cursorRow = 3;
    putChar(rig.t, 'A');
    EXPECT_EQ(rig.cell(7, 3), 0x0F41);
    // The attribute is kept already shifted into the high byte, ready to be combined with a
    // character.
    rig.t.currentAttribute = 0x7000;
    putChar(rig.t, 0x07);  // a control code is stored as its glyph
    EXPECT_EQ(rig.cell(7, 3), 0x7007);
    EXPECT_EQ(rig.t.cursorCol, 7);
    EXPECT_EQ(rig.t.cursorRow, 3);
}

TEST(TextPage, ProtectionComesFromTheIntensityBitOnlyWhileEnabled) {
    struct Case {
        uint16_t cell;
        bool enabled, protectedCell;
    } cases[] = {
        {0x0741, false, false}, {0x0000, false, false}, {0x0741, true, true},
        {0x0700, true, true},   {0x0F41, true, false},  {0x0FFF, true, false},
        {0x7020, true, true},   {0x0820, true, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.t.protectEnabled = c.enabled;
        // isCursorProtected looks at the cell under the cursor, which is not moved here, so the
        // case relies on a new Rig starting at column 1, row 1. With protection enabled, a clear
        // bit 0x0800 protects.
        writeCell(rig.t, cellOffset(1, 1), c.cell);
        EXPECT_EQ(isCursorProtected(rig.t), c.protectedCell) << std::hex << c.cell << " " << c.enabled;
    }
}

TEST(TextPage, SkipProtectedWrapsAtTheRowEndAndStopsOnTheLastCell) {
    struct Case {
        unsigned fromCol, fromRow, protectedCells;  // a run from the start position
        unsigned col, row;                          // where the cursor stops
    } cases[] = {
        {78, 5, 3, 1, 6},    // the run reaches column 80: on to the next row
        {78, 5, 6, 4, 6},
        {10, 5, 0, 10, 5},   // not protected: stays
        {79, 24, 2, 80, 24}, // the last cell is protected: it stops there anyway
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.t.protectEnabled = 1;
        // Unprotected cells all over rows 1 to 24 (3840 bytes), so that the skip ends where the
        // run does.
        for (uint16_t off = 0; off < 3840; off += 2) writeCell(rig.t, off, kBlankCell);
        uint16_t start = cellOffset(c.fromCol, c.fromRow);
        // Offsets run on across the row end: six cells from column 78 of row 5 cover 78 to 80 and
        // then 1 to 3 of row 6, so the cursor stops at column 4.
        for (unsigned i = 0; i < c.protectedCells; ++i) writeCell(rig.t, uint16_t(start + 2 * i), 0x0741);
        rig.t.cursorCol = uint8_t(c.fromCol);
        rig.t.cursorRow = uint8_t(c.fromRow);
        skipProtected(rig.t);
        EXPECT_EQ(rig.t.cursorCol, c.col) << c.fromCol << "," << c.fromRow;
        EXPECT_EQ(rig.t.cursorRow, c.row) << c.fromCol << "," << c.fromRow;
    }
}

TEST(TextPage, CursorStepsWrapBetweenRowsAndStopAtTheScreenEnds) {
    struct Case {
        bool forward;
        unsigned col, row;
        bool moved;
        unsigned toCol, toRow;
    } cases[] = {
        {true, 80, 24, false, 80, 24}, {true, 80, 5, true, 1, 6},  {true, 3, 24, true, 4, 24},
        {false, 1, 1, false, 1, 1},    {false, 1, 6, true, 80, 5}, {false, 80, 1, true, 79, 1},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.t.cursorCol = uint8_t(c.col);
        rig.t.cursorRow = uint8_t(c.row);
        // The result tells whether there was a cell to move to; at either end of the screen it is
        // false and the position stays.
        EXPECT_EQ(c.forward ? cursorForward(rig.t) : cursorBackward(rig.t), c.moved) << c.col << "," << c.row;
        EXPECT_EQ(rig.t.cursorCol, c.toCol);
        EXPECT_EQ(rig.t.cursorRow, c.toRow);
    }
}

TEST(TextPage, GraphicsCharactersMapThreeRunsOfSixteen) {
    struct Case {
        uint8_t in, out;
    } cases[] = {
        {'A', 0xC8}, {'K', 0xC4}, {'P', 0x20}, {0x60, 0x20}, {'p', 0x20}, {'Q', 0xC8},
        {'a', 0xC8}, {'o', 0xC1}, {'_', 0xC1}, {0x40, 0x40}, {'q', 'q'},  {0xC8, 0xC8},
    };
    // The runs are 0x41 to 0x50, 0x51 to 0x60 and 0x61 to 0x70 and give the same sixteen glyphs,
    // so 'A', 'Q' and 'a' all become 0xC8. Codes on either side, such as 0x40 and 'q', pass
    // through unchanged.
    for (const auto& c : cases) EXPECT_EQ(mapGraphicsChar(c.in), c.out) << char(c.in);
}

TEST(TextPage, InheritedAttributeIsThePreviousCellsWithoutIntensity) {
    Rig rig;
    // The first cell has no predecessor and gets the plain 0x07.
    EXPECT_EQ(inheritedAttribute(rig.t, 0), 0x0700);
    writeCell(rig.t, cellOffset(9, 3), 0x7841);  // bright reverse video
    // Clearing the intensity bit turns 0x78 into 0x70; blink and colours are kept, as 0x9F
    // becoming 0x97 shows below.
    EXPECT_EQ(inheritedAttribute(rig.t, cellOffset(10, 3)), 0x7000);
    writeCell(rig.t, cellOffset(80, 3), 0x9F42);  // column 1 inherits from the row above
    EXPECT_EQ(inheritedAttribute(rig.t, cellOffset(1, 4)), 0x9700);
}

}  // namespace
}  // namespace zemu::test
