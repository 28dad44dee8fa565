// The DG parameter states: cursor addressing, cursor type, colours, the
// erase character, row 25 and its read-back, the status read-back, key
// programming, line settings, the digit sequence and every discard; then
// replies sent while the transmitter is busy.
#include <gtest/gtest.h>

#include "dg_rig.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

std::string rs(std::string_view command) { return "\x1E" + std::string(command); }
std::string rsF(std::string_view command) { return "\x1E" "F" + std::string(command); }

const std::string kStatus = [] {
    std::string s = "\xFF" "PRC=0" "0101";
    for (int i = 0; i < 6; ++i) s += "\xB3    ";
    s += "\xB3" "EDTL";
    for (int i = 0; i < 3; ++i) s += "\xB3    ";
    s += "\xB3 FDX\xB3" "9600\xB3 ALT-0 ";
    return s;
}();

const DgCase kParameterCases[] = {
    {.name = "CursorAddressLastCell", .input = "\x10\x4F\x17", .cursor = {80, 24}},
    {.name = "CursorAddressClamped", .input = "\x10\x7F\x1F", .cursor = {80, 24}},
    {.name = "CursorAddressReduced", .input = "\x10\x81\x28", .cursor = {2, 9}},
    {.name = "RsFPLastCell", .input = rsF("P\x4F\x17"), .cursor = {80, 24}},
    {.name = "RsFPClamped", .input = rsF("P\x7F\x1F"), .cursor = {80, 24}},
    {.name = "RsFPReduced", .input = rsF("P\x81\x28"), .cursor = {2, 9}},
    {.name = "ForegroundThenText", .input = rs("A4") + "x", .cursor = {2, 1}, .cells = {{1, 1, 0x0C78}}},
    {.name = "ForegroundLowThreeBits", .input = rs("A\xFF"), .attribute = 0xF000, .cursor = {1, 1},
     .endAttribute = 0xF700},
    {.name = "BackgroundKeepsBlinkIntensityForeground", .input = rs("B2"), .attribute = 0x8F00, .cursor = {1, 1},
     .endAttribute = 0xAF00},
    {.name = "EraseCharacterFillsLaterErasures", .input = rs("e.") + "\x0C", .cursor = {1, 1},
     .endEraseCell = 0x082E, .cells = {{1, 1, 0x0F2E}, {80, 24, 0x0F2E}}},
    // The attribute of row 25 stays.
    {.name = "Row25TextShownAsItArrives", .input = rs("fABCDE\r"), .puts = {{25, std::string(80, '-'), 0x7000}},
     .row25Shown = true, .cursor = {1, 1}, .cells = {{1, 25, 0x7041}},
     .rows = {{25, "ABCDE" + std::string(75, '-')}}, .line25Text = "ABCDE"},
    {.name = "Row25TextNotShownWhileHidden", .input = rs("fABC\r"), .puts = {{25, "hint"}}, .cursor = {1, 1},
     .rows = {{25, "hint"}}},
    {.name = "Row25TextEndsAtLineFeedAnd8Dh", .input = rs("fAB\n") + "x" + rs("fCD\x8D") + "y", .cursor = {3, 1},
     .rows = {{1, "xy"}}, .line25Text = "CD"},
    {.name = "Row25TextPast80Dropped", .input = rs("f") + std::string(80, 'a') + "bcd\r", .row25Shown = true,
     .cursor = {1, 1}, .rows = {{1, ""}}, .line25Text = std::string(80, 'a')},
    {.name = "EmptyRow25ThenShownIs80Nuls", .input = rs("f\r") + rs("g") + rs("h"), .puts = {{25, "hint"}},
     .cursor = {1, 1}, .cells = {{1, 25, 0x0F00, 80}}, .endRow25Shown = 0},
    {.name = "ShowRow25PastTheTextShowsTheStorage", .input = rs("fHi\r") + rs("g"), .cursor = {1, 1},
     .cells = {{1, 25, 0x0F48}, {2, 25, 0x0F69}, {3, 25, 0x0F00}}, .endRow25Shown = 1},
    {.name = "ReadBackRow25", .input = rs("fABCDE\r") + rs("Z0"), .cursor = {1, 1}, .sent = "ABCDE\r"},
    {.name = "ReadBackEmptyRow25", .input = rs("f\r") + rs("Z0"), .cursor = {1, 1}, .sent = "\r"},
    {.name = "ReadBackInitialRow25Is80Spaces", .input = rs("Z0"), .cursor = {1, 1},
     .sent = std::string(80, ' ') + "\r"},
    {.name = "ReadBackStatus", .input = rs("Z1"), .cursor = {1, 1}, .sent = kStatus + "\r"},
    {.name = "ReadBackStatusShowsThePage", .input = rs("J") + rs("Z1"), .cursor = {1, 1},
     .sent = kStatus.substr(0, 5) + "3" + kStatus.substr(6) + "\r"},
    {.name = "ReadBackOtherSelector", .input = rs("Z2") + rs("ZA"), .cursor = {1, 1}, .sent = "\r\r"},
    {.name = "DigitThreeDiscardsOneMore", .input = rsF("?3x") + rs("}3x") + "Z", .cursor = {2, 1},
     .rows = {{1, "Z"}}},
    {.name = "OtherDigitsEndTheSequence", .input = rsF("?2") + rs("}6") + rsF("?x") + "Z", .cursor = {2, 1},
     .rows = {{1, "Z"}}},
    {.name = "DiscardUntilRsP", .input = rs("Gabc") + rs("A4") + "\x0C" + rs("P") + "Z", .puts = {{3, "kept"}},
     .cursor = {2, 1}, .endAttribute = 0x0F00, .rows = {{1, "Z"}, {3, "kept"}}},
    // RS after RS only goes back to waiting for RS: "RS RS P" is no end.
    {.name = "DiscardUntilRsPNeedsThePair", .input = rs("G") + "\x1E\x1EP" + "Z" + rs("P") + "Y", .cursor = {2, 1},
     .rows = {{1, "Y"}}},
};

