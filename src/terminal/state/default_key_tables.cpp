// The settings block's default key tables and macros.
#include <array>
#include <string_view>

#include "terminal/state/keyboard_state.h"

namespace zemu {

namespace {

// One row of the default key tables, for the extended codes first..last.
// Each column is a byte pattern in hexadecimal:
//   "1E 49"                  the same bytes for every key of the row
//   "1E 71 to 1E 7A"         first and last key; the one byte that differs
//                            counts up from key to key
//   "1E 7B, 1E 7C"           one definition per key, in order
//   "01 L 0A"                L is the key's character in `keys`
//   "rule"                   1E k in the DG table, 1B k in the ANSI table
//   "same"                   (ANSI column) the bytes of the DG column
//   "-"                      left as the rows above made it
// Codes that no row names follow the rule.
struct DefaultRow {
    uint8_t first, last;
    std::string_view keys;  // the character of each key, for L
    std::string_view dg, ansi;
};

// clang-format off
constexpr DefaultRow kDefaultRows[] = {
    // code      keys           KeyTableDg          KeyTableAnsi
    {0,   0,   "",           "1E 7B",            "01 4A 0D"},
    {1,   9,   "",           "1E 01",            "1B 01"},              // Alt-Esc, Ctrl-2
    {15,  15,  "",           "1E 49",            "1B 49"},              // Shift-Tab
    {16,  25,  "QWERTYUIOP", "01 L 0A",          "same"},               // Alt-Q .. Alt-P
    {23,  23,  "",           "01 49",            "same"},               // Alt-I
    {30,  38,  "ASDFGHJKL",  "01 L 0A",          "same"},               // Alt-A .. Alt-L
    {42,  42,  "",           "1E 01",            "1B 01"},
    {43,  43,  "",           "01 5C 0A",         "same"},               // Alt-backslash
    {44,  49,  "ZXCVBN",     "01 L 0A",          "same"},               // Alt-Z .. Alt-N
    {51,  52,  "",           "1E 01",            "1B 01"},              // Alt-comma, Alt-period
    {53,  58,  "",           "1E 0D to 1E 12",   "1B 0D to 1B 12"},     // Alt-/, Alt-keypad *
    {59,  68,  "",           "1E 71 to 1E 7A",   "01 40 0D to 01 49 0D"},  // F1 .. F10
    {69,  69,  "",           "1E 7B",            "01 6A 0D"},
    {71,  71,  "",           "08",               "1E"},                 // Home
    {72,  72,  "",           "17",               "0B"},                 // Up
    {73,  73,  "",           "1E 5D",            "1B AD"},              // PgUp
    {75,  75,  "",           "19",               "08"},                 // Left
    {77,  77,  "",           "18",               "0C"},                 // Right
    {79,  79,  "",           "1E 5E",            "rule"},               // End
    {80,  80,  "",           "1A",               "16"},                 // Down
    {81,  81,  "",           "1E 5F",            "1B B5"},              // PgDn
    {82,  82,  "",           "1E 4A",            "1B 71"},              // Ins
    {83,  83,  "",           "1E 4B",            "1B 57"},              // Del
    {84,  93,  "",           "1E 61 to 1E 6A",   "01 50 0D to 01 59 0D"},  // Shift-F1 .. F10
    {94,  103, "",           "1E 31 to 1E 3A",   "-"},                  // Ctrl-F1 .. F10
    {94,  99,  "",           "-",                "01 5A 0D to 01 5F 0D"},
    {100, 103, "",           "-",                "01 70 0D to 01 73 0D"},
    {104, 113, "",           "1E 4A to 1E 53",   "01 4A 0D to 01 53 0D"},  // Alt-F1 .. F10
    {110, 110, "",           "01 50",            "-"},                  // Alt-F7
    {114, 114, "",           "1E 01",            "1B 50"},              // Ctrl-PrtSc
    {115, 115, "",           "1E 08",            "01 08 0D"},           // Ctrl-Left
    {116, 116, "",           "1E 0C 0D",         "01 0C 0D"},           // Ctrl-Right
    {117, 117, "",           "1E 54",            "1B 54"},              // Ctrl-End
    {118, 118, "",           "1E 35",            "1B 36"},              // Ctrl-PgDn
    {120, 120, "",           "01 31",            "01 31 0D"},           // Alt-1 (a macro key)
    {121, 128, "",           "1E 32 to 1E 39",   "01 32 0D to 01 39 0D"},  // Alt-2 .. Alt-9
    {129, 129, "",           "00 00",            "00 00"},              // Alt-0 (the set-up key)
    {130, 130, "",           "01 2D",            "01 2D 0D"},           // Alt-minus
    {131, 131, "",           "1E 3D 0D",         "01 3D 0D"},           // Alt-=
    {132, 132, "",           "1E 34",            "1B 37"},              // Ctrl-PgUp
    {133, 140, "",           "1E 7B, 1E 7C, 1E 6B, 1E 6C, 1E 3B, 1E 3C, 1E 2B, 1E 2C",
                                                 "rule"},               // F11, F12 and modified
    {146, 146, "",           "rule",             "1B 52"},              // Ctrl-Ins
    {148, 148, "",           "rule",             "1B 45"},              // Ctrl-Tab
    {150, 150, "",           "rule",             "0A"},                 // Ctrl-keypad *
    {156, 156, "",           "rule",             "1B 6A"},
    {165, 165, "",           "1E 46 5B",         "1B 45"},              // Alt-Tab
    {166, 166, "",           "1E 52",            "1B 52"},              // Alt-keypad Enter
    // L: 21 40 23 24 25 5E 26 38 2A 28 5F 2B
    {220, 231, "!@#$%^&8*(_+", "rule",           "01 L 0D"},
    {246, 246, "",           "rule",             "1B 52"},
    {248, 248, "",           "rule",             "1B 45"},
};
// clang-format on

struct KeyBytes {
    uint8_t size = 0;
    std::array<uint8_t, 6> bytes{};
};
using DefaultTable = std::array<KeyBytes, 256>;

enum class Column { Dg, Ansi };

// A malformed row stops the build: these throws are reached only while the
// tables are computed at compile time.
constexpr void malformed(bool bad) {
    if (bad) throw "malformed default key row";
}

constexpr uint8_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    malformed(true);
    return 0;
}

// "01 L 0A" for the key whose character is `letter`.
constexpr KeyBytes parseBytes(std::string_view text, char letter) {
    KeyBytes k;
    size_t i = 0;
    while (i < text.size()) {
        malformed(k.size == k.bytes.size());
        if (text[i] == 'L') {
            malformed(letter == 0);
            k.bytes[k.size++] = uint8_t(letter);
            i += 1;
        } else {
            malformed(i + 1 >= text.size());
            k.bytes[k.size++] = uint8_t(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
            i += 2;
        }
        if (i < text.size()) {
            malformed(text[i] != ' ');
            ++i;
        }
    }
    malformed(k.size == 0);
    return k;
}

constexpr KeyBytes ruleEntry(Column c, int k) {
    KeyBytes r;
    r.size = 2;
    r.bytes[0] = c == Column::Dg ? 0x1E : 0x1B;
    r.bytes[1] = uint8_t(k);
    return r;
}

// The definition of key `k` (first <= k <= last) by one row's pattern.
constexpr KeyBytes entryFor(const DefaultRow& row, std::string_view pattern, Column c, int k) {
    int n = k - row.first;
    int count = row.last - row.first + 1;
    if (pattern == "rule") return ruleEntry(c, k);
    if (size_t to = pattern.find(" to "); to != std::string_view::npos) {
        KeyBytes a = parseBytes(pattern.substr(0, to), 0);
        KeyBytes b = parseBytes(pattern.substr(to + 4), 0);
        malformed(a.size != b.size);
        int differing = 0;
        for (int i = 0; i < a.size; ++i) {
            if (a.bytes[size_t(i)] == b.bytes[size_t(i)]) continue;
            ++differing;
            malformed(b.bytes[size_t(i)] - a.bytes[size_t(i)] != count - 1);
            a.bytes[size_t(i)] = uint8_t(a.bytes[size_t(i)] + n);
        }
        malformed(differing != 1);
        return a;
    }
    if (pattern.find(", ") != std::string_view::npos) {
        size_t start = 0;
        for (int i = 0; i < n; ++i) {
            start = pattern.find(", ", start);
            malformed(start == std::string_view::npos);
            start += 2;
        }
        size_t end = pattern.find(", ", start);
        malformed(n == count - 1 && end != std::string_view::npos);
        return parseBytes(pattern.substr(start, end == std::string_view::npos ? end : end - start), 0);
    }
    if (!row.keys.empty()) malformed(row.keys.size() != size_t(count));
    return parseBytes(pattern, row.keys.empty() ? '\0' : row.keys[size_t(n)]);
}

constexpr DefaultTable buildDefaults(Column c) {
    DefaultTable table{};
    for (int k = 0; k < 256; ++k) table[size_t(k)] = ruleEntry(c, k);
    for (const DefaultRow& row : kDefaultRows) {
        std::string_view pattern = c == Column::Dg ? row.dg : row.ansi;
        if (pattern == "same") pattern = row.dg;
        if (pattern == "-") continue;
        malformed(row.last < row.first);
        for (int k = row.first; k <= row.last; ++k) {
            KeyBytes e = entryFor(row, pattern, c, k);
            malformed(e.size > (c == Column::Dg ? 3 : 6));
            table[size_t(k)] = e;
        }
    }
    return table;
}

constexpr DefaultTable kDefaultDg = buildDefaults(Column::Dg);
constexpr DefaultTable kDefaultAnsi = buildDefaults(Column::Ansi);

}  // namespace

KeyboardState::KeyboardState() {
    for (size_t k = 0; k < 256; ++k) {
        KeyTableDg[k].assign(kDefaultDg[k].bytes.data(), kDefaultDg[k].size);
        KeyTableAnsi[k].assign(kDefaultAnsi[k].bytes.data(), kDefaultAnsi[k].size);
    }
    macroStrings[0].assign(",");
    macroStrings[1].assign("++++\rATDT");
}

}  // namespace zemu
