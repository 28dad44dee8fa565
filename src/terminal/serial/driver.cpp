#include "terminal/serial/driver.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "terminal/emulation/emulator.h"

namespace zemu {

namespace {
constexpr uint8_t kPicCommand = 0x20;
constexpr uint8_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t IerReceiveOnly = 0x01;
constexpr uint8_t McrDtrRtsOut2 = 0x0B;

uint8_t vectorFor(int port) { return port == 1 ? 0x0C : 0x0B; }

void receiveThunk(void* t) { serialReceiveInterrupt(*static_cast<Terminal*>(t)); }
void restoreThunk(void* t) { restoreSerialPort(*static_cast<Terminal*>(t)); }

// Gives the UART, its vector and its mask bit back, as they were found.
void releasePort(Terminal& t) {
    SavedUartState& s = t.savedUart;
    uint16_t base = s.base;
    t.pc.outb(uint16_t(base + 1), s.ier);
    t.pc.setVector(s.vectorNumber, s.oldVector);
    t.pc.outb(uint16_t(base + 3), s.lcr);
    t.pc.outb(uint16_t(base + 4), s.mcr);
    t.pc.outb(kPicMask, s.picMask);
}

// XOFF and XON, written without a look at the transmitter. A line that
// holds the host back by not reading it gets neither: they would reach a
// local program as typed Ctrl-S and Ctrl-Q.
void sendFlowControl(Terminal& t, uint8_t b) {
    if (!t.pc.linePacesByReading(t.uartBase)) t.pc.outb(t.uartBase, b);
}
}  // namespace

uint16_t biosPortAddress(Terminal& t, int port) {
    if (port < 1 || port > 4) return 0;
    return t.pc.peekWord(pc::Machine::kBiosDataSegment, uint16_t(2 * (port - 1)));
}

namespace {
constexpr double kBiosSpeeds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// The BIOS names eight speeds; any other one (19200, 38400, 115200, 50 ...)
// is given to the UART as its divisor, so the line runs at what was asked.
void programUnnamedSpeed(Terminal& t, double baud) {
    for (double s : kBiosSpeeds)
        if (baud == s) return;
    if (!(baud > 0)) return;
    double d = std::round(115200.0 / baud);
    if (d < 1 || d > 0xFFFF) return;
    uint16_t divisor = uint16_t(d);
    uint16_t lcrPort = uint16_t(t.uartBase + 3);
    uint8_t lcr = t.pc.inb(lcrPort);
    t.pc.outb(lcrPort, uint8_t(lcr | 0x80));
    t.pc.outb(t.uartBase, uint8_t(divisor));
    t.pc.outb(uint16_t(t.uartBase + 1), uint8_t(divisor >> 8));
    t.pc.outb(lcrPort, lcr);
}
}  // namespace

uint8_t biosInitByte(const PortSettings& p) {
    const double* kSpeeds = kBiosSpeeds;
    int speed = 7;
    for (int i = 0; i < 7; ++i)
        if (p.baud == kSpeeds[i]) {
            speed = i;
            break;
        }
    static constexpr std::string_view kParities = "OME";
    char up = char(std::toupper(static_cast<unsigned char>(p.parity)));
    size_t pos = kParities.find(up);
    int parity = pos == std::string_view::npos ? 0 : int(pos) + 1;
    return uint8_t(speed * 32 + parity * 8 + (p.stopBits - 1) * 4 + (p.dataBits - 5));
}

bool installSerialDriver(Terminal& t, int port) {
    // A port without a UART is never programmed.
    if (biosPortAddress(t, port) == 0) return false;
    if (t.receiveHandler == pc::FarPtr{}) {
        t.receiveHandler = t.pc.registerRoutine(&receiveThunk, &t);
        t.restoreHandler = t.pc.registerRoutine(&restoreThunk, &t);
    }
    SavedUartState& s = t.savedUart;
    uint8_t vec = vectorFor(port);
    if (s.taken && s.base != biosPortAddress(t, port)) {
        // Moving to another port: the first one is given back before the
        // new one is taken, so the end restores each as it was found.
        releasePort(t);
        s.registersSaved = false;
        s.vectorNumber = vec;
        s.oldVector = t.pc.vector(vec);
    }
    if (!s.taken) {
        s.taken = true;
        s.vectorNumber = vec;
        s.oldVector = t.pc.vector(vec);
        s.oldEndHandler = t.pc.endHandler();
        t.pc.setEndHandler(t.restoreHandler);
    }
    t.pc.setVector(vec, t.receiveHandler);
    initSerialPort(t, port);
    return true;
}

void initSerialPort(Terminal& t, int port) {
    if (port >= 1 && port <= 4) {
        uint16_t base = biosPortAddress(t, port);
        if (base == 0) return;
        t.uartBase = base;
        t.lsrPort = uint16_t(base + 5);
    }
    SavedUartState& s = t.savedUart;
    bool first = !s.registersSaved;
    if (first) {
        s.base = t.uartBase;
        s.ier = t.pc.inb(uint16_t(t.uartBase + 1));
        s.lcr = t.pc.inb(uint16_t(t.uartBase + 3));
        s.mcr = t.pc.inb(uint16_t(t.uartBase + 4));
    }
    int index = (port >= 1 && port <= 4) ? port : t.currentPort;
    if (index < 1 || index > 4) index = 1;
    pc::Regs r;
    r.ax = biosInitByte(t.portTable[size_t(index)]);
    r.dx = uint16_t(index - 1);
    t.pc.int14(r);
    // Off before the divisor latch is switched in: the receive handler
    // would read the divisor instead of a waiting byte.
    t.pc.cli();
    programUnnamedSpeed(t, t.portTable[size_t(index)].baud);
    t.pc.outb(uint16_t(t.uartBase + 1), IerReceiveOnly);
    t.receiveHeld = false;
    t.pc.outb(uint16_t(t.uartBase + 4), McrDtrRtsOut2);
    uint8_t mask = t.pc.inb(kPicMask);
    if (first) {
        s.picMask = mask;
        s.registersSaved = true;
    }
    uint8_t vec = vectorFor(index);
    t.pc.outb(kPicMask, uint8_t(mask & (vec == 0x0C ? 0xEF : 0xF7)));
    // Clear a stale byte at the first initialisation only: later, a byte
    // waiting there is the host's and the interrupt delivers it.
    if (first) t.pc.inb(t.uartBase);
    t.pc.sti();
}

void serialReceiveInterrupt(Terminal& t) {
    uint8_t lsr = t.pc.inb(t.lsrPort);
    if (lsr & 0x01) {
        ReceiveRing& ring = t.ring;
        if (uint8_t(ring.head + 1) == ring.tail) {
            // Full: the byte stays in the UART, which stops interrupting
            // until the consumer has freed a slot.
            t.pc.outb(uint16_t(t.uartBase + 1), 0x00);
            t.receiveHeld = true;
        } else {
            ++ring.head;
            if (ring.head == kXoffThreshold) {
                sendFlowControl(t, Xoff);
                t.xoffSent = 1;
            }
            ring.slots[ring.head] = t.pc.inb(t.uartBase);
        }
    }
    t.pc.sti();
    t.pc.outb(kPicCommand, kEndOfInterrupt);
}

void receiveRingEmptied(Terminal& t) {
    if (t.xoffSent) sendFlowControl(t, Xon);
    t.xoffSent = 0;
    t.ring.head = 0;
    t.ring.tail = 0;
}

void releaseHeldByte(Terminal& t) {
    t.receiveHeld = false;
    t.pc.outb(uint16_t(t.uartBase + 1), IerReceiveOnly);
}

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
    }
    t.pc.outb(t.uartBase, b);
    if (t.halfDuplex && b != Xoff) emulateNested(t, b);
}

void restoreSerialPort(Terminal& t) {
    t.pc.setEndHandler(t.savedUart.oldEndHandler);
    releasePort(t);
}

}  // namespace zemu
