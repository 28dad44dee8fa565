// The hardware cursor, which the BIOS keeps apart from the emulated one and
// the display shows: its place and its shape, through video services 01h
// to 03h.
#pragma once
#include <cstdint>

#include "pc/video_bios.h"

namespace zemu {

// Column and row counted from 1; page 0.
void placeHardwareCursor(pc::VideoBios bios, uint8_t col, uint8_t row);
// Start line in the high byte, end line in the low byte, as service 03h
// returns them in CX.
uint16_t readCursorShape(pc::VideoBios bios);
void setCursorShape(pc::VideoBios bios, uint16_t shape);

}  // namespace zemu