class ParameterState : public DgScript {};
TEST_P(ParameterState, Acts) { runDgCase(std::get<0>(GetParam()), std::get<1>(GetParam())); }
INSTANTIATE_TEST_SUITE_P(Table, ParameterState, testing::Combine(testing::ValuesIn(kParameterCases), testing::Bool()),
                         dgCaseName);

TEST(CursorAddress, ColumnTakesEffectBeforeTheRowArrives) {
    DgRig rig;
    rig.at(1, 7);
    rig.feed("\x10\x09");
    EXPECT_EQ(rig.cursor(), std::make_pair(10, 7));
    EXPECT_EQ(dgState(rig.t), DgState::CursorRow);
    rig.feed("\x02");
    EXPECT_EQ(rig.cursor(), std::make_pair(10, 3));
}

// Each discarding command is followed by visible letters: exactly its
// count of them must vanish, and "Z" after them must show.
TEST(DiscardedParameters, EachConsumesExactlyItsBytes) {
    struct Case {
        std::string command;
        size_t count;
    } cases[] = {
        {rs("\\"), 1}, {rs("`"), 1},   {rs("x"), 1},   {rsF("'"), 1},  {rsF("T"), 1},
        {rsF("U"), 1}, {rsF("_"), 1},  {rsF("f"), 1},  {rsF("B"), 3},  {rsF("X"), 4},
        {rsF("R"), 11}, {rsF("?3"), 1}, {rs("}3"), 1},
    };
    const std::string letters = "abcdefghijklmno";
    for (const auto& c : cases) {
        DgRig rig;
        // Control bytes among them too: a discard does not interpret them.
        std::string skipped = letters.substr(0, c.count);
        skipped[0] = '\x0C';
        rig.put(3, "kept");
        rig.feed(c.command + skipped + letters.substr(c.count, 3) + "Z");
        EXPECT_EQ(rig.row(1), letters.substr(c.count, 3) + "Z") << c.command.substr(1);
        EXPECT_EQ(rig.row(3), "kept") << c.command.substr(1);
        EXPECT_EQ(rig.t.parserState, 0);
    }
}

TEST(CursorType, SelectorsZeroToFiveSetTheShapeOthersNothing) {
    const uint16_t shapes[] = {0x0F0F, 0x000F, 0x600F, 0x0B0D, 0x6B0D, 0x0C01};
    DgRig rig;
    auto shape = [&] { return rig.pc.peekWord(0x40, 0x60); };
    for (int i = 0; i < 6; ++i) {
        rig.feed(rsF("Q") + char('0' + i));
        EXPECT_EQ(shape(), shapes[i]) << i;
    }
    for (char other : {'6', 'Q', '\x05'}) {
        rig.feed(rsF("Q") + other + "Z");
        EXPECT_EQ(shape(), shapes[5]) << other;
    }
    EXPECT_EQ(rig.row(1), "ZZZ");  // the selector is consumed, 005 included
    EXPECT_EQ(rig.sent(), "");
}

