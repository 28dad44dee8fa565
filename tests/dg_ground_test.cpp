// The dispatcher and the DG ground state: every control character, the
// displayable bytes, the attribute rules, cursor motions over protected
// cells, the prints with their ACK, print pass-through and the end-of-byte
// cursor update.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dg_rig.h"
#include "terminal/print/print_output.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

void protectRow5Columns1To10(DgRig& rig) {
    unprotectedScreen(rig);
    rig.t.protectEnabled = 1;
    rig.put(5, "0123456789", 0x0700);  // intensity clear: protected
}

const DgCase kGroundCases[] = {
    {"DisplayedControls006026037", "\x06\x16\x1F", {4, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_EQ(r.cell(1, 1), 0x0F06);
         EXPECT_EQ(r.cell(2, 1), 0x0F16);
         EXPECT_EQ(r.cell(3, 1), 0x0F1F);
     }},
    {"IgnoredCodesLeaveNoTrace", bytes({0x00, 0x02, 0x03, 0x04, 0x1B, 0x7F}), {1, 1}, {}, nullptr,
     [](DgRig& r) { EXPECT_EQ(r.cell(1, 1), 0x0720); }},
    {"HighBytesDisplayedBut231MovesLeft", "a\x80\xFF\x99", {3, 1}, {}, nullptr,
     [](DgRig& r) {
         EXPECT_EQ(r.cell(2, 1), 0x0F80);
         EXPECT_EQ(r.cell(3, 1), 0x0FFF);
     }},
    {"ReadCursorAddressAtHome", "\x05", {1, 1}, bytes({0x1F, 0, 0})},
    {"ReadCursorAddressAtLastCell", "\x05", {80, 24}, bytes({0x1F, 0x4F, 0x17}), [](DgRig& r) { r.at(80, 24); }},
    {"Home", "\x08", {1, 1}, {}, [](DgRig& r) { r.at(30, 9); }},
    {"TabToTheOnlyStopInTheRow", "\x09", {80, 3}, {}, [](DgRig& r) { r.at(5, 3); }},
    {"NewLine", "\x0A", {1, 4}, {}, [](DgRig& r) { r.at(5, 3); }},
    {"NewLineOnTheLastRowScrolls", "\x0A", {1, 24}, {},
     [](DgRig& r) {
         r.put(1, "top");
         r.put(2, "second");
         r.at(7, 24);
     },
     [](DgRig& r) { EXPECT_EQ(r.row(1), "second"); }},
    {"RollDisableThenNewLineOnTheLastRowGoesToRow1", "\x13\x0A", {1, 1}, {},
     [](DgRig& r) {
         r.put(1, "top");
         r.at(7, 24);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.row(1), "top");
         EXPECT_FALSE(r.t.autoWrap);
         EXPECT_FALSE(r.t.rollEnabled);
     }},
    {"RollEnableAlsoWraps", "\x12" "AB", {2, 6}, {}, [](DgRig& r) { r.at(80, 5); },
     [](DgRig& r) {
         EXPECT_EQ(r.cell(80, 5), 0x0F41);
         EXPECT_EQ(r.cell(1, 6), 0x0F42);
         EXPECT_TRUE(r.t.rollEnabled);
     }},
    {"EraseToLineEndKeepsProtectedCells", "\x0B", {2, 1}, {},
     [](DgRig& r) {
         unprotectedScreen(r);
         r.t.protectEnabled = 1;
         r.put(1, "abcdef");
         writeCell(r.t, cellOffset(4, 1), 0x0764);  // "d", protected
         r.at(2, 1);
     },
     [](DgRig& r) {
         EXPECT_EQ(r.row(1), "a  d");
         EXPECT_EQ(r.cell(2, 1), 0x0F20);  // eraseCell merged with currentAttribute
     }},
    {"EraseScreenHomesAndErasesProtectedCellsToo", "\x0C", {1, 1}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.put(24, "bottom");
         r.put(25, "row 25");
         r.at(40, 10);
     },
     [](DgRig& r) {
         for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.row(row), "") << row;
         EXPECT_EQ(r.row(25), "row 25");
     }},
    {"CarriageReturn", "\x0D", {1, 3}, {}, [](DgRig& r) { r.at(40, 3); }},
    {"WriteCursorAddress", "\x10\x05\x03", {6, 4}},
    {"CursorUpOnRow1GoesToRow24", "\x17", {5, 24}, {}, [](DgRig& r) { r.at(5, 1); }},
    {"CursorDownOnRow24GoesToRow1", "\x1A", {5, 1}, {}, [](DgRig& r) { r.at(5, 24); }},
    {"CursorRightWrapsToTheNextRow", "\x18", {1, 6}, {}, [](DgRig& r) { r.at(80, 5); }},
    {"CursorRightStopsAtTheLastCell", "\x18", {80, 24}, {}, [](DgRig& r) { r.at(80, 24); }},
    {"CursorLeftWrapsToTheRowAbove", "\x19", {80, 5}, {}, [](DgRig& r) { r.at(1, 6); }},
    {"CursorLeftStopsAtTheFirstCell", "\x19", {1, 1}},
    {"Code231IsCursorLeft", "\x99", {80, 5}, {}, [](DgRig& r) { r.at(1, 6); }},
    {"CursorRightSkipsAProtectedRun", "\x18", {11, 5}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.at(80, 4);
     }},
    {"CursorLeftSkipsAProtectedRun", "\x19", {80, 4}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.at(11, 5);
     }},
    {"CursorUpOntoAProtectedCellBacksOff", "\x17", {80, 4}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.at(5, 6);
     }},
    {"CursorDownOntoAProtectedCellBacksOff", "\x1A", {80, 4}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.at(5, 4);
     }},
    {"ProtectionOffMeansNoSkipping", "\x18\x1A", {1, 6}, {},
     [](DgRig& r) {
         protectRow5Columns1To10(r);
         r.t.protectEnabled = 0;
         r.at(80, 4);
     }},
};

