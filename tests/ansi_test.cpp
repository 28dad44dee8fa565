// The ANSI interpreter: control characters, control sequences, renditions,
// the device-attributes reply, rejected sequences and print pass-through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

using namespace std::string_literals;

// The device attributes cases compare this with the transmitted bytes exactly, so a second reply
// or a stray byte also fails.
const std::string kReply = "\x1b[?1;2c";
// In these constants the low byte is the character and the high byte the attribute: 0x0778 is
// character 0x78, 'x', in attribute 0x07.
constexpr uint16_t kFilled = 0x0778;  // 'x' in normal white: the prepared screen
// Erasing stores a space in the current attribute with bit 0x08 added: 0x07 becomes 0x0F here, and
// 0x70 becomes the 0x78 expected by EraseInTheCurrentColours. The value differs from kBlank, so a
// case can tell an erased cell from one that was never touched.
constexpr uint16_t kErased = 0x0F20;  // eraseCell under attribute 0x0700
constexpr uint16_t kBlank = 0x0720;   // the page as the machine powers on

// Selects what prepare() puts on the page before the input is fed. Blank writes no cells at all
// and relies on the page a new Rig starts with.
enum class Screen {
    Blank,
    Filled,     // rows 1-24 hold 'x' in 0x07
    Protected,  // protection on; unprotected 'x' everywhere but columns 3-5 of row 4
};

// Column and row count from 1, like the cursor. The cell holds character and attribute together,
// so a glyph in the wrong colour fails as well.
struct CellAt {
    int col, row;
    uint16_t cell;
};
// The text is compared with what rig.row() returns, which drops trailing blanks but keeps leading
// ones: a row erased from column 10 on is nine x's, while one erased up to column 9 is nine spaces
// and 71 x's. Attributes are not covered; use CellAt for those.
struct RowText {
    int row;
    std::string text;
};