TEST(EscKeys, SelectorChoosesTheEntryAndOtherBytesWait) {
    struct Case {
        std::string input;
        int entry;
        char key;
    } cases[] = {
        {"53X", 73, 'X'},  // "5" is dropped while waiting for a selector
        {"0a", 79, 'a'},
        {"1b", 117, 'b'},
        {"2c", 182, 'c'},
        {"\x1E" "3\x1E", 73, '\x1E'},
    };
    for (const auto& c : cases) {
        DgRig rig;
        rig.feed(rs("U") + c.input + "Z");
        EXPECT_EQ(rig.t.KeyTableDg[size_t(c.entry)].str(), std::string("\x1B") + c.key) << c.input;
        EXPECT_EQ(rig.row(1), "Z") << c.input;
    }
}

TEST(FunctionKeys, NumberMappingAndThreeByteDefinitions) {
    struct Case {
        std::string input;  // after RS 7Ch
        int entry;
        std::string definition;
    } cases[] = {
        {"1?ABCD\x19", 59, "ABC"},  // the fourth byte is dropped
        {"1?\x19", 59, ""},
        {";?x\x19", 69, "x"},
        {"<?y\x19", 84, "y"},
        {"F?z\x19", 94, "z"},
        {" ?w\x19", 94, "w"},  // the same entry as "F"
        {"a?v\x19", 95, "v"},
        {"\x7F?\x1E\x19", 125, "\x1E"},
    };
    for (const auto& c : cases) {
        DgRig rig;
        rig.feed(rs("|") + c.input + "Z");
        EXPECT_EQ(rig.t.KeyTableDg[size_t(c.entry)].str(), c.definition) << c.input;
        EXPECT_EQ(rig.row(1), "Z") << c.input;
        EXPECT_EQ(rig.t.parserState, 0);
    }
}

TEST(LineSettings, ProgramTheCurrentPortAndReprogramTheLine) {
    struct Case {
        std::string input;  // after RS {
        double baud;
        uint8_t stopBits;
        char parity;
        uint8_t dataBits;
    } cases[] = {
        {"0000", 9600, 1, 'N', 8},
        {"?121", 19200, 2, 'E', 7},
        {">0\x03" "0", 9600, 1, 'M', 8},
        {"3\x7F" "40", 110, 2, 'S', 8},
        {"x0\x01" "0", 1200, 1, 'O', 8},  // no baud selector: the baud stays
        {"x05z", 1200, 1, 'M', 7},        // 5 to 7: the parity stays
    };
    for (const auto& c : cases) {
        DgRig rig;
        PortSettings& before = rig.t.portTable[1];
        before.baud = 1200;
        before.parity = 'M';
        before.dataBits = 7;
        before.stopBits = 2;
        installSerialDriver(rig.t, 1);
        ASSERT_EQ(rig.line.settings.bitsPerSecond(), 1200u);
        rig.feed(rs("{") + c.input + "Z");
        const PortSettings& p = rig.t.portTable[1];
        EXPECT_EQ(p.baud, c.baud) << c.input;
        EXPECT_EQ(p.stopBits, c.stopBits) << c.input;
        EXPECT_EQ(p.parity, c.parity) << c.input;
        EXPECT_EQ(p.dataBits, c.dataBits) << c.input;
        // The line runs as a fresh installation with these settings would
        // program it (the BIOS service has its own limits on speed and parity).
        DgRig fresh;
        fresh.t.portTable[1] = p;
        installSerialDriver(fresh.t, 1);
        EXPECT_EQ(rig.line.settings, fresh.line.settings) << c.input;
        EXPECT_EQ(rig.row(1), "Z") << c.input;
    }
}

// The whole program with the host's bytes queued on the wire: the line is
// reprogrammed while the next bytes already wait in the UART, and none of
// them may be read while the divisor latch is switched in (a divisor read
// as data shows as a form feed or a stray glyph).
TEST(LineSettings, EveryByteAfterAReprogrammingArrivesIntactAndInOrder) {
    const std::string kLetters = "ABCDEFGHIJKLMNOP";
    for (const char* settings : {"0000", "?000", "?121", "8000", "x05z", "3\x7F" "40"}) {
        Rig rig;
        rig.line.hostSends(rs("{") + settings + kLetters + rs("{") + settings + kLetters);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.endRow(1), kLetters + kLetters) << settings;
        EXPECT_EQ(rig.endRow(2), "") << settings;
    }
}

// Set-up's parity, data-bit and stop-bit commands program the line while
// host bytes wait in the ring and in the UART: every one arrives after Resume.
TEST(LineSettings, SetUpReprogrammingLosesNoWaitingByte) {
    // More than the ring holds: the last bytes wait in the UART and on the wire.
    std::string text;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 60; ++c) text += char('A' + (r * 60 + c) % 26);
        text += "\r\n";
    }
    for (const char* keys : {"pe\r", "d7\r", "s2\r", "b19.2\r", "b1200\rpe\rd7\r"}) {
        Rig rig;
        rig.keyboard.press(129);  // Alt-0
        rig.keyboard.type(std::string(keys) + "R");
        bool sent = false;
        rig.keyboard.beforeKey = [&](const pc::KeyCode&) {
            if (!sent) rig.line.hostSends(text);
            sent = true;
        };
        EXPECT_EQ(rig.run(), 0);
        for (int r = 0; r < 5; ++r) EXPECT_EQ(rig.endRow(r + 1), text.substr(size_t(r) * 62, 60)) << keys;
    }
}

