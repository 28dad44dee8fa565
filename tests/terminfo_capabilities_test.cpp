// Every capability of the compiled zemu entries, as ncurses
// hands it to programs, sent through the interpreter and checked for the
// effect terminfo gives it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "host/snapshot/screenshot_look.h"
#include "host/text/cp437.h"
#include "support.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/startup/definition_file.h"
#include "terminal/state/serial_state.h"

// Last: term.h names every capability as a macro.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace zemu::test {
namespace {

// Runs the string capabilities of compiled terminfo entries through a simulated terminal and
// compares the resulting cursor, cells and attributes with fixed expectations. infocmp supplies
// the names, ncurses supplies the values, and runAll joins the two: names starting with k go to
// the key check, the others are looked up in a table of lambdas, where a missing name counts as a
// failure. Each capability gets a new Rig, so nothing leaks from one to the next. The entries
// share the current terminal of ncurses, so a value must be fetched with str() before tiparm
// expands it.
struct Caps {
    std::set<std::string> strings, flags;
    std::map<std::string, int> numbers;
};

// The capability names of the compiled entry, from infocmp.
Caps listCaps(const std::string& name) {
    Caps caps;
    // -1 puts one capability on a line, which the parser below depends on. -x adds the extended
    // names, without which kHOM5, kEND5, kLFT5 and kRIT5 would not be listed.
    std::string cmd = "infocmp -1 -x -A " ZEMU_TERMINFO_DIR " " + name;
    FILE* p = popen(cmd.c_str(), "r");
    // A failed start gives empty sets, which runAll turns into a test failure by asserting that
    // strings is not empty.
    if (!p) return caps;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        // Capability lines start with a tab. The comment and the line of terminal names do not, so
        // they are passed over.
        if (line.empty() || line[0] != '\t') continue;
        // Drops the tab and the closing comma: in "\tcols#80,\n" the last comma is at index 8, so
        // seven characters from index 1 give "cols#80". The last comma is searched for because a
        // string value may contain commas itself.
        line = line.substr(1, line.find_last_of(',') - 1);
        size_t eq = line.find('='), hash = line.find('#');
        // '=' is tested before '#', because a string value may contain a '#' and would otherwise
        // be taken for a number. A line with neither is a flag.
        if (eq != std::string::npos) caps.strings.insert(line.substr(0, eq));
        else if (hash != std::string::npos) caps.numbers[line.substr(0, hash)] = std::stoi(line.substr(hash + 1));
        else caps.flags.insert(line);
    }
    pclose(p);
    return caps;
}

// Loads the entry into ncurses so that tigetstr and tiparm give exactly
// what a program would send.
class Entry {
public:
    explicit Entry(const std::string& name) {
        // The third argument replaces a TERMINFO that is already set, so an installed entry of the
        // same name is not picked up instead. The setting stays for the rest of the process.
        setenv("TERMINFO", ZEMU_TERMINFO_DIR, 1);
        // setupterm wants an output descriptor, but here the entry is only read, so /dev/null will
        // do and can be closed right afterwards.
        int fd = open("/dev/null", O_WRONLY);
        int err = 0;
        TERMINAL* before = cur_term;
        // Because err is passed, setupterm reports a failure through its result; with a null
        // pointer it would print a message and end the test program.
        ok = setupterm(const_cast<char*>(name.c_str()), fd, &err) == OK;
        close(fd);
        if (ok) mine_ = cur_term;
        // Puts back the terminal that was current before, so constructing an Entry does not change
        // what another one's tiparm calls work on. mine_ has to be taken from cur_term before
        // this.
        set_curterm(before);
    }
    // mine_ is still null when loading failed, and then there is nothing to free.
    ~Entry() {
        if (mine_) del_curterm(mine_);
    }
    // The object owns its TERMINAL; a copy would free the same one a second time.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    // tiparm works on the current entry: callers use it after str().
    std::string str(const std::string& cap) const {
        // Leaves this entry current on return, which is what lets the caller expand the string
        // with tiparm.
        set_curterm(mine_);
        const char* s = tigetstr(const_cast<char*>(cap.c_str()));
        // tigetstr returns null for an absent capability and -1 for a name that is not a string
        // capability. Both become an empty string, which runAll rejects.
        return (s && s != reinterpret_cast<char*>(-1)) ? std::string(s) : std::string();
    }
    bool flag(const std::string& cap) const {
        set_curterm(mine_);
        // tigetflag gives 0 for an absent flag and -1 for a name that is not a flag; both count as
        // false.
        return tigetflag(const_cast<char*>(cap.c_str())) > 0;
    }
    bool ok = false;

private:
    TERMINAL* mine_ = nullptr;
};

