// How a screenshot draws one cell and the cursor: the PC's colour and
// monochrome adapters' reading of the attribute byte and the cursor shape.
#pragma once
#include <array>
#include <cstdint>

namespace zemu::host {

struct CellLook {
    uint32_t foreground = 0;  // 0xRRGGBB
    uint32_t background = 0;
    bool underline = false;   // monochrome adapter only
    bool blink = false;
};

CellLook cellLook(uint8_t attribute, bool monochrome);

// Scan lines of a cell of the given height that the cursor covers: up to two
// runs (a start line past the end line wraps round the cell).
struct CursorLines {
    bool visible = false;
    int runs = 0;
    std::array<int, 2> first{}, last{};
};

CursorLines cursorLines(uint16_t shape, int cellHeight);

}  // namespace zemu::host
