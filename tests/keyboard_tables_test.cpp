// The default key tables, macros and fixed keys, checked against the keys'
// names and what a keyboard manual says they send.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "host/keyboard/key_names.h"
#include "support.h"
#include "terminal/keyboard/keyboard_translation.h"

namespace zemu::test {
namespace {

// What the named keys send, as a keyboard manual writes it and by the PC
// key names the binding knows (an independent list of the extended codes):
// "RS q" is 1Eh then "q", "^A" a control character, "CR" and "LF" line
// ends, "NUL" 00h, "rule" the table's rule for the code (RS or ESC and the
// code itself). A row covers its first key and the keys after it in the
// PC's order of codes; a token ending in "+" counts up from key to key,
// and "*" stands for the key's character in `each`.
struct KeyRow {
    const char* firstKey;
    int count;
    const char* dg;
    const char* ansi;
    const char* each = "";
};

// clang-format off
const KeyRow kNamedRows[] = {
    // first key       keys  KeyTableDg      KeyTableAnsi
    {"F1",             10,   "RS q+",        "^A @+ CR"},
    {"Shift-F1",       10,   "RS a+",        "^A P+ CR"},
    {"Ctrl-F1",        6,    "RS 1+",        "^A Z+ CR"},
    {"Ctrl-F7",        4,    "RS 7+",        "^A p+ CR"},
    {"Alt-F1",         6,    "RS J+",        "^A J+ CR"},
    {"Alt-F7",         1,    "^A P",         "^A P CR"},
    {"Alt-F8",         3,    "RS Q+",        "^A Q+ CR"},
    {"F11",            1,    "RS {",         "rule"},
    {"F12",            1,    "RS |",         "rule"},
    {"Shift-F11",      1,    "RS k",         "rule"},
    {"Shift-F12",      1,    "RS l",         "rule"},
    {"Ctrl-F11",       1,    "RS ;",         "rule"},
    {"Ctrl-F12",       1,    "RS <",         "rule"},
    {"Alt-F11",        1,    "RS +",         "rule"},
    {"Alt-F12",        1,    "RS ,",         "rule"},
    {"Shift-Tab",      1,    "RS I",         "ESC I"},
    {"Home",           1,    "^H",           "RS"},
    {"Up",             1,    "^W",           "^K"},
    {"PgUp",           1,    "RS ]",         "ESC \xAD"},
    {"Left",           1,    "^Y",           "^H"},
    {"Right",          1,    "^X",           "^L"},
    {"End",            1,    "RS ^",         "rule"},
    {"Down",           1,    "^Z",           "^V"},
    {"PgDn",           1,    "RS _",         "ESC \xB5"},
    {"Ins",            1,    "RS J",         "ESC q"},
    {"Del",            1,    "RS K",         "ESC W"},
    {"Ctrl-Left",      1,    "RS ^H",        "^A ^H CR"},
    {"Ctrl-Right",     1,    "RS ^L CR",     "^A ^L CR"},
    {"Ctrl-End",       1,    "RS T",         "ESC T"},
    {"Ctrl-PgDn",      1,    "RS 5",         "ESC 6"},
    {"Ctrl-PgUp",      1,    "RS 4",         "ESC 7"},
    {"Ctrl-Ins",       1,    "rule",         "ESC R"},
    {"Ctrl-Tab",       1,    "rule",         "ESC E"},
    {"Alt-Tab",        1,    "RS F [",       "ESC E"},
    {"Alt-1",          1,    "^A 1",         "^A 1 CR"},
    {"Alt-2",          8,    "RS 2+",        "^A 2+ CR"},
    {"Alt-0",          1,    "NUL NUL",      "NUL NUL"},
    {"Alt-minus",      1,    "^A -",         "^A - CR"},
    {"Alt-=",          1,    "RS = CR",      "^A = CR"},
    // Keys named by their codes: a standard key the binding has no name
    // for, or no standard key at all.
    {"ext:0",          1,    "RS {",         "^A J CR"},
    {"ext:1",          9,    "RS ^A",        "ESC ^A"},
    {"ext:42",         1,    "RS ^A",        "ESC ^A"},
    {"ext:43",         1,    "^A \\ LF",     "^A \\ LF"},       // Alt-backslash
    {"ext:51",         2,    "RS ^A",        "ESC ^A"},         // Alt-comma, Alt-period
    {"ext:53",         6,    "RS ^M+",       "ESC ^M+"},        // Alt-/ .. Alt-keypad *
    {"ext:69",         1,    "RS {",         "^A j CR"},
    {"ext:114",        1,    "RS ^A",        "ESC P"},          // Ctrl-PrtSc
    {"ext:150",        1,    "rule",         "LF"},             // Ctrl-keypad *
    {"ext:156",        1,    "rule",         "ESC j"},
    {"ext:166",        1,    "RS R",         "ESC R"},          // Alt-keypad Enter
    {"ext:220",        12,   "rule",         "^A * CR",   "!@#$%^&8*(_+"},
    {"ext:246",        1,    "rule",         "ESC R"},
    {"ext:248",        1,    "rule",         "ESC E"},
};

// Codes that hold RS k and ESC k in both tables.
const std::pair<int, int> kByRule[] = {
    {10, 14}, {26, 29}, {39, 41}, {50, 50}, {70, 70}, {74, 74}, {76, 76}, {78, 78}, {119, 119},
    {141, 145}, {147, 147}, {149, 149}, {151, 155}, {157, 164}, {167, 219}, {232, 245}, {247, 247},
    {249, 255},
};
// clang-format on

enum class Table { Dg, Ansi };

uint8_t codeOf(const std::string& keyName) {
    std::optional<pc::KeyCode> k = host::keyByName(keyName);
    if (!k || k->ch != 0) throw std::invalid_argument("no extended key " + keyName);
    return k->ext;
}

std::string rule(Table table, int code) { return bytes({table == Table::Dg ? 0x1E : 0x1B, code}); }

// The bytes a row's pattern gives its key n (0 for the first).
std::string expected(std::string_view pattern, Table table, int code, int n, char each) {
    if (pattern == "rule") return rule(table, code);
    std::string out;
    std::istringstream words{std::string(pattern)};
    for (std::string w; words >> w;) {
        int step = 0;
        if (w.size() > 1 && w.back() == '+') {
            w.pop_back();
            step = n;
        }
        int b;
        if (w == "RS") b = 0x1E;
        else if (w == "ESC") b = 0x1B;
        else if (w == "NUL") b = 0x00;
        else if (w == "CR") b = 0x0D;
        else if (w == "LF") b = 0x0A;
        else if (w == "*") b = uint8_t(each);
        else if (w.size() == 2 && w[0] == '^') b = w[1] & 0x1F;
        else if (w.size() == 1) b = uint8_t(w[0]);
        else throw std::invalid_argument("unknown word " + w);
        out += char(b + step);
    }
    return out;
}

std::string definitionIn(const Terminal& t, Table table, int code) {
    return table == Table::Dg ? t.KeyTableDg[size_t(code)].str() : t.KeyTableAnsi[size_t(code)].str();
}

// Alt and a letter sends ^A, the letter and LF; Alt-I has no LF and
// Alt-M follows the rule.
std::string altLetter(Table table, char letter, int code) {
    if (letter == 'M') return rule(table, code);
    return letter == 'I' ? bytes({0x01, 'I'}) : bytes({0x01, letter, 0x0A});
}

std::string hex(std::string_view s) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        h += kDigits[c >> 4];
        h += kDigits[c & 15];
    }
    return h;
}

