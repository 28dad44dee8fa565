#include "terminal/emulation/transmit.h"

#include "terminal/emulation/emulator.h"
#include "terminal/serial/driver.h"

namespace zemu {

namespace {
// Interprets b from inside sendByte, unless the nesting is at its bound.
bool emulateNested(Terminal& t, uint8_t b) {
    if (t.sendNesting >= kMaxSendNesting) return false;
    ++t.sendNesting;
    emulateByte(t, b);
    --t.sendNesting;
    return true;
}
}  // namespace

void sendByte(Terminal& t, uint8_t b) {
    if (t.localMode) {
        // At the nesting bound a local echo is dropped: it could only ask
        // for a further reply.
        emulateNested(t, b);
        return;
    }
    while (!(t.pc.inb(t.lsrPort) & 0x60)) {
        // Past the bound the transmitter is waited for without draining,
        // so nothing is interpreted out of order.
        if (receivePending(t) && t.sendNesting < kMaxSendNesting) emulateNested(t, takeReceivedByte(t));
        // Nothing takes the run in the ring here: what follows it arrives
        // a byte per interrupt again, until the ring is full.
        else if (t.runHeld) releaseRun(t);
    }
    t.pc.outb(t.uartBase, b);
    if (t.halfDuplex && b != Xoff) emulateNested(t, b);
}

}  // namespace zemu