// One row of the table: the state before, the input, and the state expected after. The cases use
// designated initialisers, which C++ requires in declaration order, so moving a field here means
// reordering the cases that name it. A field left out keeps its default, which for most of the
// expectations means that nothing is checked.
struct Case {
    const char* name;
    // A std::string can carry NUL bytes, but a plain literal stops at its first NUL when
    // converted. Inputs containing \x00 therefore use the s suffix.
    std::string input;
    // before
    int col = 1, row = 1;
    // The attribute sits in the high byte, as in a cell. The default 0x0700 is what makes rejected
    // characters appear as 0x78 in the expectations: '?' becomes 0x783F.
    uint16_t attribute = 0x0700;
    Screen screen = Screen::Blank;
    // Only bytes that arrive in the ground state are copied to the printer. Of ESC [ 2 J just the
    // ESC is printed, because the parser has already left ground when the others come. In the same
    // way ESC 7 b prints ESC and b but not the 7.
    bool passThrough = false;
    // after (0 / -1: not checked); sent, printed and bells are always checked
    int endCol = 0, endRow = 0;
    // Wider than the 16-bit attribute so that -1 can mean "not checked" without taking away a real
    // value; everyCell does the same.
    int endAttribute = -1;
    std::vector<CellAt> cells = {};
    std::vector<RowText> rows = {};
    // Covers attributes as well as characters. It suits sequences that must have no visible
    // effect, where listing a few cells could miss damage elsewhere.
    bool unchanged = false;  // rows 1-24 exactly as they were
    int everyCell = -1;      // every cell of rows 1-24
    // The empty default is an expectation in itself: a case that names no reply fails if the
    // terminal transmits anything.
    std::string sent = "";
    std::string printed = "";
    int bells = 0;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Expected text for n untouched columns of a filled row.
std::string xs(int n) { return std::string(size_t(n), 'x'); }

// Several numbers are chosen so that a wrong width or limit gives another result. Row 261 is 256 +
// 5, so its low 8 bits give row 5. Count 65538 is 65536 + 2, so column 10 moves to 12. 4294967301
// is 2^32 + 5: wrapping would give row 5, but the value reads as zero and lands on row 1. With 254
// zeros before "59", the 255th character is the 5 and the 9 is dropped, giving row 5. Names become
// test names, so they must be unique and hold only letters, digits and underscores.
const Case kCases[] = {
    // Positioning
    {.name = "HomeWithoutParameters", .input = "\x1b[H", .col = 10, .row = 10, .endCol = 1, .endRow = 1},
    {.name = "EmptyRowIsRow1", .input = "\x1b[;5H", .col = 10, .row = 10, .endCol = 5, .endRow = 1},
    {.name = "EmptyColumnIsColumn1", .input = "\x1b[5;H", .col = 10, .row = 10, .endCol = 1, .endRow = 5},
    {.name = "LowerCaseFIsTheSame", .input = "\x1b[7;3f", .endCol = 3, .endRow = 7},
    {.name = "SignAfterDigitsReadsAsZero", .input = "\x1b[5-H", .col = 10, .row = 10, .endCol = 1, .endRow = 1},
    {.name = "PositionTakesLow8Bits", .input = "\x1b[261;3H", .endCol = 3, .endRow = 5},
    {.name = "PositionClampsToTheScreen", .input = "\x1b[30;90H", .endCol = 80, .endRow = 24},
    {.name = "ValueBeyond32BitsIsZero", .input = "\x1b[4294967301H", .col = 10, .row = 10, .endCol = 1, .endRow = 1},
    {.name = "TextPast255CharactersIsDropped", .input = "\x1b[" + std::string(254, '0') + "59H", .endCol = 1,
     .endRow = 5},
    {.name = "PositionIgnoresProtection", .input = "\x1b[4;4H", .screen = Screen::Protected, .endCol = 4,
     .endRow = 4},

    // Counted moves
    {.name = "Up3FromRow2StopsAtRow1", .input = "\x1b[3A", .col = 5, .row = 2, .endCol = 5, .endRow = 1},
    {.name = "DownOnRow24WrapsToRow1", .input = "\x1b[B", .col = 5, .row = 24, .endCol = 5, .endRow = 1},
    {.name = "DownCountsOnAcrossTheWrap", .input = "\x1b[3B", .col = 1, .row = 23, .endCol = 1, .endRow = 2},
    {.name = "ZeroMovesOnce", .input = "\x1b[0C", .col = 5, .row = 5, .endCol = 6, .endRow = 5},
    {.name = "PlusSignedCount", .input = "\x1b[+3A", .col = 5, .row = 10, .endCol = 5, .endRow = 7},
    {.name = "NegativeMovesOnce", .input = "\x1b[-2C", .col = 5, .row = 5, .endCol = 6, .endRow = 5},
    {.name = "CountKeepsLow16Bits", .input = "\x1b[65538C", .col = 10, .row = 1, .endCol = 12, .endRow = 1},
    {.name = "ForwardWrapsToTheNextRow", .input = "\x1b[3C", .col = 79, .row = 5, .endCol = 2, .endRow = 6},
    {.name = "ForwardStopsAtTheLastCell", .input = "\x1b[5C", .col = 79, .row = 24, .endCol = 80, .endRow = 24},
    {.name = "BackwardWrapsToTheRowAbove", .input = "\x1b[3D", .col = 2, .row = 2, .endCol = 79, .endRow = 1},
    {.name = "BackwardStopsAtTheFirstCell", .input = "\x1b[5D", .col = 2, .row = 1, .endCol = 1, .endRow = 1},
    {.name = "UpBacksOverProtectedCells", .input = "\x1b[A", .col = 5, .row = 5, .screen = Screen::Protected,
     .endCol = 2, .endRow = 4},
    {.name = "DownBacksOverProtectedCells", .input = "\x1b[B", .col = 4, .row = 3, .screen = Screen::Protected,
     .endCol = 2, .endRow = 4},
    {.name = "RightSkipsProtectedCells", .input = "\x1b[C", .col = 2, .row = 4, .screen = Screen::Protected,
     .endCol = 6, .endRow = 4},
    {.name = "LeftSkipsProtectedCells", .input = "\x1b[2D", .col = 6, .row = 4, .screen = Screen::Protected,
     .endCol = 1, .endRow = 4},

    // Line moves
    {.name = "NextLine", .input = "\x1b[2E", .col = 10, .row = 5, .endCol = 1, .endRow = 7},
    {.name = "NextLineZeroIsOne", .input = "\x1b[0E", .col = 10, .row = 5, .endCol = 1, .endRow = 6},
    {.name = "NextLineClampsAtRow24", .input = "\x1b[10E", .col = 10, .row = 20, .endCol = 1, .endRow = 24},
    {.name = "NextLineNegativeCountClamps", .input = "\x1b[-1E", .col = 10, .row = 5, .endCol = 1, .endRow = 24},
    {.name = "PreviousLine", .input = "\x1b[F", .col = 10, .row = 5, .endCol = 1, .endRow = 4},
    {.name = "PreviousLineClampsAtRow1", .input = "\x1b[9F", .col = 10, .row = 5, .endCol = 1, .endRow = 1},
    {.name = "LinePositionKeepsTheColumn", .input = "\x1b[12d", .col = 10, .row = 5, .endCol = 10, .endRow = 12},
    {.name = "LinePositionWithoutParameter", .input = "\x1b[d", .col = 10, .row = 5, .endCol = 10, .endRow = 1},
    {.name = "LinePositionClamps", .input = "\x1b[99d", .col = 10, .row = 5, .endCol = 10, .endRow = 24},

    // Device attributes
    {.name = "DaWithoutParameter", .input = "\x1b[c", .col = 10, .row = 5, .endCol = 10, .endRow = 5,
     .unchanged = true, .sent = kReply},
    {.name = "DaWithZero", .input = "\x1b[0c", .sent = kReply},
    {.name = "DaWithOne", .input = "\x1b[1c", .unchanged = true},
    {.name = "DaLastParameterDecides", .input = "\x1b[0;1c"},
    {.name = "DaLastParameterZero", .input = "\x1b[1;0c", .sent = kReply},

    // Renditions
    {.name = "RenditionWithoutParameter", .input = "\x1b[m", .attribute = 0x7900, .endAttribute = 0x0700},
    {.name = "RenditionZero", .input = "\x1b[0m", .attribute = 0xF900, .endAttribute = 0x0700},
    {.name = "BrightReverse", .input = "\x1b[0;1;7m", .endAttribute = 0x7900},
    {.name = "ReverseKeepsTheUnderlineBit", .input = "\x1b[0;7m", .endAttribute = 0x7100},
    {.name = "ReverseOffAfterUnderlineReverse", .input = "\x1b[0;4;7m\x1b[27m", .endAttribute = 0x0700},
    {.name = "UnderlineOffClearsForegroundBit0", .input = "\x1b[0m\x1b[24m", .endAttribute = 0x0600},
    {.name = "BrightThenNotBright", .input = "\x1b[0;1;2m", .endAttribute = 0x0700},
    {.name = "Concealed", .input = "\x1b[0;8m", .endAttribute = 0x0100},
    {.name = "BlinkAndNotBright22", .input = "\x1b[5;22m", .attribute = 0x0F00, .endAttribute = 0x8700},
    {.name = "BlinkOff", .input = "\x1b[25m", .attribute = 0x8700, .endAttribute = 0x0700},
    {.name = "UnknownRenditionChangesNothing", .input = "\x1b[3;1;99m", .endAttribute = 0x0F00},
    {.name = "ParametersPastThe99thAreIgnored", .input = "\x1b[" + [] {
         std::string s;
         // The 98 zeros take parameters 1 to 98, so the 1 that follows is the 99th and still sets
         // bright. The two 5s are numbers 100 and 101. If either were obeyed, blink would turn the
         // expected 0x0F00 into 0x8F00.
         for (int i = 0; i < 98; ++i) s += "0;";
         return s;
     }() + "1;5;5m", .endAttribute = 0x0F00},
    {.name = "TextTakesTheRendition", .input = "\x1b[1mA", .cells = {{1, 1, 0x0F41}}},

    // Erasing
    {.name = "EraseWholeScreenKeepsTheCursor", .input = "\x1b[2J", .col = 10, .row = 5, .screen = Screen::Filled,
     .endCol = 10, .endRow = 5, .everyCell = kErased},
    {.name = "EraseInTheCurrentColours", .input = "\x1b[2J", .attribute = 0x7000, .screen = Screen::Filled,
     .everyCell = 0x7820},
    {.name = "EraseToScreenEnd", .input = "\x1b[J", .col = 10, .row = 5, .screen = Screen::Filled,
     .rows = {{4, xs(80)}, {5, xs(9)}, {24, ""}}},
    {.name = "EraseToScreenStart", .input = "\x1b[1J", .col = 10, .row = 5, .screen = Screen::Filled,
     .rows = {{1, ""}, {4, ""}, {5, std::string(9, ' ') + xs(71)}, {6, xs(80)}}},
    {.name = "EraseDisplayOtherValue", .input = "\x1b[3J", .col = 10, .row = 5, .screen = Screen::Filled,
     .unchanged = true},
    {.name = "EraseLineStartInColumn10", .input = "\x1b[1K", .col = 10, .row = 5, .screen = Screen::Filled,
     .endCol = 10, .endRow = 5, .cells = {{1, 5, kErased}, {9, 5, kErased}, {10, 5, kFilled}},
     .rows = {{4, xs(80)}, {5, std::string(9, ' ') + xs(71)}, {6, xs(80)}}},
    {.name = "EraseLineEnd", .input = "\x1b[K", .col = 10, .row = 5, .screen = Screen::Filled,
     .cells = {{10, 5, kErased}, {80, 5, kErased}}, .rows = {{5, xs(9)}, {6, xs(80)}}},
    {.name = "EraseLineOtherValue", .input = "\x1b[3K", .col = 10, .row = 5, .screen = Screen::Filled,
     .unchanged = true},
    {.name = "EraseWholeLine", .input = "\x1b[2K", .col = 10, .row = 5, .screen = Screen::Filled,
     .endCol = 10, .endRow = 5, .rows = {{4, xs(80)}, {5, ""}, {6, xs(80)}}},
    {.name = "EraseForcesProtectedCells", .input = "\x1b[2K", .col = 1, .row = 4, .screen = Screen::Protected,
     .cells = {{4, 4, kErased}}, .rows = {{4, ""}}},
    {.name = "ScrollingRegionChangesNothing", .input = "\x1b[2r", .col = 10, .row = 5, .screen = Screen::Filled,
     .endCol = 10, .endRow = 5, .endAttribute = 0x0700, .unchanged = true},

    // Rejected sequences
    {.name = "PrivateSequenceDrawn", .input = "\x1b[?25h", .col = 10, .row = 5, .endCol = 12, .endRow = 5,
     .endAttribute = 0x0700, .cells = {{10, 5, 0x783F}, {11, 5, 0x7868}, {12, 5, kBlank}}},
    {.name = "EscapeSequenceDrawn", .input = "\x1b" "7", .col = 10, .row = 5, .endCol = 12, .endRow = 5,
     .cells = {{10, 5, 0x781B}, {11, 5, 0x7837}}},
    {.name = "UnknownFinalDrawnAlone", .input = "\x1b[5n", .col = 10, .row = 5, .endCol = 11, .endRow = 5,
     .cells = {{10, 5, 0x786E}, {11, 5, kBlank}}},
    {.name = "QuestionMarkRestartsAsPrivate", .input = "\x1b[5?3h", .endCol = 3, .endRow = 1,
     .cells = {{1, 1, 0x783F}, {2, 1, 0x7868}}},
    {.name = "RejectedAtTheRightMarginStays", .input = "\x1b[?1l", .col = 80, .row = 5, .endCol = 80,
     .endRow = 5, .cells = {{79, 5, kBlank}, {80, 5, 0x786C}, {1, 6, kBlank}}},
    {.name = "EscInsideASequenceStartsNothing", .input = "\x1b[\x1b[H", .col = 10, .row = 5, .endCol = 13,
     .endRow = 5, .cells = {{10, 5, 0x781B}, {11, 5, 0x075B}, {12, 5, 0x0748}}},
    {.name = "BelInsideASequenceIsDrawn", .input = "\x1b[\a", .endCol = 2, .endRow = 1,
     .cells = {{1, 1, 0x7807}}},
    {.name = "BelAfterEscIsDrawn", .input = "\x1b\a", .cells = {{1, 1, 0x781B}, {2, 1, 0x7807}}},

    // Ground state
    {.name = "NulAndDelDrawNothing", .input = "\x00\x7f"s, .col = 10, .row = 5, .screen = Screen::Filled,
     .endCol = 10, .endRow = 5, .unchanged = true},
    {.name = "FormFeedIsAGlyph", .input = "\f", .col = 10, .row = 5, .endCol = 11, .endRow = 5,
     .cells = {{10, 5, 0x070C}}},
    {.name = "OtherBytesAreGlyphs", .input = "\x01\x1f\x80\xff", .endCol = 5, .endRow = 1,
     .cells = {{1, 1, 0x0701}, {2, 1, 0x071F}, {3, 1, 0x0780}, {4, 1, 0x07FF}}},
    {.name = "BellSounds", .input = "\a", .col = 10, .row = 5, .screen = Screen::Filled, .endCol = 10,
     .endRow = 5, .unchanged = true, .bells = 1},
    {.name = "Backspace", .input = "\b", .col = 10, .row = 5, .endCol = 9, .endRow = 5},
    {.name = "BackspaceStopsAtColumn1", .input = "\b", .col = 1, .row = 5, .endCol = 1, .endRow = 5},
    {.name = "Tab", .input = "\t", .col = 10, .row = 5, .endCol = 80, .endRow = 5},
    {.name = "LineFeedReturnsToColumn1", .input = "\n", .col = 10, .row = 5, .endCol = 1, .endRow = 6},
    {.name = "CarriageReturn", .input = "\r", .col = 10, .row = 5, .endCol = 1, .endRow = 5},

    // Print pass-through
    {.name = "PassThroughOnlyTheEscOfASequence", .input = "\x1b[2J", .screen = Screen::Filled,
     .passThrough = true, .printed = "\x1b"},
    {.name = "PassThroughEveryGroundByte", .input = "a\x00\x7f\a\r\x1b" "7b"s, .passThrough = true,
     .printed = "a\x00\x7f\a\r\x1b" "b"s, .bells = 1},
};

// Puts the terminal into the state the case starts from by writing the page and fields directly,
// so that no interpreter code under test is needed to get there. Call it after install() and
// before the first byte is fed.
void prepare(Rig& rig, const Case& c) {
    // The screen test is part of the loop condition, so a Blank case leaves the loop before the
    // first cell.
    for (int r = 1; r <= 24 && c.screen != Screen::Blank; ++r) {
        for (int col = 1; col <= 80; ++col) {
            // Protection goes by the cell's attribute: with protectEnabled set, 0x07 cells are
            // protected and 0x0F cells are not. That makes columns 3 to 5 of row 4 an island that
            // cursor moves have to step around, from column 2 to column 6 going right.
            bool prot = c.screen == Screen::Protected && r == 4 && col >= 3 && col <= 5;
            uint16_t cell = c.screen == Screen::Filled ? kFilled : prot ? 0x0778 : 0x0F78;
            // Two bytes per cell and 80 cells per row, with 1-based coordinates: row 4, column 3
            // is ((3 * 80) + 2) * 2 = byte 484.
            uint8_t* p = rig.t.page + ((r - 1) * 80 + col - 1) * 2;
            // The character goes first and the attribute second, the byte order of PC text memory,
            // whatever the byte order of the machine running the test.
            p[0] = uint8_t(cell);
            p[1] = uint8_t(cell >> 8);
        }
    }
    // A Filled screen has 0x07 cells everywhere, which would all count as protected if this were
    // left on.
    rig.t.protectEnabled = c.screen == Screen::Protected;
    rig.t.cursorCol = uint8_t(c.col);
    rig.t.cursorRow = uint8_t(c.row);
    rig.t.currentAttribute = c.attribute;
    rig.t.printPassThrough = c.passThrough;
}

// The bool selects how the input is delivered: false in one call, true one byte at a time.
class AnsiScript : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

// Runs one case from set-up to checks. The EXPECT checks do not stop at the first failure, so one
// run shows everything that differs.
TEST_P(AnsiScript, Runs) {
    const auto& [c, byteByByte] = GetParam();
    Rig rig;
    RecordingPrinter printer;
    rig.pc.attachPrinter(1, &printer);
    rig.install();
    rig.t.terminalType = TerminalType::Ansi;
    prepare(rig, c);
    // Taken after prepare() and before any input, so it holds the case's own starting screen. 3840
    // bytes are 24 rows of 80 two-byte cells; row 25 is left out of the comparison.
    std::vector<uint8_t> before(rig.t.page, rig.t.page + 3840);

    // Both ways of delivery must end the same. Feeding single bytes with an idle call after each
    // one shows that the parser keeps a half-read sequence, its parameters and its text in the
    // terminal between calls.
    if (byteByByte) {
        for (char ch : c.input) {
            // The length is given explicitly because the byte may be NUL, which a C string would
            // turn into no input.
            rig.feed(std::string_view(&ch, 1));
            rig.pc.int28();
        }
    } else {
        rig.feed(c.input);
    }
    // Interrupt 28h is the DOS idle interrupt. The driver gets one more turn here in both modes,
    // before what was sent is compared.
    rig.pc.int28();

    // Zero can stand for "not checked" because columns and rows start at 1.
    if (c.endCol) {
        EXPECT_EQ(rig.t.cursorCol, c.endCol);
    }
    if (c.endRow) {
        EXPECT_EQ(rig.t.cursorRow, c.endRow);
    }
    if (c.endAttribute >= 0) {
        EXPECT_EQ(rig.t.currentAttribute, c.endAttribute);
    }
    for (const auto& e : c.cells) EXPECT_EQ(rig.cell(e.col, e.row), e.cell) << "column " << e.col << " row " << e.row;
    for (const auto& e : c.rows) EXPECT_EQ(rig.row(e.row), e.text) << "row " << e.row;
    if (c.unchanged) {
        EXPECT_TRUE(std::equal(before.begin(), before.end(), rig.t.page));
    }
    if (c.everyCell >= 0) {
        // The mismatches are counted, so a wrong erase gives one failure with a total instead of
        // up to 1920 separate ones.
        int wrong = 0;
        for (int r = 1; r <= 24; ++r)
            for (int col = 1; col <= 80; ++col) wrong += rig.cell(col, r) != c.everyCell;
        EXPECT_EQ(wrong, 0);
    }
    // This and the three checks below apply to every case, so an unexpected reply, printed byte or
    // bell fails even where the case says nothing about it.
    EXPECT_EQ(rig.line.sent, c.sent);
    EXPECT_EQ(printer.got, c.printed);
    EXPECT_EQ(rig.display.bells, c.bells);
    // State 0 is ground. It follows that a case's input must end with a finished or rejected
    // sequence; one that stops halfway fails here.
    EXPECT_EQ(rig.t.parserState, 0);
}

// Combine pairs each case with both values of the bool, so every row of the table runs twice.
INSTANTIATE_TEST_SUITE_P(Table, AnsiScript, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             // Gives names such as Tab_Whole and Tab_ByteByByte, so a failure
                             // shows at once whether the way of delivery matters.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_ByteByByte" : "_Whole");
                         });

