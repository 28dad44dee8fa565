// Key names as key scripts use them.
#include <gtest/gtest.h>

#include "host/keyboard/key_names.h"

namespace zemu::host {
namespace {

// Looks up key names, with modifiers or as plain numbers, and compares the codes; code: fills the
// character half and ext: the extended half. In Alt-- the second hyphen is the key itself, giving
// 130.
TEST(KeyNames, NamesAndTheirCodes) {
    struct Case {
        const char* name;
        pc::KeyCode key;
    } cases[] = {
        {"Enter", {13, 0}},       {"Backspace", {8, 0}},    {"F1", {0, 59}},        {"F10", {0, 68}},
        {"F12", {0, 134}},        {"Shift-F1", {0, 84}},    {"Ctrl-F12", {0, 138}}, {"Alt-F10", {0, 113}},
        {"Alt-X", {0, 45}},       {"Alt-0", {0, 129}},      {"Alt-9", {0, 128}},    {"Alt--", {0, 130}},
        {"Ctrl-c", {3, 0}},       {"Ctrl-PgUp", {0, 132}},  {"Alt-Up", {0, 152}},   {"Alt-Del", {0, 163}},
        {"Ctrl-Space", {0, 3}},   {"code:255", {255, 0}},   {"ext:148", {0, 148}},
    };
    for (const auto& c : cases) {
        auto k = keyByName(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(*k, c.key) << c.name;
    }
    // Near misses must give no key: 256 does not fit a byte, and ext: lacks its number.
    for (const char* bad : {"F13", "F0", "Alt-F13", "Meta-X", "code:256", "ext:", "Alt-xx", ""})
        EXPECT_FALSE(keyByName(bad)) << bad;
}

}  // namespace
}  // namespace zemu::host
