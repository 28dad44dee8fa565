// A bitmap font small enough to reason about pixel by pixel.
#pragma once
#include "host/snapshot/screenshot_font.h"

namespace zemu::test {

// 8 x 4 cells: glyph 0xDB is solid, 'A' has only its top-left pixel, every
// other glyph is empty.
inline host::BitmapFont tinyFont() {
    host::BitmapFont f;
    f.width = 8;
    f.height = 4;
    f.bytesPerRow = 1;
    f.glyphs.assign(256 * 4, 0);
    for (int y = 0; y < 4; ++y) f.glyphs[0xDB * 4 + size_t(y)] = 0xFF;
    f.glyphs['A' * 4] = 0x80;
    return f;
}

}  // namespace zemu::test