// The rig with every row filled: row r holds 80 copies of letter 'a' + r - 1.
void fillScreen(Rig& r) {
    // Writes the page memory directly instead of feeding text, so the cursor, the current
    // attribute and any mode stay as they were. A different letter in each row shows which row
    // moved where after a scroll.
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col) {
            // Two bytes a cell, character first and attribute second, 80 cells a row: column 10 of
            // row 5 is at (4 * 80 + 9) * 2 = 658.
            uint8_t* p = r.t.page + ((row - 1) * 80 + col - 1) * 2;
            p[0] = uint8_t('a' + row - 1);
            p[1] = 0x0F;
        }
}

// Expected text of a row from fillScreen, or of part of it: filled(5, 1, 9) is nine times 'e',
// what is left after erasing from column 10.
std::string filled(int row, int from = 1, int to = 80) { return std::string(size_t(to - from + 1), char('a' + row - 1)); }

// Sets the position in the terminal state, counted from 1, without sending a sequence. A check
// therefore does not depend on cup working.
void at(Rig& r, int col, int row) {
    r.t.cursorCol = uint8_t(col);
    r.t.cursorRow = uint8_t(row);
}

// A macro so that a failure names the line of the calling check, and so that a message can be
// appended with <<. Comparing pairs prints column and row together.
#define EXPECT_CURSOR(r, col, row) \
    EXPECT_EQ(std::make_pair(int((r).t.cursorCol), int((r).t.cursorRow)), std::make_pair(col, row))

// Attribute byte of the next character written.
uint8_t attributeAfter(Rig& r, const std::string& s) {
    // The sequence goes in first, then the cursor is put at a known cell, since the sequence may
    // have moved it. The attribute is the high byte of the cell. Nothing is reset afterwards, so
    // several calls on one Rig build on each other.
    r.feed(s);
    at(r, 1, 20);
    r.feed("x");
    return uint8_t(r.cell(1, 20) >> 8);
}

uint16_t cursorShape(Rig& r) {
    pc::Regs regs;
    // Function 03h of the video BIOS returns the cursor's start and end scan lines in CH and CL,
    // so the shape is read back the way a PC program would see it.
    regs.ax = 0x0300;
    r.pc.int10(regs);
    return regs.cx;
}

// The glyphs terminfo's line-drawing names stand for (several where
// terminals commonly differ).
const std::map<char, std::set<char32_t>> kAcsGlyphs = {
    {'+', {U'→', U'►'}}, {',', {U'←', U'◄'}}, {'-', {U'↑', U'▲'}}, {'.', {U'↓', U'▼'}},
    {'0', {U'█'}},       {'`', {U'◆', U'♦'}}, {'a', {U'▒'}},       {'f', {U'°'}},
    {'g', {U'±'}},       {'h', {U'░'}},       {'j', {U'┘'}},       {'k', {U'┐'}},
    {'l', {U'┌'}},       {'m', {U'└'}},       {'n', {U'┼'}},       {'q', {U'─'}},
    {'t', {U'├'}},       {'u', {U'┤'}},       {'v', {U'┴'}},       {'w', {U'┬'}},
    {'x', {U'│'}},       {'y', {U'≤'}},       {'z', {U'≥'}},       {'{', {U'π'}},
    {'}', {U'£'}},       {'~', {U'·', U'∙', U'•'}},
};

// Each pair of acsc: the byte is shown as the glyph the name stands for,
// and takes one cell.
void checkAcsc(Rig& r, const std::string& acsc) {
    // The string is a list of name and byte pairs; an odd length would make the last step read
    // past the pair.
    ASSERT_EQ(acsc.size() % 2, 0u);
    for (size_t i = 0; i < acsc.size(); i += 2) {
        const char name = acsc[i];
        // Unsigned, because codes of 128 and above would otherwise become negative indexes into
        // kCp437.
        const uint8_t byte = uint8_t(acsc[i + 1]);
        auto want = kAcsGlyphs.find(name);
        ASSERT_NE(want, kAcsGlyphs.end()) << "no glyph known for acsc " << name;
        at(r, 10, 10);
        r.feed(std::string(1, char(byte)));
        // The byte must arrive in the cell unchanged; a code taken as a command would leave
        // something else there. The cursor check that follows also catches a glyph that takes no
        // cell or more than one.
        EXPECT_EQ(uint8_t(r.cell(10, 10)), byte) << name;
        EXPECT_CURSOR(r, 11, 10) << name;
        EXPECT_TRUE(want->second.count(host::kCp437[byte])) << "acsc " << name << " shows U+" << std::hex
                                                             << uint32_t(host::kCp437[byte]);
    }
}

