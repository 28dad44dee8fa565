// The RS and RS F command tables: each command's main effect, the replies,
// reverse video, the tabs, reverse line feed, previous page, whole-screen
// print, reset, and what unlisted command bytes leave behind.
#include <gtest/gtest.h>

#include "dg_rig.h"

namespace zemu::test {
namespace {

std::string rs(std::string_view command) { return "\x1E" + std::string(command); }
// The literal is split because F is a hexadecimal digit and would otherwise be read as part of the
// \x1E escape.
std::string rsF(std::string_view command) { return "\x1E" "F" + std::string(command); }

// Attributes sit in the high byte and the character in the low byte: 0x0C78 is an x (0x78) with
// attribute 0x0C. A fourth number in cells is a run length, so {3, 1, 0x0F00, 78} covers columns 3
// to 80. Where protection is on, text put with 0x0700 is protected. Columns and rows count from 1,
// but the RS F b reply counts from 0: column 80, row 24 is sent as 0x4F, 0x17 (79, 23).
const DgCase kRsCases[] = {
    {.name = "RsAForegroundThenTheNextByteIsText", .input = rs("A4") + "x", .cursor = {2, 1},
     .endAttribute = 0x0C00, .cells = {{1, 1, 0x0C78}}},
    {.name = "RsBBackground", .input = rs("B\x03"), .cursor = {1, 1}, .endAttribute = 0x3F00},
    {.name = "RsCModelId", .input = rs("C"), .cursor = {1, 1}, .sent = bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79})},
    {.name = "RsIBackToTheRulerStop", .input = rs("I"), .col = 40, .row = 3, .tabStop = 10, .cursor = {10, 3}},
    {.name = "RsIWithoutStopEndsInColumn1", .input = rs("I"), .col = 40, .row = 3, .cursor = {1, 3}},
    {.name = "RsIOnColumn1StaysInTheRow", .input = rs("I"), .col = 1, .row = 3, .cursor = {1, 3}},
    {.name = "RsKDeletesTheCursorCharacter", .input = rs("K"), .col = 2, .row = 1, .puts = {{1, "abcdef"}},
     .cursor = {2, 1}, .rows = {{1, "acdef"}}},
    {.name = "RsWDeletesTheCursorCharacter", .input = rs("W"), .col = 2, .row = 1, .puts = {{1, "abcdef"}},
     .cursor = {2, 1}, .rows = {{1, "acdef"}}},
    {.name = "RsMAnswer", .input = rs("M"), .cursor = {1, 1}, .sent = "1.0,3\r"},
    {.name = "RsNPageEditOn", .input = rs("N"), .cursor = {1, 1}, .endPageEditMode = 1},
    {.name = "RsOPageEditOff", .input = rs("N") + rs("O"), .cursor = {1, 1}, .endPageEditMode = 0},
    {.name = "RsQInsertsACell", .input = rs("Q"), .col = 2, .row = 1, .puts = {{1, "abc"}}, .cursor = {2, 1},
     .rows = {{1, "a bc"}}},
    {.name = "RsTErasesProtectedCellsToo", .input = rs("T"), .col = 2, .row = 1, .protect = true,
     .puts = {{1, "abcdef", 0x0700}}, .cursor = {2, 1}, .rows = {{1, "a"}}},
    {.name = "RsiForwardToTheRulerStop", .input = rs("i"), .col = 5, .row = 3, .tabStop = 10, .cursor = {10, 3}},
    {.name = "RsiStopsOnAProtectedStop", .input = rs("i"), .col = 5, .row = 3, .unprotected = true, .protect = true,
     .writes = {{10, 3, 0x0720}}, .tabStop = 10, .cursor = {10, 3}},
    {.name = "RsiFromColumn80ContinuesOnTheNextRow", .input = rs("i"), .col = 80, .row = 3, .cursor = {80, 4}},
    {.name = "RsiOnTheLastCellStays", .input = rs("i"), .col = 80, .row = 24, .cursor = {80, 24}},
    {.name = "RsjMovesUp", .input = rs("j"), .col = 5, .row = 3, .cursor = {5, 2}},
    {.name = "RsjOnRow1ScrollsDown", .input = rs("j"), .col = 5, .row = 1, .puts = {{1, "top"}, {24, "lost"}},
     .cursor = {5, 1}, .cells = {{1, 1, 0x0F20}}, .rows = {{1, ""}, {2, "top"}, {24, ""}}},
    {.name = "RsjOnRow1WithProtectionChangesNothing", .input = rs("j"), .col = 5, .row = 1, .protect = true,
     .puts = {{1, "top"}}, .cursor = {5, 1}, .rows = {{1, "top"}}},
    {.name = "RsqInsertModeOn", .input = rs("q") + "a", .cursor = {2, 1}, .endInsertMode = 1},
    {.name = "RsrInsertModeOff", .input = rs("q") + "a" + rs("r"), .cursor = {2, 1}, .endInsertMode = 0},
    {.name = "RstErasesToLineEndWithNul", .input = rs("t"), .col = 3, .row = 1, .protect = true,
     .puts = {{1, "abcdef", 0x0700}, {2, "next"}}, .cursor = {3, 1},
     .cells = {{2, 1, 0x0762}, {3, 1, 0x0F00, 78}}, .rows = {{2, "next"}}},
    {.name = "RsyErasesToScreenEndWithNul", .input = rs("y"), .col = 3, .row = 1,
     .puts = {{1, "abcdef"}, {24, "last"}}, .cursor = {3, 1}, .cells = {{3, 1, 0x0F00}, {80, 24, 0x0F00}},
     .rows = {{1, "ab"}}},
    {.name = "RsRsAIsRsThenTextA", .input = rs("\x1E" "A"), .cursor = {2, 1}, .rows = {{1, "A"}}},
    {.name = "RsUnlistedLeavesNoTrace", .input = rs("H") + rs("\x7F") + rs("\xC1") + "Z", .cursor = {2, 1},
     .rows = {{1, "Z"}}},
    {.name = "RsFUnlistedLeavesNoTrace", .input = rsF("Z") + rsF("\x1E") + rsF("\xD0") + "Q", .cursor = {2, 1},
     .rows = {{1, "Q"}}},
    {.name = "RsFEEraseScreenForced", .input = rsF("E"), .col = 9, .row = 9, .protect = true,
     .puts = {{3, "prot", 0x0700}}, .cursor = {1, 1}, .rows = {{3, ""}}},
    {.name = "RsFFEraseKeepsProtectedCells", .input = rsF("F"), .col = 9, .row = 9, .unprotected = true,
     .protect = true, .puts = {{3, "prot", 0x0700}, {4, "open"}}, .cursor = {1, 1},
     .rows = {{3, "prot"}, {4, ""}}},
    {.name = "RsFGHome", .input = rsF("G"), .col = 9, .row = 9, .cursor = {1, 1}},
    {.name = "RsFHInsertLine", .input = rsF("H"), .col = 9, .row = 3, .puts = {{4, "four"}}, .cursor = {1, 4},
     .rows = {{4, ""}, {5, "four"}}},
    {.name = "RsFBracketInsertLine", .input = rsF("["), .col = 9, .row = 3, .puts = {{4, "four"}}, .cursor = {1, 4},
     .rows = {{5, "four"}}},
    {.name = "RsFIDeleteLine", .input = rsF("I"), .col = 9, .row = 3, .puts = {{4, "four"}, {5, "five"}},
     .cursor = {1, 4}, .rows = {{4, "five"}}},
    {.name = "RsFBackslashDeleteLine", .input = rsF("\\"), .col = 9, .row = 3, .puts = {{5, "five"}},
     .cursor = {1, 4}, .rows = {{4, "five"}}},
    {.name = "RsFLIntensityOff", .input = rsF("L"), .cursor = {1, 1}, .endAttribute = 0x0700},
    {.name = "RsFMIntensityOn", .input = rsF("L") + rsF("M"), .cursor = {1, 1}, .endAttribute = 0x0F00},
    {.name = "RsFVProtectOn", .input = rsF("V"), .cursor = {1, 1}, .endProtect = 1},
    {.name = "RsFWProtectOff", .input = rsF("V") + rsF("W"), .cursor = {1, 1}, .endProtect = 0},
    {.name = "RsFbCursorPositionAtTheLastCell", .input = rsF("b"), .col = 80, .row = 24, .cursor = {80, 24},
     .sent = bytes({0x1E, 0x6F, 0x38, 0x4F, 0x17})},
    {.name = "RsFbCursorPositionAtHome", .input = rsF("b"), .cursor = {1, 1}, .sent = bytes({0x1E, 0x6F, 0x38, 0, 0})},
};