TEST(LineSettings, ReprogrammingKeepsAWaitingHostByte) {
    DgRig rig;
    rig.line.hostSends(rs("{8000") + "AB");
    for (int i = 0; i < 200 && rig.row(1) != "AB"; ++i) {
        rig.pc.int28();
        while (receivePending(rig.t)) emulateByte(rig.t, takeReceivedByte(rig.t));
    }
    EXPECT_EQ(rig.row(1), "AB");
    EXPECT_EQ(rig.line.settings.bitsPerSecond(), 1200u);
}

// --- replies while the transmitter is busy --------------------------------

// Fills the transmitter and lets the line refuse `polls` more times, with
// `hostBytes` waiting in the ring: a reply then drains them while it waits.
void busyTransmitter(DgRig& rig, std::string_view hostBytes, int polls) {
    rig.line.busyTransmits = 1 << 30;
    rig.line.hostSends(hostBytes);
    rig.settle();
    for (int i = 0; i < 5000; ++i) rig.pc.outb(rig.t.uartBase, '.');
    rig.line.busyTransmits = polls;
}

std::string reply(DgRig& rig) {
    std::string s = rig.sent();
    return s.substr(s.find_first_not_of('.'));
}

TEST(BusyReply, ReadBackTextIsTakenBeforeBytesInterpretedMeanwhile) {
    DgRig rig;
    rig.feed(rs("fOLD\r"));
    busyTransmitter(rig, rs("fNEW\r") + "Q", 40);
    rig.feed(rs("Z0"));
    EXPECT_EQ(reply(rig), "OLD\r");
    EXPECT_EQ(rig.t.line25Text.str(), "NEW");
    EXPECT_EQ(rig.row(1), "Q");  // from ground: the reply had already left state 11
}

TEST(BusyReply, CursorValuesAreReadAsEachGoesOut) {
    struct Case {
        std::string request;
        std::string lead;
    } cases[] = {{"\x05", "\x1F"}, {rsF("b"), "\x1E\x6F\x38"}};
    for (const auto& c : cases) {
        DgRig rig;
        busyTransmitter(rig, "\x10\x05\x07", 40);
        rig.feed(c.request);
        EXPECT_EQ(reply(rig), c.lead + bytes({5, 7}));
    }
}

TEST(BusyReply, SequenceArrivingDuringAReplyContinuesAfterIt) {
    DgRig rig;
    // While RS C answers, RS 7Ch "1" ? "AB" arrives; EM comes after the reply.
    busyTransmitter(rig, rs("|1?AB"), 40);
    rig.feed(rs("C"));
    EXPECT_EQ(dgState(rig.t), DgState::FunctionKeyBytes);
    rig.feed("C\x19Z");
    EXPECT_EQ(rig.t.KeyTableDg[59].str(), "ABC");
    EXPECT_EQ(reply(rig), bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79}));
    EXPECT_EQ(rig.row(1), "Z");
}

// Local mode echoes every reply into the interpreter. With the cursor in
// column 80 of row 6 and autoWrap off, the echo of 005 ends in 005 again;
// the send nesting bound stops it: at the bound the echo is dropped.
TEST(LocalMode, CursorAddressLoopEndsAtTheNestingBound) {
    DgRig rig;
    rig.t.localMode = 1;
    rig.at(80, 6);
    rig.feed("\x05");
    EXPECT_EQ(rig.cursor(), std::make_pair(80, 6));
    EXPECT_EQ(rig.cell(80, 6), 0x0F4F);  // the column byte of the last echo
    EXPECT_EQ(rig.t.sendNesting, 0);
    EXPECT_EQ(rig.sent(), "");
}

TEST(HalfDuplex, CursorAddressLoopSendsOnceMoreThanTheBound) {
    DgRig rig;
    rig.t.halfDuplex = 1;
    rig.at(80, 6);
    rig.feed("\x05");
    std::string one = bytes({0x1F, 0x4F, 0x05});
    std::string expected;
    for (int i = 0; i <= kMaxSendNesting; ++i) expected += one;
    EXPECT_EQ(rig.sent(), expected);
    EXPECT_EQ(rig.t.sendNesting, 0);
}

}  // namespace
}  // namespace zemu::test
