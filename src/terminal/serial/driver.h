// The UART driver: interrupt-fed receive ring with the XON/XOFF rule, port
// set-up and the end-of-program restore.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "terminal/state/serial_state.h"
#include "terminal/state/terminal.h"

namespace zemu {

// What the driver reaches: its own state and the machine (ports, vectors,
// the interrupt flag, the end-of-program chain). Two references, passed in
// registers: the receive interrupt and the ring take one for every byte.
struct SerialPort {
    SerialPort(Terminal& t) : serial(t), pc(t.pc) {}  // NOLINT(google-explicit-constructor)
    SerialState& serial;
    pc::Machine& pc;
};

uint8_t biosInitByte(const PortSettings& p);
// Takes the port for the terminal: the receive interrupt and the restore at
// the end become routines of the machine, which hands them the terminal
// back. Returns false (and touches nothing) when the port has no UART.
bool installSerialDriver(Terminal& t, int number);
void initSerialPort(SerialPort port, int number);
void serialReceiveInterrupt(SerialPort port);
// The receive interrupt at the consumer's own sti, when the machine hands
// bytes over in runs: every byte that has arrived, as far as the run may
// fill the ring; the rest waits in the UART until the ring is empty.
void serialReceiveRun(SerialPort port);
inline bool receivePending(const SerialState& s) { return s.ring.head != s.ring.tail; }
// The rare turns of takeReceivedByte: the ring ran empty (XON, indices
// reset); a slot is free again for the byte the UART was left holding.
void receiveRingEmptied(SerialPort port);
void releaseHeldByte(SerialPort port);
// The bytes a run left in the UART interrupt again.
void releaseRun(SerialPort port);
// Called for every received byte: inline.
inline uint8_t takeReceivedByte(SerialPort port) {
    port.pc.cli();
    ReceiveRing& ring = port.serial.ring;
    ++ring.tail;
    uint8_t b = ring.slots[ring.tail];
    if (ring.tail == ring.head) receiveRingEmptied(port);
    if (port.serial.receiveHeld) releaseHeldByte(port);
    port.serial.takingByte = true;
    port.pc.sti();
    port.serial.takingByte = false;
    return b;
}
void restoreSerialPort(SerialPort port);
// The UART address BIOS table word n - 1 gives for port n (0: no port).
uint16_t biosPortAddress(pc::Machine& pc, int number);

}  // namespace zemu