// Parameters are stored from index 1. The four semicolons separate five of them: signs are
// accepted in front, the empty fourth reads as 0, and "5-" also reads as 0 because the sign comes
// after the digit. The text buffer still holds that last parameter after the final letter.
TEST(AnsiInterpreter, ParametersKeepTheirValuesAfterTheSequence) {
    Rig rig;
    rig.t.terminalType = TerminalType::Ansi;
    rig.feed("\x1b[12;-7;+300;;5-m");
    EXPECT_EQ(rig.t.ansiParamCount, 5);
    EXPECT_EQ(rig.t.ansiParams[1], 12);
    EXPECT_EQ(rig.t.ansiParams[2], -7);
    EXPECT_EQ(rig.t.ansiParams[3], 300);
    EXPECT_EQ(rig.t.ansiParams[4], 0);
    EXPECT_EQ(rig.t.ansiParams[5], 0);
    EXPECT_EQ(rig.t.ansiParamText.str(), "5-");
    // The next ESC [ resets the count, the first two and the text only.
    rig.feed("\x1b[");
    EXPECT_EQ(rig.t.ansiParamCount, 0);
    EXPECT_EQ(rig.t.ansiParams[1], 0);
    // The old 300 is still there, so code that reads a parameter beyond ansiParamCount can pick up
    // a value from an earlier sequence.
    EXPECT_EQ(rig.t.ansiParams[3], 300);
    EXPECT_TRUE(rig.t.ansiParamText.empty());
}

