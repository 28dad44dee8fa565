// The window's frame: drawn like the PNG screenshot, again only where a
// cell's look changed, with the adapter's blink phases, a selection and a
// notice over row 25.
#include <gtest/gtest.h>

#include <vector>

#include "host/snapshot/cell_drawing.h"
#include "host/window/blink_timing.h"
#include "host/window/window_frame.h"
#include "tiny_font.h"

namespace zemu::host::window {
namespace {

using test::tinyFont;

// An 80-column page of character and attribute byte pairs, with the view a frame is shown. The
// view points into the page's own storage, so put() changes what it sees at once, but a copied
// Screen would still point at the original's bytes.
struct Screen {
    std::vector<uint8_t> page = std::vector<uint8_t>(pc::kPageBytes, 0);
    pc::ScreenView view{};
    Screen() {
        for (size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
        view.page = page.data();
        // This shape hides the cursor, so a test that wants one drawn sets its own shape.
        view.cursorShape = 0x2000;
    }
    void put(int col, int row, uint8_t ch, uint8_t attr) {  // 0-based
        // Column 5 of row 3 is cell 245: its character is byte 490 and its attribute byte 491.
        page[size_t(row * 80 + col) * 2] = ch;
        page[size_t(row * 80 + col) * 2 + 1] = attr;
    }
};

using Spans = std::vector<WindowFrame::Span>;

// Cells here are 8 pixels wide and 4 high, so cell (3, 1) is sampled at x 27, y 4.
uint32_t cellPixel(const WindowFrame& f, int col, int row, int y = 0) { return f.picture().at(col * 8 + 3, row * 4 + y); }

TEST(WindowFrame, DrawsWhatTheScreenshotDrawsAndThenOnlyWhatChanged) {
    const BitmapFont font = tinyFont();
    Screen s;
    s.put(0, 0, 0xDB, 0x1E);
    s.put(5, 3, 0xDB, 0x4F);
    s.put(79, 24, 'x', 0x70);
    s.view.cursorCol = 10;
    s.view.cursorRow = 2;
    s.view.cursorShape = 0x0607;
    WindowFrame frame(font);
    frame.show(s.view);
    EXPECT_EQ(frame.update().size(), 25u);  // everything, the first time
    EXPECT_EQ(frame.picture().pixels, drawScreen(s.view, font).pixels);
    EXPECT_TRUE(frame.update().empty());

    s.put(7, 9, 0xDB, 0x02);
    s.put(9, 9, 'a', 0x07);
    s.view.cursorCol = 11;
    frame.show(s.view);
    // A span is a row with its first and last column, both included. Columns 7 and 9 changed, and
    // one span covers them along with the untouched column 8.
    EXPECT_EQ(frame.update(), (Spans{{2, 10, 11}, {9, 7, 9}}));  // the cursor's old and new cell, a row's changes
    EXPECT_EQ(frame.picture().pixels, drawScreen(s.view, font).pixels);

    s.view.cursorShape = 0x000F;
    frame.show(s.view);
    EXPECT_EQ(frame.update(), (Spans{{2, 11, 11}}));
    // No page byte changes here, yet all 25 rows must be redrawn.
    s.view.monochrome = true;
    frame.show(s.view);
    EXPECT_EQ(frame.update().size(), 25u);
    EXPECT_EQ(frame.picture().pixels, drawScreen(s.view, font).pixels);
}

TEST(WindowFrame, BlinkPhasesRedrawOnlyWhatBlinks) {
    const BitmapFont font = tinyFont();
    Screen s;
    // 0x9E is 0x1E plus the blink bit 0x80: foreground 14 on background 1 in both cells.
    s.put(3, 1, 0xDB, 0x9E);  // blinking yellow on blue
    s.put(4, 1, 0xDB, 0x1E);  // the same, steady
    s.view.cursorCol = 20;
    s.view.cursorRow = 5;
    s.view.cursorShape = 0x000F;  // a block: the whole cell in the foreground colour
    WindowFrame frame(font);
    frame.show(s.view);
    frame.update();
    EXPECT_TRUE(frame.cursorShown());
    EXPECT_TRUE(frame.textBlinks());
    EXPECT_EQ(cellPixel(frame, 3, 1), 0xFFFF55u);
    EXPECT_EQ(cellPixel(frame, 20, 5), 0xAAAAAAu);

    // The phase lists the cursor first, then text. Here the text goes dark while the cursor stays
    // lit, so only the blinking cell is redrawn.
    frame.setPhase({true, false});
    EXPECT_EQ(frame.update(), (Spans{{1, 3, 3}}));
    EXPECT_EQ(cellPixel(frame, 3, 1), 0x0000AAu);  // only the background
    EXPECT_EQ(cellPixel(frame, 4, 1), 0xFFFF55u);
    frame.setPhase({false, false});
    EXPECT_EQ(frame.update(), (Spans{{5, 20, 20}}));
    EXPECT_EQ(cellPixel(frame, 20, 5), 0x000000u);
    frame.setPhase({true, true});
    EXPECT_EQ(frame.update(), (Spans{{1, 3, 3}, {5, 20, 20}}));
    // The screenshot draws both cursor and blinking text lit, so the pictures can be compared only
    // in this phase.
    EXPECT_EQ(frame.picture().pixels, drawScreen(s.view, font).pixels);

    s.put(3, 1, 0xDB, 0x1E);
    s.view.cursorShape = 0x2000;  // hidden
    frame.show(s.view);
    EXPECT_FALSE(frame.cursorShown());
    EXPECT_FALSE(frame.textBlinks());
}

TEST(WindowFrame, SelectionAndNoticeAreDrawnOverTheScreen) {
    const BitmapFont font = tinyFont();
    Screen s;
    s.put(78, 2, 0xDB, 0x1E);
    WindowFrame frame(font);
    frame.show(s.view);
    frame.update();
    // The ends are cells 241 and 238, given in reverse. The selection includes both, so it takes
    // the last two cells of row 2 and the first two of row 3.
    frame.setSelection(Selection{3 * 80 + 1, 2 * 80 + 78});  // backwards across a row end
    EXPECT_EQ(frame.update(), (Spans{{2, 78, 79}, {3, 0, 1}}));
    EXPECT_EQ(cellPixel(frame, 78, 2), 0x0000AAu);  // colours swapped
    EXPECT_EQ(cellPixel(frame, 1, 3), 0xAAAAAAu);   // a blank in grey on black becomes grey
    EXPECT_EQ(cellPixel(frame, 2, 3), 0x000000u);

    frame.setNotice("\xDB");
    // The notice is one character long but takes the whole bottom row, the rest filled with grey.
    EXPECT_EQ(frame.update(), (Spans{{24, 0, 79}}));
    EXPECT_EQ(cellPixel(frame, 0, 24), 0x000000u);   // the solid glyph in black on grey
    EXPECT_EQ(cellPixel(frame, 1, 24), 0xAAAAAAu);

    frame.setSelection(std::nullopt);
    frame.setNotice({});
    frame.update();
    EXPECT_EQ(frame.picture().pixels, drawScreen(s.view, font).pixels);
}

// At 70 Hz eight frames last 114.3 ms and sixteen 228.6 ms, so 114 is still in the first cursor
// phase and 115 in the second. Both are lit again after 32 frames, 457.1 ms, hence at 458.
TEST(BlinkTiming, CursorEveryEightFramesTextEverySixteenAtSeventyHertz) {
    struct Case {
        uint64_t ms;
        bool cursor, text;
    } cases[] = {
        {0, true, true},     {114, true, true},  {115, false, true}, {228, false, true},
        {229, true, false},  {342, true, false}, {343, false, false}, {457, false, false}, {458, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blinkPhaseAt(c.ms), (BlinkPhase{c.cursor, c.text})) << c.ms;
    }
    // The next change is the first millisecond of the next phase.
    for (uint64_t ms : {0ull, 1ull, 114ull, 115ull, 1000ull, 123456ull}) {
        // True asks for the cursor's next change, false for the text's: from 0 these are 115 and
        // 229. The phase must flip exactly at the returned millisecond and, just before it, still
        // match the starting one.
        const uint64_t cursorChange = nextBlinkChange(ms, true);
        EXPECT_GT(cursorChange, ms);
        EXPECT_NE(blinkPhaseAt(cursorChange).cursor, blinkPhaseAt(cursorChange - 1).cursor) << ms;
        EXPECT_EQ(blinkPhaseAt(cursorChange - 1).cursor, blinkPhaseAt(ms).cursor) << ms;
        const uint64_t textChange = nextBlinkChange(ms, false);
        EXPECT_NE(blinkPhaseAt(textChange).text, blinkPhaseAt(textChange - 1).text) << ms;
        EXPECT_EQ(blinkPhaseAt(textChange - 1).text, blinkPhaseAt(ms).text) << ms;
    }
}

}  // namespace
}  // namespace zemu::host::window