// Extended key code of the PC key each key capability stands for.
const std::map<std::string, uint8_t> kKeyCodes = {
    {"kcbt", 15},  {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71},
    {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kf11", 133},
    {"kf12", 134}, {"kf23", 135}, {"kf24", 136}, {"kf35", 137}, {"kf36", 138}, {"kHOM5", 119},
    {"kEND5", 117}, {"kLFT5", 115}, {"kRIT5", 116},
};

uint8_t keyCodeFor(const std::string& cap) {
    // The table comes first because its names do not fit the arithmetic below: kf11, kf12, kf23,
    // kf24, kf35 and kf36 lie outside the runs, and a name such as khome has no number for stoi,
    // which would throw.
    if (auto it = kKeyCodes.find(cap); it != kKeyCodes.end()) return it->second;
    int n = std::stoi(cap.substr(2));  // kfN
    // Three runs of ten: kf1 gives 59 and kf10 gives 68, kf13 gives 84 and kf22 gives 93, kf25
    // gives 94 and kf34 gives 103. The gaps between the runs never get here, as the table has
    // answered them.
    if (n <= 10) return uint8_t(58 + n);   // F1..F10
    if (n <= 22) return uint8_t(71 + n);   // Shift-F1..F10: 84..93
    return uint8_t(69 + n);                // Ctrl-F1..F10: 94..103
}

using Check = std::function<void(Rig&, const Entry&, const std::string& value)>;

// Effects both entries share in meaning.
void checkKey(Rig& r, const std::string& cap, const std::string& value) {
    if (cap == "kbs") {
        EXPECT_EQ(value, std::string(1, char(r.t.backspaceCode)));  // Backspace sends backspaceCode
        return;
    }
    // Looks the key up for the terminal's current type, so runAll has to set the type and load any
    // definition file before this is called.
    EXPECT_EQ(std::string(keyDefinition(r.t, r.t.terminalType, keyCodeFor(cap))), value) << cap;
}

void checkMotion(Rig& r, const std::string& value, int fromCol, int fromRow, int toCol, int toRow) {
    // Refilled on each call, so a check can test several motions on one Rig. A motion that also
    // erases, prints or scrolls is caught by the row comparison at the end.
    fillScreen(r);
    at(r, fromCol, fromRow);
    r.feed(value);
    EXPECT_CURSOR(r, toCol, toRow);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.row(row), filled(row)) << "motion changed row " << row;
}

void checkCup(Rig& r, const std::string& cup) {
    // Rows and columns as cup takes them, from 0. Besides the corners they include numbers that
    // would be control codes if sent as plain bytes: 9 is tab, 10 and 13 are LF and CR, 17 and 19
    // are XON and XOFF.
    for (auto [row, col] : {std::pair{0, 0}, {9, 9}, {10, 13}, {17, 19}, {23, 79}, {12, 40}, {0, 79}, {23, 0}}) {
        // None of the targets is column 5, row 5, so a sequence that does nothing cannot pass.
        at(r, 5, 5);
        // Copied at once, because tiparm returns a buffer that its next call overwrites. The first
        // byte may be a control code that introduces the command; the ones after it may not.
        std::string bytes = tiparm(cup.c_str(), row, col);
        r.feed(bytes);
        EXPECT_CURSOR(r, col + 1, row + 1) << "cup " << row << "," << col;
        // The tty driver on the way expands tabs and may turn LF into CR LF.
        for (size_t i = 1; i < bytes.size(); ++i)
            EXPECT_FALSE(uint8_t(bytes[i]) < 0x20 || bytes[i] == 0x7F) << "cup " << row << "," << col << " byte " << i;
    }
}

void checkClear(Rig& r, const std::string& value) {
    fillScreen(r);
    at(r, 10, 5);
    r.feed(value);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.row(row), "") << row;
    EXPECT_CURSOR(r, 1, 1);
}

void checkEl(Rig& r, const std::string& value) {
    fillScreen(r);
    at(r, 10, 5);
    r.feed(value);
    // The cell under the cursor is erased too: columns 1 to 9 stay and 10 to 80 go. The rows above
    // and below show that the erasing keeps to its row.
    EXPECT_EQ(r.row(5), filled(5, 1, 9));
    EXPECT_EQ(r.row(4), filled(4));
    EXPECT_EQ(r.row(6), filled(6));
    EXPECT_CURSOR(r, 10, 5);
}

void checkEd(Rig& r, const std::string& value) {
    fillScreen(r);
    at(r, 10, 5);
    r.feed(value);
    EXPECT_EQ(r.row(4), filled(4));
    EXPECT_EQ(r.row(5), filled(5, 1, 9));
    for (int row = 6; row <= 24; ++row) EXPECT_EQ(r.row(row), "") << row;
    EXPECT_CURSOR(r, 10, 5);
}

