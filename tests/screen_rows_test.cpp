// What the screen operations tell the host of rows that leave the screen:
// each row that scrolls off the top once, in order, and the rows an erase
// clears whole; nothing for rows that move within the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support.h"
#include "terminal/emulation/emulator.h"
#include "terminal/state/terminal_type.h"

namespace zemu::test {
namespace {

// Turns each callback into one line of text, in the order of the calls, so a test can compare the
// whole sequence at once.
struct RecordingRows : ScreenRowObserver {
    void rowScrolledOff(const uint8_t* row) override { events.push_back("scrolled " + text(row)); }
    void rowsErased(const uint8_t* rows, unsigned count) override {
        std::string e = "erased";
        // A row is 160 bytes, two for each of 80 cells. A row without text is written as "-", so
        // it still shows in the list.
        for (unsigned r = 0; r < count; ++r) e += " " + (text(rows + r * 160).empty() ? "-" : text(rows + r * 160));
        events.push_back(e);
    }
    static std::string text(const uint8_t* row) {
        std::string s;
        // The character is the first byte of each cell; a zero counts as a space.
        for (int c = 0; c < 80; ++c) s += char(row[2 * c] ? row[2 * c] : ' ');
        // For a row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
        // is empty.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> events;
};

// Rows 1 to 24 holding "1" .. "24", the cursor at the start of row 24.
std::string numberedScreen(bool ansi) {
    std::string s = ansi ? "\x1B[H\x1B[2J" : "\x0C";
    // No new line follows row 24, because it would scroll row 1 off before the test begins.
    for (int r = 1; r <= 24; ++r) s += std::to_string(r) + (r < 24 ? (ansi ? "\r\n" : "\n") : "");
    return s;
}

struct RowsCase {
    const char* name;
    bool ansi;
    std::string bytes;  // after the numbered screen
    std::vector<std::string> events;
};

// DG cursor address, 0-based.
std::string at(int col, int row) { return {char(0x10), char(col), char(row)}; }

// Each number has a space before it, so all(22, 24) can follow "erased" directly and match the
// recorder's text.
std::string all(int from, int to) {
    std::string s;
    for (int r = from; r <= to; ++r) s += " " + std::to_string(r);
    return s;
}

// Positions given to at() are 0-based, so at(0, 21) is the start of row 22. The literal "\x1E"
// "FI" is split because F would otherwise be read as another hex digit of the escape.
const RowsCase kCases[] = {
    {"DG new line on row 24 scrolls row 1 off", false, "\n", {"scrolled 1"}},
    {"DG three new lines, oldest first", false, "\n\n\n", {"scrolled 1", "scrolled 2", "scrolled 3"}},
    {"DG wrap at the last cell scrolls", false, "\x12" + at(79, 23) + "ab", {"scrolled 1"}},
    {"DG roll disabled: the cursor goes to row 1, nothing leaves", false, "\x13\n", {}},
    {"DG erase screen clears every row", false, "\x0C", {"erased" + all(1, 24)}},
    {"DG erase to the screen end from column 1", false, at(0, 21) + "\x1Ey", {"erased" + all(22, 24)}},
    {"DG erase to the screen end mid-row leaves that row", false, at(2, 21) + "\x1Ey", {"erased" + all(23, 24)}},
    {"DG erase to the line end clears no whole row", false, "\x0B", {}},
    {"DG delete line and insert line move rows within the screen", false, "\x08\x1E" "FI\x1E" "FH", {}},
    {"ANSI new line on row 24 scrolls", true, "\n", {"scrolled 1"}},
    {"ANSI ED 2 from home clears every row", true, "\x1B[H\x1B[2J", {"erased" + all(1, 24)}},
    {"ANSI ED 0 mid-row clears the rows below", true, "\x1B[20;5H\x1B[J", {"erased" + all(21, 24)}},
    {"ANSI ED 1 at column 80 clears up to its row", true, "\x1B[3;80H\x1B[1J", {"erased" + all(1, 3)}},
    {"ANSI EL clears no whole row", true, "\x1B[2K", {}},
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class ScreenRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ScreenRows, TellWhatLeavesTheScreen) {
    const RowsCase& c = GetParam();
    Rig rig;
    if (c.ansi) rig.t.terminalType = TerminalType::Ansi;
    rig.feed(numberedScreen(c.ansi));
    ASSERT_EQ(rig.row(24), "24");
    RecordingRows rows;
    // Attached only after the numbered screen is drawn, so the erase that starts the drawing is
    // not recorded.
    rig.t.rowObserver = &rows;
    rig.feed(c.bytes);
    EXPECT_EQ(rows.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenRows, testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    // gtest does not allow the spaces and colons of these names in a test name.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(ScreenRows, AStreamOfLinesTellsEachRowOnceInOrder) {
    Rig rig;
    RecordingRows rows;
    rig.t.rowObserver = &rows;
    std::string s;
    for (int i = 1; i <= 500; ++i) s += "line " + std::to_string(i) + "\n";
    rig.feed(s);
    ASSERT_EQ(rows.events.size(), 500u - 23u);
    for (size_t i = 0; i < rows.events.size(); ++i) EXPECT_EQ(rows.events[i], "scrolled line " + std::to_string(i + 1));
}

}  // namespace
}  // namespace zemu::test
