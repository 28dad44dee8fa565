// The default key tables, macros and fixed keys, checked against a list
// of every named key written out byte by byte.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support.h"
#include "terminal/keyboard/keyboard_translation.h"

namespace zemu::test {
namespace {

// Definitions in hex, one per key, separated by blanks; a single one
// stands for every key of the range.
struct NamedRange {
    int first, last;
    const char* dg;
    const char* ansi;
};

// clang-format off
const NamedRange kNamed[] = {
    {0, 0,     "1E7B", "014A0D"},
    {1, 9,     "1E01", "1B01"},
    {15, 15,   "1E49", "1B49"},
    {16, 25,   "01510A 01570A 01450A 01520A 01540A 01590A 01550A 0149 014F0A 01500A",
               "01510A 01570A 01450A 01520A 01540A 01590A 01550A 0149 014F0A 01500A"},
    {30, 38,   "01410A 01530A 01440A 01460A 01470A 01480A 014A0A 014B0A 014C0A",
               "01410A 01530A 01440A 01460A 01470A 01480A 014A0A 014B0A 014C0A"},
    {42, 42,   "1E01", "1B01"},
    {43, 43,   "015C0A", "015C0A"},
    {44, 49,   "015A0A 01580A 01430A 01560A 01420A 014E0A",
               "015A0A 01580A 01430A 01560A 01420A 014E0A"},
    {51, 52,   "1E01", "1B01"},
    {53, 58,   "1E0D 1E0E 1E0F 1E10 1E11 1E12", "1B0D 1B0E 1B0F 1B10 1B11 1B12"},
    {59, 68,   "1E71 1E72 1E73 1E74 1E75 1E76 1E77 1E78 1E79 1E7A",
               "01400D 01410D 01420D 01430D 01440D 01450D 01460D 01470D 01480D 01490D"},
    {69, 69,   "1E7B", "016A0D"},
    {71, 71,   "08", "1E"},
    {72, 72,   "17", "0B"},
    {73, 73,   "1E5D", "1BAD"},
    {75, 75,   "19", "08"},
    {77, 77,   "18", "0C"},
    {79, 79,   "1E5E", "1B4F"},
    {80, 80,   "1A", "16"},
    {81, 81,   "1E5F", "1BB5"},
    {82, 82,   "1E4A", "1B71"},
    {83, 83,   "1E4B", "1B57"},
    {84, 93,   "1E61 1E62 1E63 1E64 1E65 1E66 1E67 1E68 1E69 1E6A",
               "01500D 01510D 01520D 01530D 01540D 01550D 01560D 01570D 01580D 01590D"},
    {94, 103,  "1E31 1E32 1E33 1E34 1E35 1E36 1E37 1E38 1E39 1E3A",
               "015A0D 015B0D 015C0D 015D0D 015E0D 015F0D 01700D 01710D 01720D 01730D"},
    {104, 113, "1E4A 1E4B 1E4C 1E4D 1E4E 1E4F 0150 1E51 1E52 1E53",
               "014A0D 014B0D 014C0D 014D0D 014E0D 014F0D 01500D 01510D 01520D 01530D"},
    {114, 114, "1E01", "1B50"},
    {115, 115, "1E08", "01080D"},
    {116, 116, "1E0C0D", "010C0D"},
    {117, 117, "1E54", "1B54"},
    {118, 118, "1E35", "1B36"},
    {120, 128, "0131 1E32 1E33 1E34 1E35 1E36 1E37 1E38 1E39",
               "01310D 01320D 01330D 01340D 01350D 01360D 01370D 01380D 01390D"},
    {129, 129, "0000", "0000"},
    {130, 130, "012D", "012D0D"},
    {131, 131, "1E3D0D", "013D0D"},
    {132, 132, "1E34", "1B37"},
    {133, 140, "1E7B 1E7C 1E6B 1E6C 1E3B 1E3C 1E2B 1E2C",
               "1B85 1B86 1B87 1B88 1B89 1B8A 1B8B 1B8C"},
    {146, 146, "1E92", "1B52"},
    {148, 148, "1E94", "1B45"},
    {150, 150, "1E96", "0A"},
    {156, 156, "1E9C", "1B6A"},
    {165, 165, "1E465B", "1B45"},
    {166, 166, "1E52", "1B52"},
    {220, 231, "1EDC 1EDD 1EDE 1EDF 1EE0 1EE1 1EE2 1EE3 1EE4 1EE5 1EE6 1EE7",
               "01210D 01400D 01230D 01240D 01250D 015E0D 01260D 01380D 012A0D 01280D 015F0D 012B0D"},
    {246, 246, "1EF6", "1B52"},
    {248, 248, "1EF8", "1B45"},
};

// Codes that hold 1E k and 1B k in both tables.
const std::pair<int, int> kByRule[] = {
    {10, 14}, {26, 29}, {39, 41}, {50, 50}, {70, 70}, {74, 74}, {76, 76}, {78, 78}, {119, 119},
    {141, 145}, {147, 147}, {149, 149}, {151, 155}, {157, 164}, {167, 219}, {232, 245}, {247, 247},
    {249, 255},
};
// clang-format on

std::vector<std::string> definitions(const char* hexList, int count) {
    std::vector<std::string> out;
    std::istringstream in(hexList);
    for (std::string word; in >> word;) {
        std::string b;
        for (size_t i = 0; i + 1 < word.size(); i += 2) b += char(std::stoi(word.substr(i, 2), nullptr, 16));
        out.push_back(b);
    }
    if (out.size() == 1) out.assign(size_t(count), out[0]);
    return out;
}

std::string hex(std::string_view s) {
    std::string h;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        h += buf;
    }
    return h;
}

TEST(DefaultKeyTables, EveryNamedKeyHoldsItsBytes) {
    Rig rig;
    for (const auto& r : kNamed) {
        int count = r.last - r.first + 1;
        auto dg = definitions(r.dg, count);
        auto ansi = definitions(r.ansi, count);
        ASSERT_EQ(dg.size(), size_t(count)) << r.first;
        ASSERT_EQ(ansi.size(), size_t(count)) << r.first;
        for (int k = r.first; k <= r.last; ++k) {
            EXPECT_EQ(hex(rig.t.KeyTableDg[size_t(k)].view()), hex(dg[size_t(k - r.first)])) << "DG " << k;
            EXPECT_EQ(hex(rig.t.KeyTableAnsi[size_t(k)].view()), hex(ansi[size_t(k - r.first)])) << "ANSI " << k;
        }
    }
}

TEST(DefaultKeyTables, EveryOtherKeyFollowsTheRule) {
    std::set<int> named, rule;
    for (const auto& r : kNamed)
        for (int k = r.first; k <= r.last; ++k) EXPECT_TRUE(named.insert(k).second) << "listed twice: " << k;
    for (auto [first, last] : kByRule)
        for (int k = first; k <= last; ++k) EXPECT_TRUE(rule.insert(k).second) << k;
    for (int k = 0; k < 256; ++k) EXPECT_NE(named.count(k), rule.count(k)) << "code " << k;

    Rig rig;
    for (int k : rule) {
        EXPECT_EQ(rig.t.KeyTableDg[size_t(k)].view(), bytes({0x1E, k})) << k;
        EXPECT_EQ(rig.t.KeyTableAnsi[size_t(k)].view(), bytes({0x1B, k})) << k;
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