void checkInd(Rig& r, const std::string& value) {
    fillScreen(r);
    at(r, 1, 24);
    r.feed(value);
    // Row 1 now shows what row 2 held, and so on down to row 23. Only the cursor's row is compared
    // afterwards, so the column is left open.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(r.row(row), filled(row + 1)) << row;
    EXPECT_EQ(r.row(24), "");
    EXPECT_EQ(r.t.cursorRow, 24);
}

void checkBell(Rig& r, const std::string& value) {
    const int before = r.display.bells;
    r.feed(value);
    // Exactly one more than before; the empty first row shows that the code was not also written
    // as a glyph.
    EXPECT_EQ(r.display.bells, before + 1);
    EXPECT_EQ(r.row(1), "");
}

// prelude: what brings the attribute to the type's normal (the DASHER power-up
// attribute is its normal).
// definitionFile, when given, is loaded into each terminal first: the key
// capabilities are then checked against what it set.
void runAll(const std::string& name, TerminalType terminalType, const std::string& prelude,
            const std::map<std::string, Check>& checks, const std::string& definitionFile = "") {
    Entry entry(name);
    ASSERT_TRUE(entry.ok) << "ncurses cannot load " << name << " from " ZEMU_TERMINFO_DIR;
    Caps caps = listCaps(name);
    // Without this an infocmp that could not run would leave the loop below with nothing to do,
    // and no capability would be checked.
    ASSERT_FALSE(caps.strings.empty());
    for (const std::string& cap : caps.strings) {
        SCOPED_TRACE(name + " " + cap);
        const std::string value = entry.str(cap);
        ASSERT_FALSE(value.empty());
        Rig r;
        if (!definitionFile.empty()) {
            r.host.files["KEYS.DEF"] = definitionFile;
            // The file is placed in the rig's host and then read by the terminal's own loader, so
            // the key tables are filled by the real parser. The type is assigned after the load
            // and so holds whatever the file contains.
            loadDefinitionFile(r.t, "KEYS.DEF");
        }
        r.t.terminalType = terminalType;
        // Sent after the type is set, since the same bytes mean different things to the DASHER and
        // ANSI interpreters.
        r.feed(prelude);
        if (cap[0] == 'k') {
            checkKey(r, cap, value);
            continue;
        }
        auto check = checks.find(cap);
        if (check == checks.end()) {
            // A capability added to an entry without a check fails here, while the loop goes on
            // with the remaining ones. An ASSERT inside a check likewise leaves only that check.
            ADD_FAILURE() << "no check for " << cap;
            continue;
        }
        check->second(r, entry, value);
    }
    // operator[] yields 0 for a number the entry does not have, so an absent cols or lines fails
    // the comparison as well.
    EXPECT_EQ(caps.numbers["cols"], 80);
    EXPECT_EQ(caps.numbers["lines"], 24);
}