// A state the DG interpreter left when the terminal type changed.
TEST(AnsiInterpreter, UnknownStateStartsAfreshInGround) {
    Rig rig;
    rig.t.terminalType = TerminalType::Ansi;
    // The byte that arrives in an unknown state must be drawn as usual, not lost while the state
    // is put right. It appears in 0x0F because this test does not call prepare(), which would set
    // the attribute to 0x0700.
    rig.t.parserState = 9;
    rig.feed("A");
    EXPECT_EQ(rig.t.parserState, 0);
    EXPECT_EQ(rig.cell(1, 1), 0x0F41);
    EXPECT_EQ(rig.t.cursorCol, 2);
}

TEST(AnsiInterpreter, EndlessParameterListStaysInBounds) {
    Rig rig;
    rig.t.terminalType = TerminalType::Ansi;
    rig.feed("\x1b[");
    // Digits and semicolons alternate, giving 20000 parameters of 7, far more than the 99 that are
    // kept. Those past the limit must be dropped without writing beyond the array or closing the
    // sequence, so that the H still finds row 7 and column 7.
    for (int i = 0; i < 40000; ++i) rig.feed(i % 2 ? ";" : "7");
    EXPECT_EQ(rig.t.ansiParams[99], 7);
    rig.feed("H");
    EXPECT_EQ(rig.t.cursorRow, 7);
    EXPECT_EQ(rig.t.cursorCol, 7);
    EXPECT_EQ(rig.t.parserState, 0);
}

