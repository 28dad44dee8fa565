/*
 * Moves, reads and shapes the BIOS cursor through int 10h, with the service number in AH.
 */
#include "terminal/screen/hardware_cursor.h"

namespace zemu {

void placeHardwareCursor(pc::VideoBios bios, uint8_t col, uint8_t row) {
    pc::Regs r;
    r.ax = 0x0200;
    r.bx = 0;  // page 0
    // The BIOS counts from 0: column 5, row 3 gives 0204h.
    r.dx = uint16_t(((row - 1) << 8) | uint8_t(col - 1));
    bios.int10(r);
}

uint16_t readCursorShape(pc::VideoBios bios) {
    pc::Regs r;
    r.ax = 0x0300;
    bios.int10(r);
    return r.cx;
}

void setCursorShape(pc::VideoBios bios, uint16_t shape) {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    bios.int10(r);
}

}  // namespace zemu