class GroundState : public testing::TestWithParam<DgCase> {};

TEST_P(GroundState, Acts) { runDgCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Codes, GroundState, testing::ValuesIn(kGroundCases),
                         dgCaseName);

TEST(GroundAttributes, BlinkUnderscoreDimAndTheirReverseVideoForms) {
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
        EXPECT_EQ(rig.t.currentAttribute, c.to) << std::hex << c.from << " then " << int(uint8_t(c.input[0]));
    }
    DgRig rig;
    rig.feed("\x14" "A");
    EXPECT_EQ(rig.cell(1, 1), 0x0941);
}

TEST(GroundBell, GoesThroughTheConsole) {
    DgRig rig;
    rig.feed("\x07");
    EXPECT_EQ(rig.display.bells, 1);
    EXPECT_EQ(rig.cursor(), std::make_pair(1, 1));
}

TEST(PrintFromCursor, FromColumn1OfRow24PrintsALineEndAndTheRowThenAcks) {
    for (uint8_t code : {uint8_t(0x01), uint8_t(0x11)}) {
        DgRig rig;
        rig.put(24, "last row");
        rig.at(1, 24);
        rig.feed(std::string(1, char(code)));
        EXPECT_EQ(rig.printed(), "\r\nlast row" + std::string(72, ' '));
        EXPECT_EQ(rig.sent(), "\x06");
    }
}

TEST(PrintFromCursor, LineEndsOnlyBeforeRowStartsAndNulPrintedAsStored) {
    DgRig rig;
    rig.put(23, std::string(78, ' ') + "xy");
    writeCell(rig.t, cellOffset(1, 24), 0x0F00);  // NUL
    rig.at(79, 23);
    rig.feed("\x01");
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
    closePrintFile(rig.t);
    EXPECT_EQ(rig.host.files["PRINT.TXT"].substr(0, 9), "\r\nto file");
}

TEST(PrintPassThrough, EveryGroundByteButNoSequenceByte) {
    DgRig rig;
    rig.t.printPassThrough = 1;
    // "A" and "1" after RS belong to the colour command.
    rig.feed("A\x05\x1E" "A1B\x10\x02\x03Z");
    EXPECT_EQ(rig.printed(), "A\x05\x1E" "B\x10Z");
    EXPECT_EQ(rig.sent(), bytes({0x1F, 1, 0}));
    EXPECT_EQ(rig.t.currentAttribute, 0x0900);
}

// A script touching every family of codes gives the same screen and the
// same replies under every DG type name.
TEST(Dispatcher, AllSevenDgTypesBehaveAlike) {
    const std::string script = "Hi\x14u\x15\x0E" "b\x0F\x1C" "d\x1D\x05\x1E" "D" "r\x1E" "E\x10\x20\x05\x1E" "C\x0B\x1E" "Fb";
    auto runAs = [&](uint8_t type) {
        DgRig rig;
        rig.t.terminalType = TerminalType(type);
        rig.feed(script);
        std::vector<uint16_t> cells;
        for (int i = 0; i < 80 * 25; ++i) cells.push_back(rig.cell(i % 80 + 1, i / 80 + 1));
        return std::make_pair(cells, rig.sent());
    };
    auto d460 = runAs(7);
    EXPECT_FALSE(d460.second.empty());
    for (uint8_t type = 1; type < 7; ++type)
        EXPECT_EQ(runAs(type), d460) << terminalTypeNames[type];
    EXPECT_EQ(terminalTypeNames[0], "ANSI");
    EXPECT_EQ(terminalTypeNames[7], "D460");
}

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
    rig.feed("3A");
    EXPECT_EQ(rig.row(1), "3A");
    rig.feed("\x1B[");  // inside an ANSI control sequence
    rig.t.terminalType = TerminalType::D215;
    rig.feed("B\x05");
    EXPECT_EQ(rig.row(1), "3AB");
    EXPECT_EQ(rig.sent(), bytes({0x1F, 3, 0}));
}

TEST(Dispatcher, HardwareCursorFollowsOnlyOnceTheRingIsEmpty) {
    DgRig rig;
    rig.line.hostSends("abc");
    rig.settle();
    ASSERT_TRUE(receivePending(rig.t));
    std::vector<std::pair<int, int>> seen;
    while (receivePending(rig.t)) {
        emulateByte(rig.t, takeReceivedByte(rig.t));
        seen.push_back(rig.hardwareCursor());
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, 1));
    EXPECT_EQ(seen[1], std::make_pair(1, 1));
    EXPECT_EQ(seen[2], std::make_pair(4, 1));
    EXPECT_EQ(rig.row(1), "abc");
}

}  // namespace
}  // namespace zemu::test
