// The dispatcher and the DG ground state: every control character, the
// displayable bytes, the attribute rules, cursor motions over protected
// cells, the prints with their ACK, print pass-through and the end-of-byte
// cursor update.
#include <gtest/gtest.h>

#include <vector>

#include "dg_rig.h"
#include "terminal/print/print_output.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

// Protection on; columns 1 to 10 of row 5 protected, every other cell not.
const std::vector<PutRow> kProtectedRun = {{5, "0123456789", 0x0700}};

// Positions in the table are 1-based while the bytes on the line are 0-based: the cell at column
// 80, row 24 is reported as 4Fh 17h (79 and 23), and 05h 03h after 10h leads to column 6, row 4. A
// cell holds the attribute in its high byte and the character in its low byte, so 0F41h is "A" in
// attribute 0Fh. In the skipping cases a step right from (80, 4) would land on protected (1, 5)
// and runs on to (11, 5), while up or down into the run ends on the last unprotected cell before
// it, (80, 4).
const DgCase kGroundCases[] = {
    {.name = "DisplayedControls006026037", .input = "\x06\x16\x1F", .cursor = {4, 1},
     .cells = {{1, 1, 0x0F06}, {2, 1, 0x0F16}, {3, 1, 0x0F1F}}},
    {.name = "IgnoredCodesLeaveNoTrace", .input = bytes({0x00, 0x02, 0x03, 0x04, 0x1B, 0x7F}), .cursor = {1, 1},
     .cells = {{1, 1, 0x0720}}},
    {.name = "HighBytesDisplayedBut231MovesLeft", .input = "a\x80\xFF\x99", .cursor = {3, 1},
     .cells = {{2, 1, 0x0F80}, {3, 1, 0x0FFF}}},
    {.name = "ReadCursorAddressAtHome", .input = "\x05", .cursor = {1, 1}, .sent = bytes({0x1F, 0, 0})},
    {.name = "ReadCursorAddressAtLastCell", .input = "\x05", .col = 80, .row = 24, .cursor = {80, 24},
     .sent = bytes({0x1F, 0x4F, 0x17})},
    {.name = "Home", .input = "\x08", .col = 30, .row = 9, .cursor = {1, 1}},
    {.name = "TabToTheOnlyStopInTheRow", .input = "\x09", .col = 5, .row = 3, .cursor = {80, 3}},
    {.name = "NewLine", .input = "\x0A", .col = 5, .row = 3, .cursor = {1, 4}},
    {.name = "NewLineOnTheLastRowScrolls", .input = "\x0A", .col = 7, .row = 24, .puts = {{1, "top"}, {2, "second"}},
     .cursor = {1, 24}, .rows = {{1, "second"}}},
    {.name = "RollDisableThenNewLineOnTheLastRowGoesToRow1", .input = "\x13\x0A", .col = 7, .row = 24,
     .puts = {{1, "top"}}, .cursor = {1, 1}, .rows = {{1, "top"}}, .endAutoWrap = 0, .endRollEnabled = 0},
    {.name = "RollEnableAlsoWraps", .input = "\x12" "AB", .col = 80, .row = 5, .cursor = {2, 6},
     .cells = {{80, 5, 0x0F41}, {1, 6, 0x0F42}}, .endRollEnabled = 1},
    // eraseCell is merged with currentAttribute; the protected "d" stays.
    {.name = "EraseToLineEndKeepsProtectedCells", .input = "\x0B", .col = 2, .row = 1, .unprotected = true,
     .protect = true, .puts = {{1, "abcdef"}}, .writes = {{4, 1, 0x0764}}, .cursor = {2, 1},
     .cells = {{2, 1, 0x0F20}}, .rows = {{1, "a  d"}}},
    {.name = "EraseScreenHomesAndErasesProtectedCellsToo", .input = "\x0C", .col = 40, .row = 10,
     .unprotected = true, .protect = true, .puts = {{5, "0123456789", 0x0700}, {24, "bottom"}, {25, "row 25"}},
     .cursor = {1, 1}, .rows = {{1, "", 24}, {25, "row 25"}}},
    {.name = "CarriageReturn", .input = "\x0D", .col = 40, .row = 3, .cursor = {1, 3}},
    {.name = "WriteCursorAddress", .input = "\x10\x05\x03", .cursor = {6, 4}},
    {.name = "CursorUpOnRow1GoesToRow24", .input = "\x17", .col = 5, .row = 1, .cursor = {5, 24}},
    {.name = "CursorDownOnRow24GoesToRow1", .input = "\x1A", .col = 5, .row = 24, .cursor = {5, 1}},
    {.name = "CursorRightWrapsToTheNextRow", .input = "\x18", .col = 80, .row = 5, .cursor = {1, 6}},
    {.name = "CursorRightStopsAtTheLastCell", .input = "\x18", .col = 80, .row = 24, .cursor = {80, 24}},
    {.name = "CursorLeftWrapsToTheRowAbove", .input = "\x19", .col = 1, .row = 6, .cursor = {80, 5}},
    {.name = "CursorLeftStopsAtTheFirstCell", .input = "\x19", .cursor = {1, 1}},
    {.name = "Code231IsCursorLeft", .input = "\x99", .col = 1, .row = 6, .cursor = {80, 5}},
    {.name = "CursorRightSkipsAProtectedRun", .input = "\x18", .col = 80, .row = 4, .unprotected = true,
     .protect = true, .puts = kProtectedRun, .cursor = {11, 5}},
    {.name = "CursorLeftSkipsAProtectedRun", .input = "\x19", .col = 11, .row = 5, .unprotected = true,
     .protect = true, .puts = kProtectedRun, .cursor = {80, 4}},
    {.name = "CursorUpOntoAProtectedCellBacksOff", .input = "\x17", .col = 5, .row = 6, .unprotected = true,
     .protect = true, .puts = kProtectedRun, .cursor = {80, 4}},
    {.name = "CursorDownOntoAProtectedCellBacksOff", .input = "\x1A", .col = 5, .row = 4, .unprotected = true,
     .protect = true, .puts = kProtectedRun, .cursor = {80, 4}},
    {.name = "ProtectionOffMeansNoSkipping", .input = "\x18\x1A", .col = 80, .row = 4, .unprotected = true,
     .puts = kProtectedRun, .cursor = {1, 6}},
};

