// The UART driver: interrupt-fed receive ring with the XON/XOFF rule,
// polled transmit, port set-up and the end-of-program restore.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

uint8_t biosInitByte(const PortSettings& p);
// Returns false (and touches nothing) when the port has no UART.
bool installSerialDriver(Terminal& t, int port);
void initSerialPort(Terminal& t, int port);
void serialReceiveInterrupt(Terminal& t);
inline bool receivePending(const Terminal& t) { return t.ring.head != t.ring.tail; }
// The rare turns of takeReceivedByte: the ring ran empty (XON, indices
// reset); a slot is free again for the byte the UART was left holding.
void receiveRingEmptied(Terminal& t);
void releaseHeldByte(Terminal& t);
// Called for every received byte: inline.
inline uint8_t takeReceivedByte(Terminal& t) {
    t.pc.cli();
    ReceiveRing& ring = t.ring;
    ++ring.tail;
    uint8_t b = ring.slots[ring.tail];
    if (ring.tail == ring.head) receiveRingEmptied(t);
    if (t.receiveHeld) releaseHeldByte(t);
    t.pc.sti();
    return b;
}
void sendByte(Terminal& t, uint8_t b);
void restoreSerialPort(Terminal& t);
// The UART address BIOS table word n - 1 gives for port n (0: no port).
uint16_t biosPortAddress(Terminal& t, int port);

}  // namespace zemu
