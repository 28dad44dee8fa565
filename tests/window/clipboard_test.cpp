// The clipboard's two directions: a selection of the screen as UTF-8, and
// pasted UTF-8 as the keys it types.
#include <gtest/gtest.h>

#include <vector>

#include "host/window/clipboard.h"
#include "pc/types.h"

namespace zemu::host::window {
namespace {

TEST(Clipboard, SelectionTextIsTheScreensGlyphsAsUtf8) {
    std::vector<uint8_t> page(pc::kPageBytes, 0);
    for (size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
    auto put = [&](int col, int row, std::string_view text) {
        for (char c : text) page[size_t(row * 80 + col++) * 2] = uint8_t(c);
    };
    put(2, 0, "ls -l");
    put(0, 1, "\xC9\xCD\xBB caf\x82 \x01");  // box corner and line, e acute, a smiley
    put(70, 2, "end");
    page[size_t(3 * 80) * 2] = 0;  // NUL shows as a blank

    EXPECT_EQ(selectionText(page.data(), {2, 6}), "ls -l");
    EXPECT_EQ(selectionText(page.data(), {6, 2}), "ls -l");  // dragged backwards
    EXPECT_EQ(selectionText(page.data(), {0, 79}), "  ls -l");  // trailing blanks dropped
    EXPECT_EQ(selectionText(page.data(), {80, 80 + 9}), "\u2554\u2550\u2557 caf\u00E9 \u263A");
    EXPECT_EQ(selectionText(page.data(), {4, 2 * 80 + 72}), " -l\n\u2554\u2550\u2557 caf\u00E9 \u263A\n" + std::string(70, ' ') + "end");
    EXPECT_EQ(selectionText(page.data(), {3 * 80, 3 * 80 + 5}), "");
}

TEST(Clipboard, PasteTypesWhatTheCodePageHasAndNoControlKeys) {
    struct Case {
        const char* name;
        std::string text, codes;
    } cases[] = {
        {"plain text", "echo hi", "echo hi"},
        {"line ends of every kind are Enter", "a\r\nb\nc\rd", "a\rb\rc\rd"},
        {"tab", "a\tb", "a\tb"},
        {"accents and box lines", "caf\u00E9 \u2500\u2502", "caf\x82 \xC4\xB3"},
        {"y diaeresis is 98h, never the shell escape", "\u00FF", "\x98"},
        {"a no-break space is a space", "a\u00A0b", "a b"},
        {"characters the code page lacks are dropped", "1\u20AC2\U0001F600", "12"},
        {"control characters and their glyphs are dropped", "a\x1b[2J\x03\u263A\u266A\u2302b", "a[2Jb"},
        {"broken UTF-8 is passed over", "a\xC3(b\xE2\x82", "a(b"},
    };
    for (const Case& c : cases) EXPECT_EQ(pasteCodes(c.text), c.codes) << c.name;
}

}  // namespace
}  // namespace zemu::host::window