// A fixture of its own gives this table a separate suite name; cases instantiated on a shared
// fixture name would also run the other tables' tests.
class GroundState : public DgScript {};

// The second parameter selects feeding a byte at a time with an idle call after each, which shows
// that a sequence such as 10h 05h 03h survives being split between calls.
TEST_P(GroundState, Acts) { runDgCase(std::get<0>(GetParam()), std::get<1>(GetParam())); }

// Combine yields every case twice, and gtest needs unique names, so dgCaseName adds a suffix to
// the byte-by-byte run.
INSTANTIATE_TEST_SUITE_P(Codes, GroundState, testing::Combine(testing::ValuesIn(kGroundCases), testing::Bool()),
                         dgCaseName);

TEST(GroundAttributes, BlinkUnderscoreDimAndTheirReverseVideoForms) {
    // The attribute sits in the high byte: bit 15 is blink, bits 12 to 14 the background, bit 11
    // intensity and bits 8 to 10 the foreground. Underscore is shown as colour 1, so 0F00h becomes
    // 0900h with intensity kept; in reverse video the background changes instead, and F000h
    // becomes 9000h because the blink bit stays.
    struct Case {
        uint16_t from;
        std::string input;
        uint16_t to;
    } cases[] = {
        {0x0F00, "\x0E", 0x8F00},  // blink on
        {0x8F00, "\x0F", 0x0F00},  // blink off
        {0x0F00, "\x1C", 0x0700},  // dim on
        {0x0700, "\x1D", 0x0F00},  // dim off
        {0x0F00, "\x14", 0x0900},  // underscore: foreground 1
        {0x8900, "\x15", 0x8F00},  // and back to 7, blink kept
        {0x0F00, "\x14\x15", 0x0F00},
        {0x7800, "\x14", 0x1800},  // reverse video: background 1
        {0x1800, "\x15", 0x7800},  // background back to 7
        {0xF000, "\x14", 0x9000},  // blink and reverse: blink stays
        {0x0C00, "\x14", 0x0900},  // a colour foreground becomes 1
    };
    for (const auto& c : cases) {
        DgRig rig;
        rig.t.currentAttribute = c.from;
        rig.feed(c.input);
        // The double cast prints the control code as a hex number rather than as a raw, possibly
        // sign-extended, character.
        EXPECT_EQ(rig.t.currentAttribute, c.to) << std::hex << c.from << " then " << int(uint8_t(c.input[0]));
    }
    DgRig rig;
    // The literal is split because "A" is a hex digit and would otherwise be taken into the
    // escape. The cell expected below joins attribute 09h with character 41h, so text after the
    // code takes the new attribute.
    rig.feed("\x14" "A");
    EXPECT_EQ(rig.cell(1, 1), 0x0941);
}

