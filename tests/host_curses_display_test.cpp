// The BIOS cursor shapes the programs set, as a terminal can show them.
#include <gtest/gtest.h>

#include "host/display/curses_display.h"

namespace zemu::host {
namespace {

TEST(CursorLook, ShapesAsTheTerminalShowsThem) {
    struct Case {
        uint16_t shape;
        bool mono;
        CursorLook look;
    } cases[] = {
        {0x0607, false, CursorLook::Underline},  // the colour BIOS default
        {0x0B0C, true, CursorLook::Underline},   // the monochrome default
        {0x0007, false, CursorLook::Block},
        {0x000D, true, CursorLook::Block},
        {0x0407, false, CursorLook::Block},      // half a cell
        {0x000F, false, CursorLook::Block},
        {0x0F0F, false, CursorLook::Underline},
        {0x0B0D, false, CursorLook::Underline},
        {0x2607, false, CursorLook::Hidden},     // bit 5 of the start line
        {0x600F, false, CursorLook::Hidden},
        {0x6B0D, false, CursorLook::Hidden},
        {0x0C01, false, CursorLook::Hidden},     // start below the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursorLook(c.shape, c.mono), c.look) << std::hex << c.shape << (c.mono ? " mono" : "");
}

}  // namespace
}  // namespace zemu::host
