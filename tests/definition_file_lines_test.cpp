// Definition files: lines, entry numbers, values and carets, and what each
// entry number sets.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"
#include "terminal/startup/definition_file.h"

namespace zemu::test {
namespace {

// The first setting in which two terminals differ, or "" when none does.
std::string firstDifference(const Terminal& a, const Terminal& b) {
    // Comparing all 256 entries of both tables, not just the one a case names, also catches a
    // value written to the wrong key or the wrong table.
    for (size_t k = 0; k < 256; ++k) {
        if (a.KeyTableDg[k].view() != b.KeyTableDg[k].view()) return "KeyTableDg " + std::to_string(k);
        if (a.KeyTableAnsi[k].view() != b.KeyTableAnsi[k].view()) return "KeyTableAnsi " + std::to_string(k);
    }
    for (size_t n = 0; n < 10; ++n)
        if (a.macroStrings[n].view() != b.macroStrings[n].view()) return "macroStrings " + std::to_string(n);
    // Ports are numbered from 1, so element 0 is left out of the comparison.
    for (size_t p = 1; p <= 4; ++p) {
        const PortSettings &x = a.portTable[p], &y = b.portTable[p];
        if (x.baud != y.baud || x.parity != y.parity || x.dataBits != y.dataBits || x.stopBits != y.stopBits ||
            x.handshake != y.handshake)
            return "portTable " + std::to_string(p);
    }
    // A setting missing from this function could change without any test here noticing, so a new
    // entry number needs its setting added to the checks.
    if (a.currentPort != b.currentPort) return "currentPort";
    if (a.outputName.view() != b.outputName.view()) return "outputName";
    if (a.outputSelector != b.outputSelector) return "outputSelector";
    if (a.tabRuler.view() != b.tabRuler.view()) return "tabRuler";
    return "";
}

// One definition file and the settings it should leave. The same text is loaded into one terminal
// while expect edits a second one by hand, and the two must then agree.
struct LineCase {
    // Used as the test's name by the generator at the end of the table, so it has to be unique and
    // may hold only letters, digits and underscores.
    const char* name;
    // The separator after the entry number stays in the value, so "10 X" stores " X". In these
    // cases a caret and the character after it become that character's low five bits: ^M (0x4D)
    // gives 0x0D and ^> (0x3E) gives 0x1E. Lengths are cut with the separator counted: 3 for a DG
    // key, 6 for an ANSI key, 80 for a macro, 22 for the print name and 255 for the tab ruler.
    std::string file;
    // Changes the expected terminal the way the file should.
    std::function<void(Terminal&)> expect;
};

// Entry numbers from 1000 to 4999 address a port: the thousands digit is the port and the last two
// digits the field, with 0 for rate, 1 parity, 2 data bits, 3 stop bits and 4 handshake. The
// hundreds digit has no effect, so 1101 sets the parity of port 1 just as 1001 does. Data bits
// keep eight bits of the number, so 300 is stored as 300 - 256 = 44.
class DefinitionLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DefinitionLines, SetExactlyWhatTheyName) {
    const LineCase& c = GetParam();
    // Both terminals start from the same defaults, so a setting the file changes but expect does
    // not touch shows up as a difference.
    Rig loaded, expected;
    loaded.host.files["TEST.DEF"] = c.file;
    loadDefinitionFile(loaded.t, "TEST.DEF");
    c.expect(expected.t);
    EXPECT_EQ(firstDifference(loaded.t, expected.t), "");
    // Unknown entry numbers, comments and malformed values are passed over silently; the cases
    // that contain them must leave the error output empty as well.
    EXPECT_EQ(loaded.host.standardError, "");
}

// For files that must leave every compared setting at its default.
void nothing(Terminal&) {}
std::string longText(size_t n) {
    std::string s;
    // The letters run in a cycle, so a text shifted by one does not match, and longText(79) is the
    // beginning of longText(100). Expected values for cut lines can therefore be built with a
    // smaller n.
    for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, DefinitionLines, ::testing::Values(
    LineCase{"StartUpStringWithCaretM", "10 ATZ^M\r\n", [](Terminal& t) { t.macroStrings[0].assign(" ATZ\r"); }},
    LineCase{"NumberAloneGivesEmpty", "10\r\n", [](Terminal& t) { t.macroStrings[0].clear(); }},
    LineCase{"NumberAndBlankGivesBlank", "10 \r\n", [](Terminal& t) { t.macroStrings[0].assign(" "); }},
    LineCase{"CaretGreaterIsRecordSeparator", "11 ^>q\r\n", [](Terminal& t) { t.KeyTableDg[11].assign(" \x1Eq"); }},
    LineCase{"DgKeyCutToThree", "12 ^>FA\r\n", [](Terminal& t) { t.KeyTableDg[12].assign(" \x1E" "F"); }},
    LineCase{"CaretRunCollapses", "13 ^^q\r\n", [](Terminal& t) { t.KeyTableDg[13].assign(" \x11"); }},
    LineCase{"CaretsAtTheEnd", "14 a^\r\n15 a^^\r\n",
             [](Terminal& t) { t.KeyTableDg[14].assign(" a^"); t.KeyTableDg[15].assign(" a\x1E"); }},
    LineCase{"AnsiKey", "-59 ^[OP\r\n", [](Terminal& t) { t.KeyTableAnsi[59].assign(" \x1BOP"); }},
    LineCase{"AnsiKeyCutToSix", "-1 abcdefgh\r\n", [](Terminal& t) { t.KeyTableAnsi[1].assign(" abcde"); }},
    LineCase{"MacrosOneToNine", "1 dial^M\r\n9 x\r\n",
             [](Terminal& t) { t.macroStrings[1].assign(" dial\r"); t.macroStrings[9].assign(" x"); }},
    LineCase{"MacroCutToEighty", "2 " + longText(100) + "\r\n",
             [](Terminal& t) { t.macroStrings[2].assign(" " + longText(79)); }},
    LineCase{"RateIsNotScaled", "1000 19.2\r\n", [](Terminal& t) { t.portTable[1].baud = 19.2; }},
    LineCase{"RateNotANumberIsZero", "1000 fast\r\n", [](Terminal& t) { t.portTable[1].baud = 0; }},
    LineCase{"RateWithExponent", "3000 1.2e3\r\n", [](Terminal& t) { t.portTable[3].baud = 1200; }},
    LineCase{"ParityUpperCased", "2001 e\r\n", [](Terminal& t) { t.portTable[2].parity = 'E'; }},
    LineCase{"HundredsDigitIgnored", "1101   o\r\n", [](Terminal& t) { t.portTable[1].parity = 'O'; }},
    LineCase{"ParityOfBlanksLeavesIt", "1001   \r\n", nothing},
    LineCase{"Handshake", "1004 7\r\n", [](Terminal& t) { t.portTable[1].handshake = 7; }},
    LineCase{"TrailingBlankIsNotANumber", "1002 8 \r\n", [](Terminal& t) { t.portTable[1].dataBits = 0; }},
    LineCase{"TabIsNotANumber", "1002 8\t\r\n", [](Terminal& t) { t.portTable[1].dataBits = 0; }},
    LineCase{"LowEightBits", "4002 300\r\n4003 $2\r\n",
             [](Terminal& t) { t.portTable[4].dataBits = 44; t.portTable[4].stopBits = 2; }},
    LineCase{"UnusedPortFields", "1005 1\r\n4010 1\r\n1099 1\r\n", nothing},
    LineCase{"CurrentPort", "999 3\r\n", [](Terminal& t) { t.currentPort = 3; }},
    LineCase{"CurrentPortOutsideOneToFour", "999 5\r\n999 0\r\n999 -1\r\n999 x\r\n", nothing},
    LineCase{"PrintName", "900 PRN\r\n", [](Terminal& t) { t.outputName.assign(" PRN"); }},
    LineCase{"PrintNameCutTo22", "900 " + longText(30) + "\r\n",
             [](Terminal& t) { t.outputName.assign(" " + longText(21)); }},
    LineCase{"TabRuler", "800 ----T\r\n", [](Terminal& t) { t.tabRuler.assign(" ----T"); }},
    LineCase{"LongLineIsCutAndItsRestSkipped", "800 " + longText(300) + "\r\n10 X\r\n",
             [](Terminal& t) { t.tabRuler.assign(" " + longText(254)); t.macroStrings[0].assign(" X"); }},
    LineCase{"HexAndSignedEntryNumbers", "$3B a\r\n-$3B b\r\n+12 c\r\n",
             [](Terminal& t) { t.KeyTableDg[59].assign(" a"); t.KeyTableAnsi[59].assign(" b");
                               // $3B is 59 in hexadecimal. The sign picks the table: -$3B is ANSI
                               // key 59, while +12 is the same DG key as a plain 12.
                               t.KeyTableDg[12].assign(" c"); }},
    LineCase{"UnknownEntryNumbers", "0 a\r\n256 b\r\n-256 c\r\n998 d\r\n5000 e\r\n", nothing},
    LineCase{"EntryNumbersBeyondSixteenBits", "66536 7\r\n-65526 x\r\n99999999999999999999 y\r\n", nothing},
    LineCase{"EmptyAndBlankLinesArePassedOver", "\r\n   \r\n\t\r\n10 a\r\n\r\n  \r\n11 b\r\n",
             [](Terminal& t) { t.macroStrings[0].assign(" a"); t.KeyTableDg[11].assign(" b"); }},
    LineCase{"OnlyEmptyLines", "\r\n\r\n  \r\n", nothing},
    LineCase{"EmptyFile", "", nothing},
    LineCase{"NoFinalLineEnd", "10 a\r\n11 b", [](Terminal& t) { t.macroStrings[0].assign(" a"); t.KeyTableDg[11].assign(" b"); }},
    LineCase{"CrAloneEndsALine", "10 a\r11 b\r", [](Terminal& t) { t.macroStrings[0].assign(" a"); t.KeyTableDg[11].assign(" b"); }},
    LineCase{"LfOnlyIsOneLongLine", "800 a\n10 b\n",
             [](Terminal& t) { t.tabRuler.assign(" a\n10 b\n"); }},
    LineCase{"CtrlZEndsTheFile", "10 a\x1A" "b\r\n11 c\r\n", [](Terminal& t) { t.macroStrings[0].assign(" a"); }},
    LineCase{"CtrlZBetweenLines", "10 a\r\n\x1A" "11 c\r\n", [](Terminal& t) { t.macroStrings[0].assign(" a"); }},
    LineCase{"NulAsSeparatorStaysInTheValue", std::string("59\0q\r\n", 5),
             [](Terminal& t) { t.KeyTableDg[59].assign(std::string_view("\0q", 2)); }},
    LineCase{"CommentLinesAndJoinedTextAreSkipped", "; keys\r\n10ATZ\r\n# more\r\n11 b\r\n",
             [](Terminal& t) { t.KeyTableDg[11].assign(" b"); }},
    LineCase{"LaterLinesWin", "10 a\r\n10 b\r\n", [](Terminal& t) { t.macroStrings[0].assign(" b"); }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DefinitionFile, ReadsAFileLongerThanOneBlock) {
    // Many short lines, then one that straddles the reader's block edges.
    std::string file;
    // Each line is 5 bytes, so the long line starts at offset 1000 and ends at 1307 with its line
    // end counted.
    for (int i = 0; i < 200; ++i) file += "1 x\r\n";
    file += "800 " + std::string(300, '-') + "T\r\n10 end\r\n";
    Rig rig;
    rig.host.files["BIG.DEF"] = file;
    loadDefinitionFile(rig.t, "BIG.DEF");
    // The same entry is set 200 times to the same value; a line damaged where two blocks meet
    // could leave something else here.
    EXPECT_EQ(rig.t.macroStrings[1].view(), " x");
    // The value is 302 characters before the cut: the separator, 300 dashes and the T. The first
    // 255 are kept, so the T is lost.
    EXPECT_EQ(rig.t.tabRuler.size(), 255u);
    // Entry 10 is found only if the unread rest of the long line was skipped up to its line end.
    EXPECT_EQ(rig.t.macroStrings[0].view(), " end");
}

TEST(DefinitionFile, NameIsCutToEightyCharacters) {
    std::string name80(80, 'N');
    Rig rig;
    // Only the 80-character name exists in the host's files. Asking for it with an X added
    // succeeds only because the 81st character is dropped before the file is opened.
    rig.host.files[name80] = "10 found\r\n";
    loadDefinitionFile(rig.t, name80 + "X");
    EXPECT_EQ(rig.t.macroStrings[0].view(), " found");
    EXPECT_EQ(rig.host.standardError, "");
}

TEST(DefinitionFile, MissingFileIsReportedAndChangesNothing) {
    Rig rig, fresh;
    loadDefinitionFile(rig.t, "NONE.DEF");
    // A missing file is a warning and not an exception, so the caller carries on with the settings
    // it had.
    EXPECT_EQ(rig.host.standardError, "\t --> Warning: Cannot find file: NONE.DEF\r\n");
    // The second rig never loads anything and stands for the defaults.
    EXPECT_EQ(firstDifference(rig.t, fresh.t), "");
}

TEST(DefinitionFile, IsClosedAfterReading) {
    Rig rig;
    rig.host.files["A.DEF"] = "10 a\r\n";
    // More loads than DOS has handles: each must give its handle back.
    for (int i = 0; i < 40; ++i) loadDefinitionFile(rig.t, "A.DEF");
    // A load that could not get a handle would report its failure here. The value alone would not
    // show it, since the first load already set it.
    EXPECT_EQ(rig.host.standardError, "");
    EXPECT_EQ(rig.t.macroStrings[0].view(), " a");
}

}  // namespace
}  // namespace zemu::test