std::set<int> namedCodes() {
    std::set<int> named;
    for (const KeyRow& r : kNamedRows)
        for (int n = 0; n < r.count; ++n) named.insert(codeOf(r.firstKey) + n);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter != 'M') named.insert(codeOf(std::string("Alt-") + letter));
    return named;
}

TEST(DefaultKeyTables, EveryNamedKeyHoldsWhatItsNameSays) {
    Rig rig;
    std::set<int> seen;
    for (const KeyRow& r : kNamedRows) {
        ASSERT_TRUE(*r.each == 0 || std::string_view(r.each).size() == size_t(r.count)) << r.firstKey;
        for (int n = 0; n < r.count; ++n) {
            int code = codeOf(r.firstKey) + n;
            EXPECT_TRUE(seen.insert(code).second) << "named twice: " << code;
            char each = *r.each ? r.each[n] : 0;
            EXPECT_EQ(definitionIn(rig.t, Table::Dg, code), expected(r.dg, Table::Dg, code, n, each))
                << r.firstKey << " + " << n << " (DG)";
            EXPECT_EQ(definitionIn(rig.t, Table::Ansi, code), expected(r.ansi, Table::Ansi, code, n, each))
                << r.firstKey << " + " << n << " (ANSI)";
        }
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        int code = codeOf(std::string("Alt-") + letter);
        EXPECT_EQ(definitionIn(rig.t, Table::Dg, code), altLetter(Table::Dg, letter, code)) << "Alt-" << letter;
        EXPECT_EQ(definitionIn(rig.t, Table::Ansi, code), altLetter(Table::Ansi, letter, code)) << "Alt-" << letter;
    }
}

