// Interim: the BIOS destinations only; files come later.
#include "serial/print_output.h"

namespace zemu {

void printByte(Terminal& t, uint8_t c) {
    pc::Regs r;
    if (t.outputSelector > 0) {
        r.ax = c;
        r.dx = uint16_t(t.outputSelector - 1);
        t.pc.int17(r);
    } else if (t.outputSelector < 0) {
        r.ax = uint16_t(0x0100 | c);
        r.dx = uint16_t(-t.outputSelector - 1);
        t.pc.int14(r);
    }
}

bool openPrintFile(Terminal&) { return false; }
void closePrintFile(Terminal&) {}

}  // namespace zemu