// The reply survives bytes interpreted while it is being sent.
TEST(AnsiInterpreter, ReplyIsCompleteWhenBytesArriveDuringIt) {
    Rig rig;
    rig.install();
    rig.t.terminalType = TerminalType::Ansi;
    // A complete cursor position followed by the start of another sequence. The first shows that
    // the bytes were interpreted, the second that the parser state they leave behind is kept.
    rig.line.hostSends("\x1b[2;3H\x1b[7");
    rig.pc.int28();
    // Keep the transmitter busy, so that sendByte drains the ring (the host's
    // bytes above) while it waits to send the reply.
    rig.line.busyTransmits = 1 << 30;
    for (int i = 0; i < 5000; ++i) rig.pc.outb(rig.t.uartBase, '.');
    // Still busy, but now for a limited number of polls, so the wait inside sendByte comes to an
    // end and the reply can go out.
    rig.line.busyTransmits = 100;
    // The host's bytes must still be in the ring at this point. Had its ESC [ 7 been interpreted
    // already, this ESC would fall inside an open sequence and be drawn instead of starting the
    // request.
    rig.feed("\x1b[c");
    // Nothing is left in the ring, so the host's bytes were interpreted while the reply was being
    // sent.
    EXPECT_FALSE(receivePending(rig.t));
    EXPECT_EQ(rig.t.cursorCol, 3);
    EXPECT_EQ(rig.t.cursorRow, 2);
    // The host's unfinished sequence is still open after the reply.
    EXPECT_EQ(rig.t.parserState, 2);
    // The request's own sequence has to be closed before its reply is sent. Returning to ground or
    // clearing the parameters afterwards would wipe out the 7 the host has sent meanwhile.
    EXPECT_EQ(rig.t.ansiParams[1], 7);
    rig.pc.int28();
    const std::string& sent = rig.line.sent;
    // Stops the test here if too little was sent; otherwise the unsigned subtraction below would
    // wrap around.
    ASSERT_GE(sent.size(), kReply.size());
    EXPECT_EQ(sent.substr(sent.size() - kReply.size()), kReply);
    // The dots sent earlier come first, so the reply is looked for at the end. The first ESC being
    // the reply's own shows that it was sent just once.
    EXPECT_EQ(sent.find('\x1b'), sent.size() - kReply.size());
}