// ANSI has red in bit 0 and blue in bit 2, the PC attribute the other way round; green stays in
// bit 1. So 1 (red) becomes 4, 3 (yellow) becomes 6 and 6 (cyan) becomes 3.
uint8_t pcColour(int ansi) { return uint8_t((ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2); }

// What every capability of the DASHER entries (zemu, zemu-unix) but the
// keys must do.
std::map<std::string, Check> dasherChecks() {
    return {
        {"bel", [](Rig& r, const Entry&, const std::string& v) { checkBell(r, v); }},
        {"cr", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 5); }},
        {"nel", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 6); }},
        {"ind", [](Rig& r, const Entry&, const std::string& v) { checkInd(r, v); }},
        {"ri",
         [](Rig& r, const Entry&, const std::string& v) {
             checkMotion(r, v, 10, 5, 10, 4);  // not on the top row: up
             fillScreen(r);
             at(r, 10, 1);
             r.feed(v);
             // On the top row the screen scrolls down instead: a blank row comes in at the top,
             // each letter moves one row down and the last row's letter is lost.
             EXPECT_EQ(r.row(1), "");
             for (int row = 2; row <= 24; ++row) EXPECT_EQ(r.row(row), filled(row - 1)) << row;
             EXPECT_CURSOR(r, 10, 1);
         }},
        {"home", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 1); }},
        {"ll", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 24); }},
        {"cup", [](Rig& r, const Entry&, const std::string& v) { checkCup(r, v); }},
        {"cuu1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 10, 4); }},
        {"cud1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 10, 6); }},
        {"cuf1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 11, 5); }},
        {"cub1",
         [](Rig& r, const Entry& e, const std::string& v) {
             checkMotion(r, v, 10, 5, 9, 5);
             ASSERT_TRUE(e.flag("bw"));
             checkMotion(r, v, 1, 5, 80, 4);  // bw: from column 1 to the end of the row above
         }},
        {"clear", [](Rig& r, const Entry&, const std::string& v) { checkClear(r, v); }},
        {"el", [](Rig& r, const Entry&, const std::string& v) { checkEl(r, v); }},
        {"ed", [](Rig& r, const Entry&, const std::string& v) { checkEd(r, v); }},
        {"dch1",
         [](Rig& r, const Entry&, const std::string& v) {
             r.feed("abcdef");
             at(r, 3, 1);
             r.feed(v);
             EXPECT_EQ(r.row(1), "abdef");
             EXPECT_CURSOR(r, 3, 1);
         }},
        {"smir",
         [](Rig& r, const Entry& e, const std::string& v) {
             r.feed("abcdef");
             at(r, 3, 1);
             r.feed(v + "XY");
             EXPECT_EQ(r.row(1), "abXYcdef");
             ASSERT_TRUE(e.flag("mir"));  // moving in insert mode inserts nothing
             // After "XY" the cursor is at column 5. One step right and two left bring it to
             // column 4, so Z goes in between X and Y.
             r.feed(e.str("cuf1") + e.str("cub1") + e.str("cub1") + "Z");
             EXPECT_EQ(r.row(1), "abXZYcdef");
         }},
        {"rmir",
         [](Rig& r, const Entry& e, const std::string& v) {
             r.feed("abcdef");
             at(r, 3, 1);
             // X is inserted before the c; once insert mode is off, Y and Z overwrite c and d,
             // leaving "ef" where it was.
             r.feed(e.str("smir") + "X" + v + "YZ");
             EXPECT_EQ(r.row(1), "abXYZef");
         }},
        {"blink", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x8F); }},
        {"dim", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x07); }},
        {"rev", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x78); }},
        {"smso", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x78); }},
        {"rmso",
         [](Rig& r, const Entry& e, const std::string& v) {
             EXPECT_EQ(attributeAfter(r, e.str("smso") + v), 0x0F);
             // Standout ends, underline stays.
             EXPECT_EQ(attributeAfter(r, e.str("smul") + e.str("smso") + v), 0x09);
         }},
        {"smul", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x09); }},
        {"rmul",
         [](Rig& r, const Entry& e, const std::string& v) {
             EXPECT_EQ(attributeAfter(r, e.str("smul") + v), 0x0F);
             EXPECT_EQ(attributeAfter(r, e.str("smul") + e.str("rev") + v), 0x78);  // reverse stays
         }},
        {"sgr0",
         [](Rig& r, const Entry& e, const std::string& v) {
             // The cases run one after another on the same Rig, each from the normal the last one
             // restored. The last, empty one shows that sgr0 does no harm when nothing is set.
             // Each tiparm result is copied into a string because the next call reuses its buffer.
             for (std::string before : {e.str("blink") + e.str("rev") + e.str("smul") + e.str("dim"),
                                        e.str("smul"), e.str("rev"), std::string(tiparm(e.str("setab").c_str(), 4)),
                                        std::string(tiparm(e.str("setaf").c_str(), 2)) + e.str("blink"), std::string()})
                 EXPECT_EQ(attributeAfter(r, before + v), 0x0F);
         }},
        {"sgr",
         [](Rig& r, const Entry&, const std::string& v) {
             // Goes through all combinations of the five attributes, one bit each, because sgr
             // sets them together and an error may show only in a certain mix.
             for (int bits = 0; bits < 32; ++bits) {
                 const bool so = bits & 1, ul = bits & 2, rev = bits & 4, blink = bits & 8, dim = bits & 16;
                 // Standout and reverse look the same, and underline is foreground 1, which
                 // reverse turns into background 1. Underline with reverse (bits 6) gives 0x10,
                 // and 0x18 with intensity; standout with blink (bits 9) gives 0xF8; underline
                 // with dim (bits 18) gives plain 0x01.
                 uint8_t want = ul && (so || rev) ? 0x10 : (so || rev) ? 0x70 : ul ? 0x01 : 0x07;
                 if (!dim) want |= 0x08;
                 if (blink) want |= 0x80;
                 // sgr must also switch off what is not asked for, which a start from normal would
                 // not show. The literal is in two pieces because \x1ED would be read as a single
                 // hex escape.
                 r.feed("\x0E\x1E" "D\x1C");  // start from blink, reverse and dim
                 EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), so, ul, rev, blink, dim, 0, 0, 0, 0)), want) << bits;
             }
         }},
        {"setaf",
         [](Rig& r, const Entry&, const std::string& v) {
             // The foreground changes, while intensity and the black background stay: colour 1
             // gives 0x0C.
             for (int c = 0; c < 8; ++c) EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), c)), 0x08 | pcColour(c)) << c;
         }},
        {"setab",
         [](Rig& r, const Entry&, const std::string& v) {
             // The colour goes into bits 4 to 6 and the bright white foreground stays: colour 1
             // gives 0x4F.
             for (int c = 0; c < 8; ++c)
                 EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), c)), 0x0F | pcColour(c) << 4) << c;
         }},
        {"setf",
         [](Rig& r, const Entry&, const std::string& v) {
             // setf and setb number colours in the PC's own bit order, so pcColour is not applied:
             // here 4 is red and gives 0x0C, where setaf needs 1.
             for (int c = 0; c < 8; ++c) EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), c)), 0x08 | c) << c;
         }},
        {"setb",
         [](Rig& r, const Entry&, const std::string& v) {
             for (int c = 0; c < 8; ++c) EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), c)), 0x0F | c << 4) << c;
         }},
        {"op",
         [](Rig& r, const Entry& e, const std::string& v) {
             // Red on cyan, 0x3C, so that op has both a foreground and a background to undo.
             std::string colours = std::string(tiparm(e.str("setaf").c_str(), 1)) + tiparm(e.str("setab").c_str(), 6);
             EXPECT_EQ(attributeAfter(r, colours + v), 0x0F);
         }},
        {"civis",
         [](Rig& r, const Entry&, const std::string& v) {
             r.feed(v);
             EXPECT_FALSE(host::cursorLines(cursorShape(r), 16).visible);
         }},
        {"cnorm",
         [](Rig& r, const Entry& e, const std::string& v) {
             // Hidden first, so the sequence has to bring the cursor back and not merely leave it
             // visible.
             r.feed(e.str("civis") + v);
             auto lines = host::cursorLines(cursorShape(r), 16);
             ASSERT_TRUE(lines.visible);
             EXPECT_EQ(lines.runs, 1);
             EXPECT_EQ(lines.last[0], 13);  // an underline in the lower part of the cell
             EXPECT_GE(lines.first[0], 8);
         }},
        {"cvvis",
         [](Rig& r, const Entry&, const std::string& v) {
             r.feed(v);
             auto lines = host::cursorLines(cursorShape(r), 16);
             ASSERT_TRUE(lines.visible);
             EXPECT_EQ(std::make_pair(lines.first[0], lines.last[0]), std::make_pair(0, 15));  // block
         }},
        {"is2",
         [](Rig& r, const Entry& e, const std::string& v) {
             ASSERT_TRUE(e.flag("am"));
             r.feed(v);
             at(r, 80, 5);
             r.feed("AB");
             EXPECT_EQ(uint8_t(r.cell(80, 5)), 'A');
             EXPECT_EQ(r.row(6), "B");  // auto-wrap: the next character starts the next row
             at(r, 80, 24);
             r.feed("CD");
             EXPECT_EQ(r.row(24), "D");  // and at the bottom the screen scrolls
             EXPECT_EQ(uint8_t(r.cell(80, 23)), 'C');
         }},
        {"rs2",
         [](Rig& r, const Entry& e, const std::string& v) {
             fillScreen(r);
             // Puts the terminal in a state a crashed program might leave, so that each part of
             // the reset has something to undo.
             r.feed(e.str("smir") + e.str("rev") + e.str("blink") + "\x1EN");  // and page-edit mode
             at(r, 10, 5);
             r.feed(v);
             for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.row(row), "") << row;
             EXPECT_CURSOR(r, 1, 1);
             // With insert mode still on, the X would push the text along and give "Xabc".
             r.feed("abc");
             at(r, 1, 1);
             r.feed("X");
             EXPECT_EQ(r.row(1), "Xbc");  // insert mode is off
             EXPECT_EQ(r.cell(1, 1) >> 8, 0x0F);
             at(r, 80, 3);
             r.feed("YZ");
             EXPECT_EQ(r.row(4), "Z");  // wraps
         }},
        {"acsc", [](Rig& r, const Entry&, const std::string& v) { checkAcsc(r, v); }},
    };
}