TEST(DefaultKeyTables, EveryOtherKeyFollowsTheRule) {
    std::set<int> named = namedCodes(), rule;
    for (auto [first, last] : kByRule)
        for (int k = first; k <= last; ++k) EXPECT_TRUE(rule.insert(k).second) << k;
    for (int k = 0; k < 256; ++k) EXPECT_NE(named.count(k), rule.count(k)) << "code " << k;

    Rig rig;
    for (int k : rule) {
        EXPECT_EQ(rig.t.KeyTableDg[size_t(k)].view(), bytes({0x1E, k})) << k;
        EXPECT_EQ(rig.t.KeyTableAnsi[size_t(k)].view(), bytes({0x1B, k})) << k;
    }
}

// A DASHER keyboard's cursor keys send the codes that move the DASHER's own
// cursor the same way.
TEST(DefaultKeyTables, DgCursorKeysSendTheDgCursorControls) {
    struct Case {
        const char* key;
        std::pair<int, int> from, to;
    } cases[] = {
        {"Up", {10, 10}, {10, 9}},   {"Down", {10, 10}, {10, 11}}, {"Left", {10, 10}, {9, 10}},
        {"Right", {10, 10}, {11, 10}}, {"Home", {10, 10}, {1, 1}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.install();
        rig.t.cursorCol = uint8_t(c.from.first);
        rig.t.cursorRow = uint8_t(c.from.second);
        rig.feed(rig.t.KeyTableDg[codeOf(c.key)].view());
        EXPECT_EQ(std::make_pair(int(rig.t.cursorCol), int(rig.t.cursorRow)), c.to) << c.key;
        EXPECT_EQ(rig.t.parserState, 0) << c.key;
    }
}

TEST(DefaultKeyTables, MacrosAndFixedKeys) {
    Rig rig;
    const Terminal& t = rig.t;
    EXPECT_EQ(t.macroStrings[0].view(), ",");
    EXPECT_EQ(t.macroStrings[1].view(), "++++\rATDT");
    for (int n = 2; n <= 9; ++n) EXPECT_TRUE(t.macroStrings[size_t(n)].empty()) << n;
    EXPECT_EQ(t.enterString.view(), "\r");
    EXPECT_EQ(t.backspaceCode, 0x7F);
    EXPECT_EQ(t.setupKey, 129);
    EXPECT_EQ(t.quitDefinition.view(), bytes({0x00, 0x71}));
    for (int k = 0; k < 256; ++k) {
        EXPECT_FALSE(isQuitDefinition(t, t.KeyTableDg[size_t(k)].view())) << k;
        EXPECT_FALSE(isQuitDefinition(t, t.KeyTableAnsi[size_t(k)].view())) << k;
    }
}

TEST(KeyTranslation, TableIsChosenByTheTypeInForceAndMacrosSitOnAltDigits) {
    Rig rig;
    Terminal& t = rig.t;
    for (TerminalType type : {TerminalType::D2, TerminalType::D215, TerminalType::D460})
        EXPECT_EQ(keyDefinition(t, type, 59), bytes({0x1E, 0x71}));
    EXPECT_EQ(keyDefinition(t, TerminalType::Ansi, 59), bytes({0x01, 0x40, 0x0D}));

    for (int n = 1; n <= 9; ++n) t.macroStrings[size_t(n)].assign("m" + std::to_string(n));
    for (int k = 120; k <= 128; ++k) EXPECT_EQ(macroForKey(t, uint8_t(k)), "m" + std::to_string(k - 119));
    for (int k : {0, 119, 129, 255}) EXPECT_EQ(macroForKey(t, uint8_t(k)), "") << k;
}

TEST(KeyTranslation, QuitDefinitionMatchesOnlyExactly) {
    Rig rig;
    Terminal& t = rig.t;
    struct Case {
        std::string definition;
        bool quits;
    } cases[] = {
        {bytes({0x00, 0x71}), true},
        {bytes({0x00, 0x71, 0x00}), false},
        {bytes({0x00}), false},
        {bytes({0x00, 0x51}), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isQuitDefinition(t, c.definition), c.quits) << hex(c.definition);
    t.quitDefinition.clear();
    EXPECT_TRUE(isQuitDefinition(t, ""));
}

}  // namespace
}  // namespace zemu::test
