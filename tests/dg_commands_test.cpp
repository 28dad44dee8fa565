// The RS and RS F command tables: each command's main effect, the replies,
// reverse video, the tabs, reverse line feed, previous page, whole-screen
// print, reset, and what unlisted command bytes leave behind.
#include <gtest/gtest.h>

#include "dg_rig.h"

namespace zemu::test {
namespace {

std::string rs(std::string_view command) { return "\x1E" + std::string(command); }
std::string rsF(std::string_view command) { return "\x1E" "F" + std::string(command); }

// Column 10 is a tab stop besides 80.
void stopAt10(DgRig& r) { r.t.tabRuler.at(10) = 'T'; }

const DgCase kRsCases[] = {
    {"RsAForegroundThenTheNextByteIsText", rs("A4") + "x", {2, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_EQ(r.t.currentAttribute, 0x0C00);
         EXPECT_EQ(r.cell(1, 1), 0x0C78);
     }},
    {"RsBBackground", rs("B\x03"), {1, 1}, {}, nullptr, [](DgRig& r) { EXPECT_EQ(r.t.currentAttribute, 0x3F00); }},
    {"RsCModelId", rs("C"), {1, 1}, bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79})},
    {"RsIBackToTheRulerStop", rs("I"), {10, 3}, {},
     [](DgRig& r) {
         stopAt10(r);
         r.at(40, 3);
     }},
    {"RsIWithoutStopEndsInColumn1", rs("I"), {1, 3}, {}, [](DgRig& r) { r.at(40, 3); }},
    {"RsIOnColumn1StaysInTheRow", rs("I"), {1, 3}, {}, [](DgRig& r) { r.at(1, 3); }},
    {"RsKDeletesTheCursorCharacter", rs("K"), {2, 1}, {}, [](DgRig& r) { r.put(1, "abcdef"), r.at(2, 1); },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "acdef"); }},
    {"RsWDeletesTheCursorCharacter", rs("W"), {2, 1}, {}, [](DgRig& r) { r.put(1, "abcdef"), r.at(2, 1); },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "acdef"); }},
    {"RsMAnswer", rs("M"), {1, 1}, "1.0,3\r"},
    {"RsNPageEditOn", rs("N"), {1, 1}, {}, nullptr, [](DgRig& r) { EXPECT_TRUE(r.t.pageEditMode); }},
    {"RsOPageEditOff", rs("N") + rs("O"), {1, 1}, {}, nullptr, [](DgRig& r) { EXPECT_FALSE(r.t.pageEditMode); }},
    {"RsQInsertsACell", rs("Q"), {2, 1}, {}, [](DgRig& r) { r.put(1, "abc"), r.at(2, 1); },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "a bc"); }},
    {"RsTErasesProtectedCellsToo", rs("T"), {2, 1}, {},
     [](DgRig& r) {
         r.t.protectEnabled = 1;
         r.put(1, "abcdef", 0x0700);
         r.at(2, 1);
     },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "a"); }},
    {"RsiForwardToTheRulerStop", rs("i"), {10, 3}, {},
     [](DgRig& r) {
         stopAt10(r);
         r.at(5, 3);
     }},
    {"RsiStopsOnAProtectedStop", rs("i"), {10, 3}, {},
     [](DgRig& r) {
         unprotectedScreen(r);
         r.t.protectEnabled = 1;
         writeCell(r.t, cellOffset(10, 3), 0x0720);
         stopAt10(r);
         r.at(5, 3);
     }},
    {"RsiFromColumn80ContinuesOnTheNextRow", rs("i"), {80, 4}, {}, [](DgRig& r) { r.at(80, 3); }},
    {"RsiOnTheLastCellStays", rs("i"), {80, 24}, {}, [](DgRig& r) { r.at(80, 24); }},
    {"RsjMovesUp", rs("j"), {5, 2}, {}, [](DgRig& r) { r.at(5, 3); }},
    {"RsjOnRow1ScrollsDown", rs("j"), {5, 1}, {},
     [](DgRig& r) {
         r.put(1, "top");
         r.put(24, "lost");
         r.at(5, 1);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.row(1), "");
         EXPECT_EQ(r.cell(1, 1), 0x0F20);
         EXPECT_EQ(r.row(2), "top");
         EXPECT_EQ(r.row(24), "");
     }},
    {"RsjOnRow1WithProtectionChangesNothing", rs("j"), {5, 1}, {},
     [](DgRig& r) {
         r.put(1, "top");
         r.t.protectEnabled = 1;
         r.at(5, 1);
     },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "top"); }},
    {"RsqrInsertMode", rs("q") + "a", {2, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_TRUE(r.t.insertMode);
         r.feed(rs("r"));
         EXPECT_FALSE(r.t.insertMode);
     }},
    {"RstErasesToLineEndWithNul", rs("t"), {3, 1}, {},
     [](DgRig& r) {
         r.t.protectEnabled = 1;
         r.put(1, "abcdef", 0x0700);
         r.put(2, "next");
         r.at(3, 1);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.cell(2, 1), 0x0762);
         for (int c = 3; c <= 80; ++c) ASSERT_EQ(r.cell(c, 1), 0x0F00) << c;
         EXPECT_EQ(r.row(2), "next");
     }},
    {"RsyErasesToScreenEndWithNul", rs("y"), {3, 1}, {},
     [](DgRig& r) {
         r.put(1, "abcdef");
         r.put(24, "last");
         r.at(3, 1);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.row(1), "ab");
         EXPECT_EQ(r.cell(3, 1), 0x0F00);
         EXPECT_EQ(r.cell(80, 24), 0x0F00);
     }},
    {"RsRsAIsRsThenTextA", rs("\x1E" "A"), {2, 1}, {}, nullptr, [](DgRig& r) { EXPECT_EQ(r.row(1), "A"); }},
    {"RsUnlistedLeavesNoTrace", rs("H") + rs("\x7F") + rs("\xC1") + "Z", {2, 1}, {}, nullptr,
     [](DgRig& r) { EXPECT_EQ(r.row(1), "Z"); }},
    {"RsFUnlistedLeavesNoTrace", rsF("Z") + rsF("\x1E") + rsF("\xD0") + "Q", {2, 1}, {}, nullptr,
     [](DgRig& r) { EXPECT_EQ(r.row(1), "Q"); }},
    {"RsFEEraseScreenForced", rsF("E"), {1, 1}, {},
     [](DgRig& r) {
         r.t.protectEnabled = 1;
         r.put(3, "prot", 0x0700);
         r.at(9, 9);
     },
     [](DgRig& r) { EXPECT_EQ(r.row(3), ""); }},
    {"RsFFEraseKeepsProtectedCells", rsF("F"), {1, 1}, {},
     [](DgRig& r) {
         unprotectedScreen(r);
         r.t.protectEnabled = 1;
         r.put(3, "prot", 0x0700);
         r.put(4, "open");
         r.at(9, 9);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.row(3), "prot");
         EXPECT_EQ(r.row(4), "");
     }},
    {"RsFGHome", rsF("G"), {1, 1}, {}, [](DgRig& r) { r.at(9, 9); }},
    {"RsFHInsertLine", rsF("H"), {1, 4}, {}, [](DgRig& r) { r.put(4, "four"), r.at(9, 3); },
     [](DgRig& r) {
         EXPECT_EQ(r.row(4), "");
         EXPECT_EQ(r.row(5), "four");
     }},
    {"RsFBracketInsertLine", rsF("["), {1, 4}, {}, [](DgRig& r) { r.put(4, "four"), r.at(9, 3); },
     [](DgRig& r) { EXPECT_EQ(r.row(5), "four"); }},
    {"RsFIDeleteLine", rsF("I"), {1, 4}, {}, [](DgRig& r) { r.put(4, "four"), r.put(5, "five"), r.at(9, 3); },
     [](DgRig& r) { EXPECT_EQ(r.row(4), "five"); }},
    {"RsFBackslashDeleteLine", rsF("\\"), {1, 4}, {}, [](DgRig& r) { r.put(5, "five"), r.at(9, 3); },
     [](DgRig& r) { EXPECT_EQ(r.row(4), "five"); }},
    {"RsFLMIntensity", rsF("L"), {1, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_EQ(r.t.currentAttribute, 0x0700);
         r.feed(rsF("M"));
         EXPECT_EQ(r.t.currentAttribute, 0x0F00);
     }},
    {"RsFVWProtect", rsF("V"), {1, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_TRUE(r.t.protectEnabled);
         r.feed(rsF("W"));
         EXPECT_FALSE(r.t.protectEnabled);
     }},
    {"RsFbCursorPositionAtTheLastCell", rsF("b"), {80, 24}, bytes({0x1E, 0x6F, 0x38, 0x4F, 0x17}),
     [](DgRig& r) { r.at(80, 24); }},
    {"RsFbCursorPositionAtHome", rsF("b"), {1, 1}, bytes({0x1E, 0x6F, 0x38, 0, 0})},
};