TEST(GroundBell, GoesThroughTheConsole) {
    DgRig rig;
    rig.feed("\x07");
    EXPECT_EQ(rig.display.bells, 1);
    // The cursor has not moved, so the code was not displayed as a glyph as 06h is.
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 1));
}

TEST(PrintFromCursor, FromColumn1OfRow24PrintsALineEndAndTheRowThenAcks) {
    // Both codes must give the same print and the same reply.
    for (uint8_t code : {uint8_t(0x01), uint8_t(0x11)}) {
        DgRig rig;
        rig.put(24, "last row");
        rig.at(1, 24);
        rig.feed(std::string(1, char(code)));
        // Trailing blanks are printed too: 8 characters of text and 72 spaces make up the 80
        // columns. The line end comes first because the print starts in column 1.
        EXPECT_EQ(rig.printed(), "\r\nlast row" + std::string(72, ' '));
        EXPECT_EQ(rig.sent(), "\x06");
    }
}

TEST(PrintFromCursor, LineEndsOnlyBeforeRowStartsAndNulPrintedAsStored) {
    DgRig rig;
    // 78 blanks put "x" in column 79 and "y" in column 80, so a print from column 79 begins in
    // mid-row and gets no line end before it.
    rig.put(23, std::string(78, ' ') + "xy");
    writeCell(rig.t, cellOffset(1, 24), 0x0F00);  // NUL
    rig.at(79, 23);
    rig.feed("\x01");
    // The NUL is built by count because a literal converted to a string would end at it. With the
    // 79 spaces it fills row 24.
    std::string expected = "xy\r\n" + std::string(1, '\0') + std::string(79, ' ');
    EXPECT_EQ(rig.printed(), expected);
    EXPECT_EQ(rig.sent(), "\x06");
}

TEST(PrintFromCursor, AcksWhenPrintingGoesToAFile) {
    DgRig rig;
    rig.host.files["PRINT.TXT"] = "";
    rig.t.outputSelector = 0;
    rig.t.outputName.assign("PRINT.TXT");
    ASSERT_TRUE(openPrintFile(rig.t));
    rig.put(24, "to file");
    rig.at(1, 24);
    rig.feed("\x11");
    EXPECT_EQ(rig.sent(), "\x06");
    // Closing before the contents are read keeps the check independent of when written text
    // reaches the file.
    closePrintFile(rig.t);
    EXPECT_EQ(rig.host.files["PRINT.TXT"].substr(0, 9), "\r\nto file");
}

// A byte is printed if it arrives in ground state, even when it opens a sequence: RS and 10h are
// printed, but the "A1" and 02h 03h that follow them are not.
TEST(PrintPassThrough, EveryGroundByteButNoSequenceByte) {
    DgRig rig;
    rig.t.printPassThrough = 1;
    // "A" and "1" after RS belong to the colour command.
    rig.feed("A\x05\x1E" "A1B\x10\x02\x03Z");
    EXPECT_EQ(rig.printed(), "A\x05\x1E" "B\x10Z");
    // Printing does not replace interpretation. 005 is still answered, with column 1 and row 0
    // counted from zero, since "A" has moved the cursor on by one.
    EXPECT_EQ(rig.sent(), bytes({0x1F, 1, 0}));
    EXPECT_EQ(rig.t.currentAttribute, 0x0900);
}