class RsCommand : public DgScript {};
TEST_P(RsCommand, Acts) { runDgCase(std::get<0>(GetParam()), std::get<1>(GetParam())); }
// Combine pairs every case with both false and true, so each row of the table runs twice and must
// give the same result both times.
INSTANTIATE_TEST_SUITE_P(Table, RsCommand, testing::Combine(testing::ValuesIn(kRsCases), testing::Bool()),
                         dgCaseName);

TEST(RsCommand, AcceptedCommandsWithoutEffect) {
    // These commands must be consumed whole. A byte left over would appear as text in front of the
    // Z.
    for (std::string cmd : {rs("P"), rs("X"), rs("a"), rs("b"), rs("d"), rs("l"), rs("s"), rs("u"), rs("v"),
                            rs("w"), rsF("]"), rsF("^")}) {
        DgRig rig;
        rig.feed(cmd + "Z");
        // The message drops the leading RS so that it stays readable.
        EXPECT_EQ(rig.row(1), "Z") << cmd.substr(1);
        // Together with the empty reply this shows that the command changed no attribute and
        // answered nothing.
        EXPECT_EQ(rig.t.currentAttribute, 0x0F00);
        EXPECT_EQ(rig.sent(), "");
    }
}

// In the attribute byte the low three bits are the foreground, 0x08 is intensity, 0x70 the
// background and 0x80 blink. Reverse moves the foreground to the background and keeps the other
// two: 0x0F becomes 0x78. Foreground 1 means underscore and moves as 1, giving 0x18 from 0x09.
// Other foregrounds become background 7, so 0x8C gives 0xF8 and its colour 4 is not restored by RS
// E.
TEST(RsCommand, ReverseVideoRules) {
    struct Case {
        uint16_t from;
        const char* command;
        uint16_t to;
    } cases[] = {
        {0x0F00, "D", 0x7800},  // normal to reverse, intensity kept
        {0x0900, "D", 0x1800},  // underscored to underscored reverse
        {0x1800, "E", 0x0900},  // and back
        {0x7800, "E", 0x0F00},
        {0x8C00, "D", 0xF800},  // blink kept, colour foreground is not underscore
        {0xF000, "E", 0x8700},  // blink kept, intensity stays off
    };
    for (const auto& c : cases) {
        DgRig rig;
        rig.t.currentAttribute = c.from;
        rig.feed(rs(c.command));
        EXPECT_EQ(rig.t.currentAttribute, c.to) << std::hex << c.from << " RS " << c.command;
    }
    // The four display forms through underscore and reverse in any order.
    DgRig rig;
    // Starts with intensity off: 0x14 turns underscore on (0x0100) and RS D moves it to the
    // background (0x1000). RS E brings back 0x0100 and 0x15 ends the underscore, giving 0x0700
    // again.
    rig.t.currentAttribute = 0x0700;
    rig.feed("\x14" + rs("D"));
    EXPECT_EQ(rig.t.currentAttribute, 0x1000);
    rig.feed(rs("E") + "\x15");
    EXPECT_EQ(rig.t.currentAttribute, 0x0700);
}