class RsCommand : public testing::TestWithParam<DgCase> {};
TEST_P(RsCommand, Acts) { runDgCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, RsCommand, testing::ValuesIn(kRsCases), dgCaseName);

TEST(RsCommand, AcceptedCommandsWithoutEffect) {
    for (std::string cmd : {rs("P"), rs("X"), rs("a"), rs("b"), rs("d"), rs("l"), rs("s"), rs("u"), rs("v"),
                            rs("w"), rsF("]"), rsF("^")}) {
        DgRig rig;
        rig.feed(cmd + "Z");
        EXPECT_EQ(rig.row(1), "Z") << cmd.substr(1);
        EXPECT_EQ(rig.t.currentAttribute, 0x0F00);
        EXPECT_EQ(rig.sent(), "");
    }
}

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
    EXPECT_EQ(rig.t.currentPage, '3');
    EXPECT_EQ(rig.cell(1, 1), 0x0000);  // never saved: black
    rig.put(1, "three");
    rig.feed(rs("J"));
    EXPECT_EQ(rig.t.currentPage, '2');
    rig.feed(rs("J") + rs("J"));
    EXPECT_EQ(rig.t.currentPage, '0');
    EXPECT_EQ(rig.row(1), "zero");
    rig.feed(rs("J"));
    EXPECT_EQ(rig.row(1), "three");
}

