// The command line: switches in order, the rate rules, and file names.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"
#include "terminal/startup/command_line.h"

namespace zemu::test {
namespace {

// One command line with the port and rates it must leave behind. Arguments take effect from left
// to right, and a rate goes to the port selected at that moment: "/B=19.2" before "/C2" changes
// COM1, after it COM2.
struct SwitchCase {
    const char* name;
    std::vector<std::string> args;
    int port;                       // currentPort afterwards
    // Five entries so that the index is the port number; entry 0 is never compared.
    std::array<double, 5> rates;    // portTable[1..4].baud afterwards
    // Changes the terminal before the command line is read. The default does nothing, so the test
    // can call it without checking.
    std::function<void(Terminal&)> before = [](Terminal&) {};
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, SetPortAndRate) {
    const SwitchCase& c = GetParam();
    Rig rig;
    c.before(rig.t);
    rig.pc.setArguments(c.args);
    processCommandLine(rig.t);
    EXPECT_EQ(rig.t.currentPort, c.port);
    // All four ports are compared, so a rate stored under the wrong port fails too.
    for (size_t p = 1; p <= 4; ++p) EXPECT_DOUBLE_EQ(rig.t.portTable[p].baud, c.rates[p]) << "COM" << p;
    // None of these switches may select the monochrome page, and the next check shows that ignored
    // or malformed ones are passed over without a message.
    EXPECT_EQ(rig.t.videoSegment, 0xB800);
    EXPECT_EQ(rig.host.standardError, "");
}

constexpr double D = 9600;  // the default rate
// Gives COM1 a rate other than the default, so a fallback that keeps the old rate can be told from
// one that returns to 9600. An unusable rate keeps the old one rounded, 1200.6 becoming 1201, but
// above 38400 it falls to 9600, as 57600 does.
void com1At(Terminal& t, double baud) { t.portTable[1].baud = baud; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(CommandLine, Switches, ::testing::Values(
    SwitchCase{"PortThenRate", {"/C2", "/B=19.2"}, 2, {0, D, 19200, D, D}},
    SwitchCase{"RateThenPort", {"/B=19.2", "/C2"}, 2, {0, 19200, D, D, D}},
    SwitchCase{"FastRateFallsBackTo9600", {"/B=115", "/B9600"}, 1, {0, D, D, D, D},
               [](Terminal& t) { com1At(t, 1200); }},
    SwitchCase{"115Is115200", {"/B=115"}, 1, {0, 115200, D, D, D}},
    SwitchCase{"FallbackKeeps38400", {"/B=38400", "/Bfast"}, 1, {0, 38400, D, D, D}},
    SwitchCase{"FallbackRoundsTheRate", {"/B="}, 1, {0, 1201, D, D, D}, [](Terminal& t) { com1At(t, 1200.6); }},
    SwitchCase{"FallbackAbove38400", {"/B:x"}, 1, {0, 9600, D, D, D}, [](Terminal& t) { com1At(t, 57600); }},
    SwitchCase{"NotScaledFrom50", {"/B=57.6"}, 1, {0, 57.6, D, D, D}},
    SwitchCase{"EqualsColonAndBoth", {"/B=2400", "/C2", "/B:4800", "/C3", "/b=COM1:1200"}, 3, {0, 2400, 4800, 1200, D}},
    SwitchCase{"SmallRatesAreThousands", {"/B=0.3"}, 1, {0, 300, D, D, D}},
    SwitchCase{"BelowOneFallsBack", {"/B=0.0005", "/C2", "/B=-3"}, 2, {0, 2400, D, D, D},
               [](Terminal& t) { com1At(t, 2400); }},
    SwitchCase{"BlankInTheRateIsNotANumber", {"/B=19.2 "}, 1, {0, 1200, D, D, D}, [](Terminal& t) { com1At(t, 1200); }},
    SwitchCase{"PortSpellings", {"-COM2"}, 2, {0, D, D, D, D}},
    SwitchCase{"PortWithColonLowerCase", {"/c:2"}, 2, {0, D, D, D, D}},
    SwitchCase{"EverySwitchCharacter", {"+c3", "\\C4"}, 4, {0, D, D, D, D}},
    SwitchCase{"PortsFiveToSevenAreIgnored", {"/C2", "/C5", "/C6", "/C7", "/B=2.4"}, 2, {0, D, 2400, D, D}},
    SwitchCase{"PortWithoutDigit", {"/C3", "/C", "/COM", "/C9", "/C0"}, 3, {0, D, D, D, D}},
    SwitchCase{"ArgumentCutTo255", {"/C" + std::string(300, '-') + "2"}, 1, {0, D, D, D, D}},
    SwitchCase{"OtherLettersAndLongOptions", {"/X", "/", "-", "--headless", "--com2=file:x", "/Q2"}, 1, {0, D, D, D, D}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CommandLine, MonochromeSwitch) {
    // Only the first letter counts, in either case. Each spelling gets a new Rig, so one that
    // worked cannot hide one that did not.
    for (const char* arg : {"/M", "-m", "/Mono"}) {
        Rig rig;
        rig.pc.setArguments({arg});
        processCommandLine(rig.t);
        EXPECT_EQ(rig.t.videoSegment, 0xB000) << arg;
    }
}

// Definition files are read at their place among the switches. PORT3.DEF moves the current port
// from 2 to 3, so both later rates belong to COM3: 2.4 sets 2400, then 1.2 replaces it with 1200.
// COM2 keeping 9600 shows that switches are not handled ahead of files.
TEST(CommandLine, FilesAndSwitchesTakeTurns) {
    Rig rig;
    rig.host.files["PORT3.DEF"] = "999 3\r\n3000 300\r\n";
    rig.host.files["KEYS.DEF"] = "59 ^[x\r\n";
    rig.pc.setArguments({"/C2", "PORT3.DEF", "/B=2.4", "MISSING.DEF", "KEYS.DEF", "/B=1.2"});
    processCommandLine(rig.t);
    EXPECT_EQ(rig.t.currentPort, 3);
    EXPECT_DOUBLE_EQ(rig.t.portTable[3].baud, 1200);
    EXPECT_DOUBLE_EQ(rig.t.portTable[2].baud, 9600);
    // The ^[ in the file has become a single ESC byte, and the stored text begins with a blank.
    EXPECT_EQ(rig.t.KeyTableDg[59].view(), " \x1Bx");
    // The missing file is reported and the command line carries on.
    EXPECT_EQ(rig.host.standardError, "\t --> Warning: Cannot find file: MISSING.DEF\r\n");
}

}  // namespace
}  // namespace zemu::test
