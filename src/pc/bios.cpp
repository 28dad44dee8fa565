// BIOS services: video (int 10h), serial (int 14h) and printer (int 17h).
#include "pc/machine.h"

namespace zemu::pc {

namespace {
constexpr uint16_t kBdaCursorPos = 0x50;
constexpr uint16_t kBdaCursorShape = 0x60;
constexpr uint16_t kBiosDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
}  // namespace

void Machine::int10(Regs& r) {
    InterruptEntry entry(*this);
    switch (r.ah()) {
    case 0x01:  // set cursor shape
        pokeWord(kBiosDataSegment, kBdaCursorShape, r.cx);
        displayDirty_ = true;
        break;
    case 0x02:  // set cursor position; only page 0 is shown
        if (r.bh() == 0) {
            pokeWord(kBiosDataSegment, kBdaCursorPos, uint16_t((r.dh() << 8) | r.dl()));
            displayDirty_ = true;
        }
        break;
    case 0x03:  // read cursor position and shape
        r.cx = peekWord(kBiosDataSegment, kBdaCursorShape);
        r.dx = r.bh() == 0 ? peekWord(kBiosDataSegment, kBdaCursorPos) : 0;
        break;
    case 0x0F:  // read video mode
        r.setAl(monochrome_ ? 7 : 3);
        r.setAh(80);
        r.setBh(0);
        break;
    default: break;
    }
}

void Machine::int14(Regs& r) {
    InterruptEntry entry(*this);
    if (r.dx > 3) return;
    uint16_t base = peekWord(kBiosDataSegment, uint16_t(2 * r.dx));
    if (base == 0) {
        r.setAh(0x80);  // time-out: no port there
        return;
    }
    switch (r.ah()) {
    case 0x00: {  // initialise: speed, parity, stop bits, data bits from AL
        uint8_t al = r.al();
        uint16_t div = kBiosDivisors[al >> 5];
        outb(uint16_t(base + 3), 0x80);
        outb(base, uint8_t(div));
        outb(uint16_t(base + 1), uint8_t(div >> 8));
        outb(uint16_t(base + 3), uint8_t(al & 0x1F));
        r.setAh(inb(uint16_t(base + 5)));
        r.setAl(inb(uint16_t(base + 6)));
        break;
    }
    case 0x01: {  // send one byte, waiting a bounded time for the transmitter
        uint8_t lsr = 0;
        for (int tries = 0; tries < 64; ++tries) {
            lsr = inb(uint16_t(base + 5));
            if (lsr & 0x20) break;
        }
        if (lsr & 0x20) {
            outb(base, r.al());
            r.setAh(inb(uint16_t(base + 5)));
        } else {
            r.setAh(uint8_t(lsr | 0x80));
        }
        break;
    }
    case 0x02: {  // receive one byte
        uint8_t lsr = inb(uint16_t(base + 5));
        if (lsr & 0x01) r.setAl(inb(base));
        r.setAh(uint8_t(lsr & 0x1E));
        break;
    }
    case 0x03:  // line status in AH, modem status in AL
        r.setAh(inb(uint16_t(base + 5)));
        r.setAl(inb(uint16_t(base + 6)));
        break;
    default: break;
    }
}

void Machine::printerOut(int lpt, uint8_t byte) {
    auto& buf = printBuffers_[lpt];
    buf.push_back(byte);
    if (buf.size() >= 4096 && printers_[lpt]) {
        printers_[lpt]->write(buf.data(), buf.size());
        buf.clear();
    }
}

void Machine::noPrinter(int lpt) {
    if (noPrinterTold_[size_t(lpt)]) return;
    noPrinterTold_[size_t(lpt)] = true;
    if (onNoPrinter) onNoPrinter(lpt + 1);
}

void Machine::int17(Regs& r) {
    InterruptEntry entry(*this);
    if (r.dx > 3) return;
    if (!printers_[r.dx]) {
        if (r.ah() == 0x00) noPrinter(r.dx);  // a print, not a status request
        r.setAh(0x29);                        // time-out, I/O error: no printer
        return;
    }
    switch (r.ah()) {
    case 0x00:
        printerOut(r.dx, r.al());
        r.setAh(0x90);  // not busy, selected
        break;
    case 0x01:
    case 0x02: r.setAh(0x90); break;
    default: break;
    }
}

}  // namespace zemu::pc