TEST(TerminfoCapabilities, DasherEntryDoesWhatItSays) { runAll("zemu", TerminalType::D460, "", dasherChecks()); }

TEST(TerminfoCapabilities, DasherEntryFlags) {
    Entry e("zemu");
    ASSERT_TRUE(e.ok);
    Rig r;
    EXPECT_TRUE(r.t.portTable[1].handshake & HandshakeXonXoff);  // xon: the terminal sends XOFF and XON
    EXPECT_TRUE(e.flag("xon"));
    // msgr: moving does not change the attribute characters get.
    ASSERT_TRUE(e.flag("msgr"));
    // The moves form a loop and end at home, after which attributeAfter writes its character. 0x78
    // is the reverse attribute set at the beginning.
    EXPECT_EQ(attributeAfter(r, e.str("rev") + e.str("cuf1") + e.str("cud1") + e.str("cub1") + e.str("cuu1") +
                                    tiparm(e.str("cup").c_str(), 3, 4) + e.str("home")),
              0x78);
    // Programs are not told that erased cells take the current background, nor that the wrap at
    // column 80 is held back; the is2 check relies on plain wrapping.
    EXPECT_FALSE(e.flag("bce"));
    EXPECT_FALSE(e.flag("xenl"));
}

// The same for the ANSI entries (zemu-ansi, zemu-ansi-unix).
std::map<std::string, Check> ansiChecks() {
    return {
        {"bel", [](Rig& r, const Entry&, const std::string& v) { checkBell(r, v); }},
        {"cr", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 5); }},
        {"nel", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 6); }},
        {"ind", [](Rig& r, const Entry&, const std::string& v) { checkInd(r, v); }},
        {"home", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 1, 1); }},
        {"cup", [](Rig& r, const Entry&, const std::string& v) { checkCup(r, v); }},
        {"vpa",
         [](Rig& r, const Entry&, const std::string& v) {
             // The parameter counts from 0 and the cursor from 1; column 10 has to survive.
             for (int row : {0, 9, 23}) checkMotion(r, tiparm(v.c_str(), row), 10, 5, 10, row + 1);
         }},
        {"cuu1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 10, 4); }},
        {"cud1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 10, 6); }},
        {"cuf1", [](Rig& r, const Entry&, const std::string& v) { checkMotion(r, v, 10, 5, 11, 5); }},
        {"cub1",
         [](Rig& r, const Entry& e, const std::string& v) {
             checkMotion(r, v, 10, 5, 9, 5);
             EXPECT_FALSE(e.flag("bw"));
             // Without bw a step left from column 1 must stay there, where the DASHER entries go
             // to the row above.
             checkMotion(r, v, 1, 5, 1, 5);
         }},
        {"cuu",
         [](Rig& r, const Entry&, const std::string& v) {
             checkMotion(r, tiparm(v.c_str(), 1), 10, 5, 10, 4);
             // The larger counts here and in the next three checks land exactly on the screen
             // edge: 5 - 4 = 1, 5 + 19 = 24, 10 + 70 = 80 and 10 - 9 = 1. No count goes past it.
             checkMotion(r, tiparm(v.c_str(), 4), 10, 5, 10, 1);
         }},
        {"cud",
         [](Rig& r, const Entry&, const std::string& v) {
             checkMotion(r, tiparm(v.c_str(), 1), 10, 5, 10, 6);
             checkMotion(r, tiparm(v.c_str(), 19), 10, 5, 10, 24);
         }},
        {"cuf",
         [](Rig& r, const Entry&, const std::string& v) {
             checkMotion(r, tiparm(v.c_str(), 1), 10, 5, 11, 5);
             checkMotion(r, tiparm(v.c_str(), 70), 10, 5, 80, 5);
         }},
        {"cub",
         [](Rig& r, const Entry&, const std::string& v) {
             checkMotion(r, tiparm(v.c_str(), 1), 10, 5, 9, 5);
             checkMotion(r, tiparm(v.c_str(), 9), 10, 5, 1, 5);
         }},
        {"clear", [](Rig& r, const Entry&, const std::string& v) { checkClear(r, v); }},
        {"el", [](Rig& r, const Entry&, const std::string& v) { checkEl(r, v); }},
        {"ed", [](Rig& r, const Entry&, const std::string& v) { checkEd(r, v); }},
        {"bold", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x0F); }},
        {"blink", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v), 0x87); }},
        {"rev", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v) & 0x70, 0x70); }},
        {"smso", [](Rig& r, const Entry&, const std::string& v) { EXPECT_EQ(attributeAfter(r, v) & 0x70, 0x70); }},
        {"rmso",
         [](Rig& r, const Entry& e, const std::string& v) {
             EXPECT_EQ(attributeAfter(r, e.str("smso") + v), 0x07);
             EXPECT_EQ(attributeAfter(r, e.str("blink") + e.str("smso") + v), 0x87);  // blink stays
         }},
        {"sgr0",
         [](Rig& r, const Entry& e, const std::string& v) {
             EXPECT_EQ(attributeAfter(r, e.str("bold") + e.str("blink") + e.str("rev") + v), 0x07);
         }},
        {"sgr",
         [](Rig& r, const Entry& e, const std::string& v) {
             for (int bits = 0; bits < 16; ++bits) {
                 const bool so = bits & 1, rev = bits & 2, blink = bits & 4, bold = bits & 8;
                 uint8_t want = 0x07;
                 if (bold) want |= 0x08;
                 // Reverse keeps blink, intensity and the lowest foreground bit and sets the
                 // background to 7: 0x07 becomes 0x71, and bold 0x0F becomes 0x79. With blink
                 // added below, standout, blink and bold (bits 13) give 0xF9.
                 if (so || rev) want = uint8_t((want & 0x89) | 0x70);
                 if (blink) want |= 0x80;
                 // Blink and reverse are on beforehand, so combinations without them show that sgr
                 // turns them off.
                 r.feed(e.str("blink") + e.str("rev"));
                 EXPECT_EQ(attributeAfter(r, tiparm(v.c_str(), so, 0, rev, blink, 0, bold, 0, 0, 0)), want) << bits;
             }
         }},
        {"acsc", [](Rig& r, const Entry&, const std::string& v) { checkAcsc(r, v); }},
    };
}