TEST(RsCommand, PrintWholeScreenPrints1920CharactersThenAcks) {
    DgRig rig;
    rig.put(1, "first");
    rig.put(24, std::string(79, '.') + "$");
    rig.put(25, "not printed");
    rig.feed(rs("L"));
    const std::string& p = rig.printed();
    ASSERT_EQ(p.size(), 1920u);
    EXPECT_EQ(p.substr(0, 6), "first ");
    EXPECT_EQ(p.back(), '$');
    EXPECT_EQ(p.find('\r'), std::string::npos);
    EXPECT_EQ(rig.sent(), "\x06");
}

TEST(RsCommand, ResetTouchesOnlyAttributeCursorScreenAndProtection) {
    DgRig rig;
    rig.t.currentAttribute = 0x3900;
    rig.t.protectEnabled = 1;
    rig.t.insertMode = 1;
    rig.t.autoWrap = 1;
    rig.t.pageEditMode = 1;
    rig.t.line25Shown = 1;
    rig.put(5, "protected", 0x0700);
    rig.put(25, "row 25");
    rig.at(40, 10);
    rig.feed(rsF("A"));
    EXPECT_EQ(rig.t.currentAttribute, 0x0F00);
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 1));
    EXPECT_FALSE(rig.t.protectEnabled);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(rig.row(r), "") << r;
    EXPECT_EQ(rig.cell(1, 5), 0x0F20);
    EXPECT_EQ(rig.row(25), "row 25");
    EXPECT_TRUE(rig.t.insertMode);
    EXPECT_TRUE(rig.t.autoWrap);
    EXPECT_TRUE(rig.t.pageEditMode);
    EXPECT_TRUE(rig.t.line25Shown);
    EXPECT_EQ(rig.t.terminalType, TerminalType::D460);
}

TEST(RsCommand, ModelIdIsTheSameForEveryDgType) {
    for (uint8_t type = 1; type <= 7; ++type) {
        DgRig rig;
        rig.t.terminalType = TerminalType(type);
        rig.feed(rs("C"));
        EXPECT_EQ(rig.sent(), bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79})) << int(type);
    }
}

}  // namespace
}  // namespace zemu::test
