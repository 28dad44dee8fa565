#include "terminal/serial/driver.h"

#include <cmath>
#include <string_view>

#include "pc/upper_case.h"

namespace zemu {

namespace {
constexpr uint8_t kPicCommand = 0x20;
constexpr uint8_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t IerReceiveOnly = 0x01;
constexpr uint8_t McrDtrRtsOut2 = 0x0B;

uint8_t vectorFor(int port) { return port == 1 ? 0x0C : 0x0B; }

// The machine calls them with the program's data: the terminal. The
// receive routine runs for every byte or run, so its call into the handler
// is folded in. Bytes come in runs only where the consumer takes them: a
// ring nobody empties (set-up, the shell escape) fills a byte at a time,
// up to the XOFF threshold and beyond.
[[gnu::flatten]] void receiveRoutine(void* program) {
    Terminal& t = *static_cast<Terminal*>(program);
    if (t.takingByte && t.pc.receiveRuns()) serialReceiveRun(t);
    else serialReceiveInterrupt(t);
}
void restoreRoutine(void* program) { restoreSerialPort(*static_cast<Terminal*>(program)); }

// Gives the UART, its vector and its mask bit back, as they were found.
void releasePort(SerialPort port) {
    SavedUartState& s = port.serial.savedUart;
    uint16_t base = s.base;
    port.pc.outb(uint16_t(base + 1), s.ier);
    port.pc.setVector(s.vectorNumber, s.oldVector);
    port.pc.outb(uint16_t(base + 3), s.lcr);
    port.pc.outb(uint16_t(base + 4), s.mcr);
    port.pc.outb(kPicMask, s.picMask);
}

// XOFF and XON, written without a look at the transmitter. A line that
// holds the host back by not reading it gets neither: they would reach a
// local program as typed Ctrl-S and Ctrl-Q.
void sendFlowControl(SerialPort port, uint8_t b) {
    if (!port.pc.linePacesByReading(port.serial.uartBase)) port.pc.outb(port.serial.uartBase, b);
}
}  // namespace

uint16_t biosPortAddress(pc::Machine& pc, int number) {
    if (!isComPort(number)) return 0;
    return pc.peekWord(pc::Machine::kBiosDataSegment, uint16_t(2 * (number - 1)));
}

namespace {
constexpr double kBiosSpeeds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// The BIOS names eight speeds; any other one (19200, 38400, 115200, 50 ...)
// is given to the UART as its divisor, so the line runs at what was asked.
void programUnnamedSpeed(SerialPort port, double baud) {
    for (double s : kBiosSpeeds)
        if (baud == s) return;
    if (!(baud > 0)) return;
    double d = std::round(115200.0 / baud);
    if (d < 1 || d > 0xFFFF) return;
    uint16_t divisor = uint16_t(d);
    uint16_t base = port.serial.uartBase;
    uint16_t lcrPort = uint16_t(base + 3);
    uint8_t lcr = port.pc.inb(lcrPort);
    port.pc.outb(lcrPort, uint8_t(lcr | 0x80));
    port.pc.outb(base, uint8_t(divisor));
    port.pc.outb(uint16_t(base + 1), uint8_t(divisor >> 8));
    port.pc.outb(lcrPort, lcr);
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
    size_t pos = kParities.find(pc::upper(p.parity));
    int parity = pos == std::string_view::npos ? 0 : int(pos) + 1;
    return uint8_t(speed * 32 + parity * 8 + (p.stopBits - 1) * 4 + (p.dataBits - 5));
}

bool installSerialDriver(Terminal& t, int number) {
    SerialPort port(t);
    SerialState& serial = t;
    pc::Machine& pc = t.pc;
    // A port without a UART is never programmed.
    if (biosPortAddress(pc, number) == 0) return false;
    if (serial.receiveHandler == pc::FarPtr{}) {
        serial.receiveHandler = pc.registerRoutine(&receiveRoutine, &t);
        serial.restoreHandler = pc.registerRoutine(&restoreRoutine, &t);
    }
    SavedUartState& s = serial.savedUart;
    uint8_t vec = vectorFor(number);
    if (s.taken && s.base != biosPortAddress(pc, number)) {
        // Moving to another port: the first one is given back before the
        // new one is taken, so the end restores each as it was found.
        releasePort(port);
        s.registersSaved = false;
        s.vectorNumber = vec;
        s.oldVector = pc.vector(vec);
    }
    if (!s.taken) {
        s.taken = true;
        s.vectorNumber = vec;
        s.oldVector = pc.vector(vec);
        s.oldEndHandler = pc.endHandler();
        pc.setEndHandler(serial.restoreHandler);
    }
    pc.setVector(vec, serial.receiveHandler);
    initSerialPort(port, number);
    return true;
}

void initSerialPort(SerialPort port, int number) {
    SerialState& serial = port.serial;
    pc::Machine& pc = port.pc;
    if (isComPort(number)) {
        uint16_t base = biosPortAddress(pc, number);
        if (base == 0) return;
        serial.uartBase = base;
        serial.lsrPort = uint16_t(base + 5);
    }
    SavedUartState& s = serial.savedUart;
    bool first = !s.registersSaved;
    if (first) {
        s.base = serial.uartBase;
        s.ier = pc.inb(uint16_t(serial.uartBase + 1));
        s.lcr = pc.inb(uint16_t(serial.uartBase + 3));
        s.mcr = pc.inb(uint16_t(serial.uartBase + 4));
    }
    int index = isComPort(number) ? number : serial.currentPort;
    if (!isComPort(index)) index = 1;
    pc::Regs r;
    r.ax = biosInitByte(serial.portTable[size_t(index)]);
    r.dx = uint16_t(index - 1);
    pc.int14(r);
    // Off before the divisor latch is switched in: the receive handler
    // would read the divisor instead of a waiting byte.
    pc.cli();
    programUnnamedSpeed(port, serial.portTable[size_t(index)].baud);
    pc.outb(uint16_t(serial.uartBase + 1), IerReceiveOnly);
    serial.receiveHeld = false;
    serial.runHeld = false;
    pc.outb(uint16_t(serial.uartBase + 4), McrDtrRtsOut2);
    uint8_t mask = pc.inb(kPicMask);
    if (first) {
        s.picMask = mask;
        s.registersSaved = true;
    }
    uint8_t vec = vectorFor(index);
    pc.outb(kPicMask, uint8_t(mask & (vec == 0x0C ? 0xEF : 0xF7)));
    // Clear a stale byte at the first initialisation only: later, a byte
    // waiting there is the host's and the interrupt delivers it.
    if (first) pc.inb(serial.uartBase);
    pc.sti();
}

void serialReceiveInterrupt(SerialPort port) {
    SerialState& serial = port.serial;
    pc::Machine& pc = port.pc;
    uint8_t lsr = pc.inb(serial.lsrPort);
    if (lsr & 0x01) {
        ReceiveRing& ring = serial.ring;
        if (uint8_t(ring.head + 1) == ring.tail) {
            // Full: the byte stays in the UART, which stops interrupting
            // until the consumer has freed a slot.
            pc.outb(uint16_t(serial.uartBase + 1), 0x00);
            serial.receiveHeld = true;
        } else {
            ++ring.head;
            if (ring.head == kXoffThreshold) {
                sendFlowControl(port, Xoff);
                serial.xoffSent = 1;
            }
            ring.slots[ring.head] = pc.inb(serial.uartBase);
        }
    }
    pc.sti();
    pc.outb(kPicCommand, kEndOfInterrupt);
}

void serialReceiveRun(SerialPort port) {
    SerialState& serial = port.serial;
    pc::Machine& pc = port.pc;
    ReceiveRing& ring = serial.ring;
    if (pc.inb(serial.lsrPort) & 0x01) {
        // Straight on from head: never past the run's end, never over the
        // unread bytes of a ring that has wrapped.
        if (ring.head >= ring.tail && ring.head < kReceiveRunEnd) {
            size_t room = size_t(kReceiveRunEnd - ring.head);
            ring.head = uint8_t(ring.head + pc.readReceiveRun(serial.uartBase, &ring.slots[ring.head + 1u], room));
        }
        // The consumer finds a byte in the ring whenever the UART has one,
        // as it would if each came with an interrupt of its own.
        if (pc.inb(serial.lsrPort) & 0x01) {
            pc.outb(uint16_t(serial.uartBase + 1), 0x00);
            serial.runHeld = true;
        }
    }
    pc.sti();
    pc.outb(kPicCommand, kEndOfInterrupt);
}

void receiveRingEmptied(SerialPort port) {
    SerialState& serial = port.serial;
    if (serial.xoffSent) sendFlowControl(port, Xon);
    serial.xoffSent = 0;
    serial.ring.head = 0;
    serial.ring.tail = 0;
    if (serial.runHeld) releaseRun(port);
}

void releaseRun(SerialPort port) {
    port.serial.runHeld = false;
    port.pc.outb(uint16_t(port.serial.uartBase + 1), IerReceiveOnly);
}

void releaseHeldByte(SerialPort port) {
    port.serial.receiveHeld = false;
    port.pc.outb(uint16_t(port.serial.uartBase + 1), IerReceiveOnly);
}

void restoreSerialPort(SerialPort port) {
    port.pc.setEndHandler(port.serial.savedUart.oldEndHandler);
    releasePort(port);
}

}  // namespace zemu
