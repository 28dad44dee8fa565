/*
 * Paints text cells into a pixel array, either one at a time or as a whole screen. The caller's
 * style decides on the blink phase, inversion and cursor, so a single cell can be redrawn in
 * another state without touching its neighbours. The picture must have been made for the same
 * font, because cell positions are computed from the font's size and not checked.
 */
#include "host/snapshot/cell_drawing.h"

#include <utility>

namespace zemu::host {

Picture screenPicture(const BitmapFont& font) {
    Picture p;
    p.width = 80 * font.width;
    p.height = 25 * font.height;
    p.pixels.assign(size_t(p.width) * size_t(p.height), 0);
    return p;
}

void drawCell(Picture& picture, const BitmapFont& font, int col, int row, uint8_t ch, uint8_t attribute,
              const CellStyle& style) {
    const int cw = font.width, chh = font.height;
    CellLook look = cellLook(attribute, style.monochrome);
    if (style.inverted) std::swap(look.foreground, look.background);
    const bool glyphShown = style.textVisible || !look.blink;
    // With an 8 x 16 font, column 2 of row 1 starts at 16 * 640 + 16 = pixel 10256.
    uint32_t* origin = picture.pixels.data() + size_t(row * chh) * size_t(picture.width) + size_t(col * cw);
    for (int y = 0; y < chh; ++y) {
        bool bar = false;
        for (int i = 0; style.cursor && i < style.cursor->runs; ++i)
            bar |= y >= style.cursor->first[size_t(i)] && y <= style.cursor->last[size_t(i)];
        // In the dark phase the underline goes with the glyph, while the background and a cursor
        // bar stay.
        const bool underline = glyphShown && look.underline && y == chh - 2;
        uint32_t* line = origin + size_t(y) * size_t(picture.width);
        for (int x = 0; x < cw; ++x) {
            const bool on = bar || underline || (glyphShown && font.pixel(ch, x, y));
            line[x] = on ? look.foreground : look.background;
        }
    }
}

Picture drawScreen(const pc::ScreenView& v, const BitmapFont& font) {
    Picture picture = screenPicture(font);
    const CursorLines cursor = cursorLines(v.cursorShape, font.height);
    CellStyle plain;
    plain.monochrome = v.monochrome;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const uint8_t* cell = v.page + (row * 80 + col) * 2;
            // A fresh copy for each cell, so that the cursor does not carry over to the cells
            // after it.
            CellStyle style = plain;
            if (cursor.visible && row == v.cursorRow && col == v.cursorCol) style.cursor = &cursor;
            drawCell(picture, font, col, row, cell[0], cell[1], style);
        }
    }
    return picture;
}

}  // namespace zemu::host
