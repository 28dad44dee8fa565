#include "host/snapshot/screenshot_look.h"

namespace zemu::host {

namespace {
// The colour adapter's sixteen colours.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t kMonoNormal = 0xAAAAAA, kMonoBright = 0xFFFFFF, kMonoBlack = 0x000000;
}  // namespace

CellLook cellLook(uint8_t a, bool monochrome) {
    CellLook look;
    look.blink = (a & 0x80) != 0;
    if (!monochrome) {
        look.foreground = kPalette[a & 0x0F];
        look.background = kPalette[(a >> 4) & 0x07];
        return look;
    }
    // The monochrome adapter knows reverse (background 7, foreground 0),
    // blank (foreground and background 0), underline (foreground 1) and
    // intensity; every other combination shows as normal text.
    const uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
    const bool bright = (a & 0x08) != 0;
    if (bg == 7 && fg == 0) {
        look.foreground = kMonoBlack;
        look.background = bright ? kMonoBright : kMonoNormal;
    } else if (fg == 0 && bg == 0) {
        look.foreground = kMonoBlack;
        look.background = kMonoBlack;
    } else {
        look.foreground = bright ? kMonoBright : kMonoNormal;
        look.background = kMonoBlack;
        look.underline = fg == 1;
    }
    return look;
}

CursorLines cursorLines(uint16_t shape, int cellHeight) {
    CursorLines c;
    const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    if (shape & 0x2000) return c;  // the adapter's cursor-off bit
    c.visible = true;
    int first = start, last = end;
    // Shapes written for the 8-line cells of the first colour adapter are
    // scaled the way later BIOSes emulate them.
    if (start < 8 && end < 8 && cellHeight > 8) {
        first = start * cellHeight / 8;
        last = (end + 1) * cellHeight / 8 - 1;
    }
    const int bottom = cellHeight - 1;
    if (first > bottom) first = bottom;
    if (last > bottom) last = bottom;
    if (first <= last) {
        c.runs = 1;
        c.first[0] = first;
        c.last[0] = last;
    } else {
        c.runs = 2;
        c.first[0] = 0;
        c.last[0] = last;
        c.first[1] = first;
        c.last[1] = bottom;
    }
    return c;
}

}  // namespace zemu::host