// Echoed locally, the reply is itself a private sequence and shows as "?c".
struct EchoCase {
    const char* name;
    bool localMode, halfDuplex;
    std::string sent;
};

class AnsiReplyEcho : public ::testing::TestWithParam<EchoCase> {};

// Goes through rig.run(), the whole program from start to exit, and therefore looks at the screen
// kept from the end of the run instead of the live page. The digits and semicolon of the reply are
// swallowed; only the ? and the final c are drawn.
TEST_P(AnsiReplyEcho, DrawsQuestionMarkAndCInTheMarkingAttribute) {
    const auto& c = GetParam();
    Rig rig;
    rig.t.localMode = c.localMode;
    rig.t.halfDuplex = c.halfDuplex;
    rig.t.terminalType = TerminalType::Ansi;
    rig.t.macroStrings[0].clear();
    rig.line.hostSends("\x1b[c");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.line.sent, c.sent);
    EXPECT_EQ(rig.endRow(1), "?c");
    // The two checks below index into the screen, so an empty one has to stop the test first.
    ASSERT_FALSE(rig.endScreen.empty());
    // Bytes 1 and 3 are the attributes of the first two cells; bytes 0 and 2 are their characters.
    EXPECT_EQ(rig.endScreen[1], 0x78);
    EXPECT_EQ(rig.endScreen[3], 0x78);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnsiReplyEcho,
                         ::testing::Values(EchoCase{"LocalMode", true, false, ""},
                                           EchoCase{"HalfDuplex", false, true, kReply}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zemu::test