TEST(RsCommand, PreviousPageCyclesBackwardsSavingThePageLeft) {
    DgRig rig;
    rig.put(1, "zero");
    rig.feed(rs("J"));
    // Pages are kept as the characters '0' to '3', and going back from '0' wraps to '3'.
    EXPECT_EQ(rig.t.currentPage, '3');
    EXPECT_EQ(rig.cell(1, 1), 0x0000);  // never saved: black
    // Written to page 3 now so that the last step can show it was saved on leaving.
    rig.put(1, "three");
    rig.feed(rs("J"));
    EXPECT_EQ(rig.t.currentPage, '2');
    // Two steps, from '2' through '1' to '0', complete the circle. Page 0 must then come back from
    // its saved copy.
    rig.feed(rs("J") + rs("J"));
    EXPECT_EQ(rig.t.currentPage, '0');
    EXPECT_EQ(rig.row(1), "zero");
    rig.feed(rs("J"));
    EXPECT_EQ(rig.row(1), "three");
}

TEST(RsCommand, PrintWholeScreenPrints1920CharactersThenAcks) {
    DgRig rig;
    rig.put(1, "first");
    // Fills row 24 up to column 80, so the $ is the very last character that should be printed.
    rig.put(24, std::string(79, '.') + "$");
    // Row 25 is outside the print; if it were included, the size check would fail.
    rig.put(25, "not printed");
    rig.feed(rs("L"));
    const std::string& p = rig.printed();
    // 24 rows of 80 columns with no line ends between them. The size is asserted because back()
    // needs a string that is not empty.
    ASSERT_EQ(p.size(), 1920u);
    EXPECT_EQ(p.substr(0, 6), "first ");
    EXPECT_EQ(p.back(), '$');
    EXPECT_EQ(p.find('\r'), std::string::npos);
    // The acknowledgement is one 0x06 for the whole screen, not one per row.
    EXPECT_EQ(rig.sent(), "\x06");
}