// A script touching every family of codes gives the same screen and the
// same replies under every DG type name.
TEST(Dispatcher, AllSevenDgTypesBehaveAlike) {
    // Three commands in the script reply: the first 005, RS C and RS F b. The second 005 is the
    // row byte of the cursor address begun by 10h, so it asks for nothing.
    const std::string script = "Hi\x14u\x15\x0E" "b\x0F\x1C" "d\x1D\x05\x1E" "D" "r\x1E" "E\x10\x20\x05\x1E" "C\x0B\x1E" "Fb";
    auto runAs = [&](uint8_t type) {
        DgRig rig;
        rig.t.terminalType = TerminalType(type);
        rig.feed(script);
        std::vector<uint16_t> cells;
        // The index runs over 25 rows, so row 25 is compared as well as the 24 rows above it.
        for (int i = 0; i < 80 * 25; ++i) cells.push_back(rig.cell(i % 80 + 1, i / 80 + 1));
        return std::make_pair(cells, rig.sent());
    };
    auto d460 = runAs(7);
    // Without this check, types that all sent nothing would still compare as equal.
    EXPECT_FALSE(d460.second.empty());
    // Type 7 is the reference and type 0 is ANSI, which leaves 1 to 6 to compare.
    for (uint8_t type = 1; type < 7; ++type)
        EXPECT_EQ(runAs(type), d460) << terminalTypeNames[type];
    EXPECT_EQ(terminalTypeNames[0], "ANSI");
    EXPECT_EQ(terminalTypeNames[7], "D460");
}

// Under a DG type these bytes would clear the screen, send the cursor address and the model ID,
// and print. Row 1 is left unchecked.
TEST(Dispatcher, AnsiTypeIgnoresDgCodes) {
    DgRig rig;
    rig.put(2, "keep");
    rig.t.terminalType = TerminalType::Ansi;
    rig.feed("\x0C\x05\x1E" "C\x01");
    EXPECT_EQ(rig.row(2), "keep");
    EXPECT_EQ(rig.sent(), "");
    EXPECT_EQ(rig.printed(), "");
}

TEST(Dispatcher, SwitchToAnsiTakesEffectWithTheNextByte) {
    DgRig rig;
    // RS F @ selects ANSI, and the bytes behind it arrive in the same feed, so the type has to be
    // looked up for each byte rather than once per call.
    rig.feed("\x1E" "F@\x05\x1B[c");
    EXPECT_EQ(rig.t.terminalType, TerminalType::Ansi);
    // 005 means nothing to ANSI; the device-attributes request does.
    EXPECT_EQ(rig.sent(), "\x1B[?1;2c");
}

// Set-up may change the type in the middle of a sequence; the other
// interpreter starts from its ground state rather than reading the value
// as one of its own states.
TEST(Dispatcher, ATypeChangeDropsAHalfReceivedSequence) {
    DgRig rig;
    rig.feed("\x1E" "F?");  // DG state 22, a digit follows
    rig.t.terminalType = TerminalType::Ansi;
    // Had the DG state survived, "3" would be taken as the digit and "A" discarded after it,
    // leaving row 1 empty.
    rig.feed("3A");
    EXPECT_EQ(rig.row(1), "3A");
    rig.feed("\x1B[");  // inside an ANSI control sequence
    rig.t.terminalType = TerminalType::D215;
    // In the abandoned control sequence "B" would be a cursor-down; here it is text in column 3.
    // The reply to 005 then gives column 3 counted from zero, which is the fourth column.
    rig.feed("B\x05");
    EXPECT_EQ(rig.row(1), "3AB");
    EXPECT_EQ(rig.sent(), bytes({0x1F, 3, 0}));
}

TEST(Dispatcher, HardwareCursorFollowsOnlyOnceTheRingIsEmpty) {
    DgRig rig;
    rig.line.hostSends("abc");
    // All three bytes must be in the ring before the first is interpreted, otherwise the ring
    // could run empty early and the cursor would be updated sooner.
    rig.settle();
    ASSERT_TRUE(receivePending(rig.t));
    std::vector<std::pair<int, int>> seen;
    while (receivePending(rig.t)) {
        // The byte is taken out before it is interpreted, so during "c" the ring is already empty
        // and the hardware cursor moves straight from column 1 to column 4.
        emulateByte(rig.t, takeReceivedByte(rig.t));
        seen.push_back(rig.hardwareCursor());
    }
    // An assertion that stops the test here keeps the indexing below within the vector.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, 1));
    EXPECT_EQ(seen[1], std::make_pair(1, 1));
    EXPECT_EQ(seen[2], std::make_pair(4, 1));
    EXPECT_EQ(rig.row(1), "abc");
}

}  // namespace
}  // namespace zemu::test
