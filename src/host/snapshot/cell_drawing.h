// The text page's cells drawn as pixels with a bitmap font: what the PNG
// screenshot and the desktop window both show, so the two never differ.
#pragma once
#include <cstdint>
#include <vector>

#include "host/snapshot/screenshot_font.h"
#include "host/snapshot/screenshot_look.h"
#include "pc/peripherals.h"

namespace zemu::host {

// Pixels as 0xRRGGBB, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// How one cell is drawn beyond its character and attribute.
struct CellStyle {
    bool monochrome = false;
    bool textVisible = true;             // false: a blinking cell in its dark phase
    bool inverted = false;               // foreground and background swapped (a selection)
    const CursorLines* cursor = nullptr; // the cursor's scan lines, when it is drawn here
};

// A picture of 80 x 25 cells of the font's size, all black.
Picture screenPicture(const BitmapFont& font);
// Draws the cell of column col, row row (0-based) into the picture.
void drawCell(Picture& picture, const BitmapFont& font, int col, int row, uint8_t ch, uint8_t attribute,
              const CellStyle& style);
// The whole screen, blinking text and the cursor in their visible phase.
Picture drawScreen(const pc::ScreenView& view, const BitmapFont& font);

}  // namespace zemu::host