TEST(RsCommand, ResetTouchesOnlyAttributeCursorScreenAndProtection) {
    DgRig rig;
    // Each setting is moved away from the value a reset might give it, so the checks below can
    // tell a setting that was kept from one that was reset.
    rig.t.currentAttribute = 0x3900;
    rig.t.protectEnabled = 1;
    rig.t.insertMode = 1;
    rig.t.autoWrap = 1;
    rig.t.pageEditMode = 1;
    rig.t.line25Shown = 1;
    // Protected text with protection on: the reset has to erase it all the same.
    rig.put(5, "protected", 0x0700);
    rig.put(25, "row 25");
    rig.at(40, 10);
    rig.feed(rsF("A"));
    EXPECT_EQ(rig.t.currentAttribute, 0x0F00);
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 1));
    EXPECT_FALSE(rig.t.protectEnabled);
    // Stops at 24 because row 25 is not part of the erased screen and is checked separately.
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.row(r), "") << r;
    // The erased cell carries a blank in the default attribute and not in the 0x3900 that was
    // current when the command arrived.
    EXPECT_EQ(rig.cell(1, 5), 0x0F20);
    EXPECT_EQ(rig.row(25), "row 25");
    EXPECT_TRUE(rig.t.insertMode);
    EXPECT_TRUE(rig.t.autoWrap);
    EXPECT_TRUE(rig.t.pageEditMode);
    EXPECT_TRUE(rig.t.line25Shown);
    // The rig's own terminal type, which the reset must not change.
    EXPECT_EQ(rig.t.terminalType, TerminalType::D460);
}

TEST(RsCommand, ModelIdIsTheSameForEveryDgType) {
    for (uint8_t type = 1; type <= 7; ++type) {
        DgRig rig;
        // The cast relies on the DG types having the values 1 to 7; a type added outside that
        // range would not be tested.
        rig.t.terminalType = TerminalType(type);
        rig.feed(rs("C"));
        // The rig is new for each type, so sent() holds just this one reply.
        EXPECT_EQ(rig.sent(), bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79})) << int(type);
    }
}

}  // namespace
}  // namespace zemu::test
