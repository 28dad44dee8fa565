// Screenshots of the screen: the HTML page and the PNG image.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/snapshot/screenshot_font.h"
#include "host/snapshot/screenshot_html.h"
#include "host/snapshot/screenshot_look.h"
#include "host/snapshot/screenshot_png.h"
#include "pc/types.h"
#include "png_image.h"
#include "run_binary.h"
#include "tiny_font.h"

namespace zemu::test {
namespace {

using host::BitmapFont;
using host::cellLook;
using host::cursorLines;

// Checks how a text page of character and attribute bytes becomes a picture. Page builds such a
// screen in memory, and view() lends it, with a cursor, to the HTML and PNG writers. The tests go
// from the parts to the whole: attributes to colours, cursor shapes to scan lines, decoded PNG
// pixels, font files, HTML text, and lastly the zemu binary replaying a capture. A view points
// into its Page, so the Page has to outlive it.
struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(pc::kPageBytes, 0);
    Page() {
        for (size_t i = 0; i < bytes.size(); i += 2) bytes[i] = ' ', bytes[i + 1] = 0x07;
    }
    void put(int col, int row, uint8_t ch, uint8_t attr) {  // 1-based
        // Cells lie row by row, two bytes each: column 80 of row 25 is cell 24 * 80 + 79 = 1999,
        // bytes 3998 and 3999. No range is checked, so callers keep to columns 1 to 80 and rows 1
        // to 25.
        bytes[size_t(((row - 1) * 80 + col - 1) * 2)] = ch;
        bytes[size_t(((row - 1) * 80 + col - 1) * 2 + 1)] = attr;
    }
    // The default shape has bit 5 of its start byte set, which hides the cursor.
    pc::ScreenView view(int col, int row, uint16_t shape = 0x2000) const {
        pc::ScreenView v;
        v.page = bytes.data();
        v.cursorCol = uint8_t(col - 1);
        v.cursorRow = uint8_t(row - 1);
        v.cursorShape = shape;
        return v;
    }
};

// In colour the low four bits pick the foreground and bits 4 to 6 the background: 0x1E is 14 on 1,
// yellow on blue. In monochrome the byte selects a style instead: 0x01 is underlined grey, not
// blue, and 0x70 is reversed.
TEST(ScreenshotLook, ColourAndMonochromeReadingsOfTheAttribute) {
    struct Case {
        uint8_t attribute;
        bool mono;
        uint32_t fg, bg;
        bool underline, blink;
    } cases[] = {
        {0x07, false, 0xAAAAAA, 0x000000, false, false},
        {0x1E, false, 0xFFFF55, 0x0000AA, false, false},
        {0xF1, false, 0x0000AA, 0xAAAAAA, false, true},   // bit 7 blinks; it is no bright background
        {0x78, false, 0x555555, 0xAAAAAA, false, false},
        {0x07, true, 0xAAAAAA, 0x000000, false, false},
        {0x0F, true, 0xFFFFFF, 0x000000, false, false},
        {0x01, true, 0xAAAAAA, 0x000000, true, false},
        {0x70, true, 0x000000, 0xAAAAAA, false, false},
        {0x00, true, 0x000000, 0x000000, false, false},
        {0x81, true, 0xAAAAAA, 0x000000, true, true},
    };
    for (const Case& c : cases) {
        auto look = cellLook(c.attribute, c.mono);
        // The attribute is cast because a uint8_t would print as a character; the mono flag
        // follows as the last digit.
        EXPECT_EQ(look.foreground, c.fg) << int(c.attribute) << c.mono;
        EXPECT_EQ(look.background, c.bg) << int(c.attribute) << c.mono;
        EXPECT_EQ(look.underline, c.underline) << int(c.attribute) << c.mono;
        EXPECT_EQ(look.blink, c.blink) << int(c.attribute) << c.mono;
    }
}

// The high byte is the first line, the low byte the last. In a 16-line cell 0x0607 is doubled, 6 *
// 2 = 12 to 7 * 2 + 1 = 15, while 0x0B0D stays 11 to 13. 0x0C01 gives two runs, the upper one
// first: 0 to 1, then 12 to 15.
TEST(ScreenshotLook, CursorShapesBecomeScanLines) {
    struct Case {
        uint16_t shape;
        bool visible;
        int runs, first0, last0, first1, last1;
    } cases[] = {
        {0x0607, true, 1, 12, 15, 0, 0},  // the power-on shape of an 8-line cell, scaled
        {0x0F0F, true, 1, 15, 15, 0, 0},
        {0x000F, true, 1, 0, 15, 0, 0},
        {0x0B0D, true, 1, 11, 13, 0, 0},
        {0x600F, false, 0, 0, 0, 0, 0},
        {0x6B0D, false, 0, 0, 0, 0, 0},
        {0x0C01, true, 2, 0, 1, 12, 15},  // start past end wraps round the cell
    };
    for (const Case& c : cases) {
        auto l = cursorLines(c.shape, 16);
        EXPECT_EQ(l.visible, c.visible) << std::hex << c.shape;
        EXPECT_EQ(l.runs, c.runs) << std::hex << c.shape;
        // Bounds are compared just for runs that exist; the table's zeros for the others are
        // fillers.
        if (l.runs >= 1) {
            EXPECT_EQ(std::make_pair(l.first[0], l.last[0]), std::make_pair(c.first0, c.last0)) << std::hex << c.shape;
        }
        if (l.runs == 2) {
            EXPECT_EQ(std::make_pair(l.first[1], l.last[1]), std::make_pair(c.first1, c.last1)) << std::hex << c.shape;
        }
    }
}

TEST(ScreenshotPng, DrawsGlyphsColoursAndTheCursorAtTheFontsCellSize) {
    Page page;
    page.put(1, 1, 0xDB, 0x1E);  // solid block, yellow on blue
    page.put(2, 1, 'A', 0x4F);   // one pixel, bright white on red
    page.put(80, 25, ' ', 0x20);
    page.put(3, 2, ' ', 0x07);
    const BitmapFont font = tinyFont();
    Image img = decodePng(host::screenshotPng(page.view(3, 2, 0x0203), font));
    ASSERT_EQ(img.width, 640u);
    ASSERT_EQ(img.height, 100u);
    EXPECT_EQ(img.at(0, 0), 0xFFFF55u);
    EXPECT_EQ(img.at(7, 3), 0xFFFF55u);
    EXPECT_EQ(img.at(8, 0), 0xFFFFFFu);
    EXPECT_EQ(img.at(9, 0), 0xAA0000u);
    EXPECT_EQ(img.at(639, 99), 0x00AA00u);
    // Cursor in column 3, row 2: lines 2 and 3 of the 4-line cell, in the
    // cell's foreground colour.
    EXPECT_EQ(img.at(16, 5), 0x000000u);
    EXPECT_EQ(img.at(16, 6), 0xAAAAAAu);
    EXPECT_EQ(img.at(23, 7), 0xAAAAAAu);
    // Hidden cursor: nothing drawn.
    Image hidden = decodePng(host::screenshotPng(page.view(3, 2, 0x2607), font));
    // This pixel lies in the lines the visible cursor filled above; bit 5 of the start byte 0x26
    // keeps it black.
    EXPECT_EQ(hidden.at(16, 7), 0x000000u);
}

TEST(ScreenshotPng, ReadsPsfFontsOfBothVersions) {
    std::string error;
    // Each font is made at its full size and its header written in: a
    // vector grown after its first bytes trips GCC 12's array-bounds check
    // in optimised builds.
    std::vector<uint8_t> v1(4 + 256 * 2, 0);
    const uint8_t header1[] = {0x36, 0x04, 0x00, 2};
    std::copy(std::begin(header1), std::end(header1), v1.begin());
    // Glyphs follow the 4-byte header, one byte a row here. The high bit is the leftmost pixel, so
    // 0x81 lights pixels 0 and 7.
    v1[4 + 'A' * 2] = 0x81;
    auto f1 = host::parsePsfFont(v1, error);
    ASSERT_TRUE(f1) << error;
    EXPECT_EQ(f1->width, 8);
    EXPECT_EQ(f1->height, 2);
    EXPECT_TRUE(f1->pixel('A', 0, 0));
    EXPECT_TRUE(f1->pixel('A', 7, 0));
    EXPECT_FALSE(f1->pixel('A', 1, 0));

    // Version 2, 10 pixels wide: two bytes a row.
    std::vector<uint8_t> v2(32 + 256 * 6, 0);
    const uint32_t header2[] = {0x864AB572u, 0, 32, 0, 256, 2 * 3, 3, 10};
    for (size_t i = 0; i < 8; ++i)
        for (size_t b = 0; b < 4; ++b) v2[i * 4 + b] = uint8_t(header2[i] >> (8 * b));
    // Pixel 9 is the second bit from the left in the row's second byte: 0x80 >> 1 = 0x40.
    v2[32 + 'B' * 6 + 2 * 2 + 1] = 0x40;  // row 2, pixel 9
    auto f2 = host::parsePsfFont(v2, error);
    ASSERT_TRUE(f2) << error;
    EXPECT_EQ(f2->width, 10);
    EXPECT_TRUE(f2->pixel('B', 9, 2));
    EXPECT_FALSE(f2->pixel('B', 8, 2));

    EXPECT_FALSE(host::parsePsfFont({1, 2, 3, 4, 5}, error));
    EXPECT_EQ(error, "not a PSF font");
    // The header still promises 256 glyphs of two bytes, 516 bytes with itself, so the start is
    // valid but glyphs are missing.
    v1.resize(100);
    EXPECT_FALSE(host::parsePsfFont(v1, error));
    EXPECT_NE(error.find("cut short"), std::string::npos);
    EXPECT_FALSE(host::loadPsfFont("/nonexistent/font.psf", error));
    EXPECT_NE(error.find("/nonexistent/font.psf"), std::string::npos);
}

TEST(ScreenshotHtml, ShowsTextColoursBlinkAndCursor) {
    Page page;
    page.put(1, 1, '<', 0x1E);
    page.put(2, 1, '&', 0x1E);
    page.put(3, 1, 0xC9, 0x9E);  // blinking double corner
    page.put(1, 25, 'Z', 0x0F);
    std::string html = host::screenshotHtml(page.view(5, 3, 0x000F));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(html.find("<link"), std::string::npos);  // self-contained
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<span style=\"color:#FFFF55;background:#0000AA\">&lt;&amp;</span>"), std::string::npos);
    // The colours match the two cells before it, but blinking sets this cell apart: it gets its
    // own span, with the text inside b.
    EXPECT_NE(html.find("<span style=\"color:#FFFF55;background:#0000AA\"><b>\u2554</b></span>"), std::string::npos);
    EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
    // The block cursor covers the whole cell of column 5, row 3.
    const size_t row3 = [&] {
        // Finds the third opening div, which stands for row 3. Each search starts one past the
        // last hit; the doctype at position 0 makes starting at 1 harmless.
        size_t at = 0;
        for (int i = 0; i < 3; ++i) at = html.find("<div>", at + 1);
        return at;
    }();
    const size_t cursor = html.find("<span class=\"cursor\"");
    // npos would pass the greater-than check below, so a missing cursor has to stop the test here.
    ASSERT_NE(cursor, std::string::npos);
    EXPECT_GT(cursor, row3);
    EXPECT_LT(cursor, html.find("<div>", row3 + 1));
    EXPECT_NE(html.find("<i style=\"top:0em;height:1em\"></i>", cursor), std::string::npos);
    EXPECT_NE(html.find(">Z"), std::string::npos);  // row 25 is part of the picture
    EXPECT_EQ(host::screenshotHtml(page.view(5, 3, 0x2000)).find("class=\"cursor\""), std::string::npos);
}

TEST(ScreenshotBinary, PngAndHtmlOfAReplayToStandardOutputOrAFile) {
    std::string cap = tempFile("shot.cap", "Hello\r\n");
    auto png = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump=png"});
    ASSERT_EQ(png.status, 0) << png.err;
    Image img = decodePng(png.out);
    EXPECT_EQ(img.width, 640u);  // the console font's 8 x 16 cells
    EXPECT_EQ(img.height, 400u);
    // Counts lit pixels in the first five cells of row 1, 5 * 8 wide and 16 high, where the five
    // letters stand.
    uint32_t lit = 0;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 40; ++x) lit += img.at(x, y) != 0;
    EXPECT_GT(lit, 40u);  // "Hello" is drawn

    std::string file = tempFile("shot.html", "");
    auto html = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump=html", "--dump-file=" + file});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_EQ(html.out, "");
    std::ifstream in(file);
    std::string page((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(page.find("Hello"), std::string::npos);

    auto bad = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump-file=" + file});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--dump-file needs --dump"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace zemu::test