TEST(TerminfoCapabilities, AnsiEntryDoesWhatItSays) {
    // A second Entry just to read sgr0, which brings the attribute to 0x07, the normal that
    // ansiChecks expects. It can live beside the one in runAll, since each makes itself current
    // when asked for a string.
    Entry e("zemu-ansi");
    runAll("zemu-ansi", TerminalType::Ansi, e.str("sgr0"), ansiChecks());
}

// The Unix entries are the others with other keys: every capability is
// checked again, the keys against the tables the Unix key set fills.
TEST(TerminfoCapabilities, UnixKeyEntriesNameTheKeysOfTheUnixKeySet) {
    // Opened as binary so the definitions reach the loader byte for byte. A file that cannot be
    // opened reads as empty and fails the assertion.
    std::ifstream in(ZEMU_KEYS_DIR "/unix-keys.def", std::ios::binary);
    const std::string unixKeys(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(unixKeys.empty());
    {
        SCOPED_TRACE("zemu-unix");
        runAll("zemu-unix", TerminalType::D460, "", dasherChecks(), unixKeys);
    }
    {
        SCOPED_TRACE("zemu-ansi-unix");
        Entry e("zemu-ansi-unix");
        runAll("zemu-ansi-unix", TerminalType::Ansi, e.str("sgr0"), ansiChecks(), unixKeys);
    }
    // Each names the same things as its DASHER-keyboard twin, keys aside
    // (zemu-unix names no Ctrl-Left and Ctrl-Right: they are Meta-b and -f).
    for (auto [unix, twin] : {std::pair{"zemu-unix", "zemu"}, {"zemu-ansi-unix", "zemu-ansi"}}) {
        // Takes the set by value, because erasing the key names must not touch the caller's.
        // Comparing whole sets catches a capability missing from either entry.
        auto withoutKeys = [](std::set<std::string> caps) {
            std::erase_if(caps, [](const std::string& c) { return c[0] == 'k'; });
            return caps;
        };
        EXPECT_EQ(withoutKeys(listCaps(unix).strings), withoutKeys(listCaps(twin).strings)) << unix;
    }
    EXPECT_EQ(listCaps("zemu-unix").strings.count("kRIT5"), 0u);
}

TEST(TerminfoCapabilities, AnsiEntryFlags) {
    Entry e("zemu-ansi");
    ASSERT_TRUE(e.ok);
    Rig r;
    r.t.terminalType = TerminalType::Ansi;
    r.feed(e.str("sgr0"));
    EXPECT_FALSE(e.flag("am"));  // no wrap at power-up and no command for it
    at(r, 80, 5);
    r.feed("AB");
    // Without wrapping, the cursor stays in column 80 and B replaces A there; nothing reaches the
    // next row.
    EXPECT_EQ(uint8_t(r.cell(80, 5)), 'B');
    EXPECT_EQ(r.row(6), "");
    ASSERT_TRUE(e.flag("msgr"));
    // 0x71 and not 0x70, because reverse on this type keeps the lowest foreground bit, as the sgr
    // check works out.
    EXPECT_EQ(attributeAfter(r, e.str("rev") + e.str("cuf1") + e.str("cud1") + e.str("cub1") + e.str("cuu1") +
                                    tiparm(e.str("cup").c_str(), 3, 4) + e.str("home")),
              0x71);
}

}  // namespace
}  // namespace zemu::test
