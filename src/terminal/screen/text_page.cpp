/*
 * Places the hardware cursor through int 10h, turning positions counted from 1 into zero-based
 * ones.
 */
#include "terminal/screen/text_page.h"

namespace zemu {

void placeHardwareCursor(Terminal& t, uint8_t col, uint8_t row) {
    pc::Regs r;
    r.ax = 0x0200;
    r.bx = 0;  // page 0
    r.dx = uint16_t(((row - 1) << 8) | uint8_t(col - 1));
    t.pc.int10(r);
}

}  // namespace zemu
