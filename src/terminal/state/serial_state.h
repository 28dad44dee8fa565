// Data of the serial driver: the port settings, the receive ring and what
// the driver took from the machine and gives back at the end.
#pragma once
#include <array>
#include <cstdint>

#include "pc/types.h"

namespace zemu {

enum HandshakeFlag : uint8_t {
    HandshakeDtr = 0x01,
    HandshakeRts = 0x02,
    HandshakeXonXoff = 0x04,
};

struct PortSettings {
    double baud = 9600;  // held as a real number, like the settings block's 6-byte real
    char parity = 'N';
    uint8_t dataBits = 8;
    uint8_t stopBits = 1;
    uint8_t handshake = HandshakeDtr | HandshakeXonXoff;
};

// 256 slots; head is the last slot written, tail the last slot read.
struct ReceiveRing {
    std::array<uint8_t, 256> slots{};
    uint8_t head = 0;
    uint8_t tail = 0;
};

struct SavedUartState {
    bool taken = false;        // the first installation happened
    bool registersSaved = false;
    uint16_t base = 0;         // the UART the registers were read from
    uint8_t vectorNumber = 0;
    pc::FarPtr oldVector{};
    pc::FarPtr oldEndHandler{};
    uint8_t ier = 0, lcr = 0, mcr = 0;
    uint8_t picMask = 0;
};

inline constexpr uint8_t Xon = 0x11;
inline constexpr uint8_t Xoff = 0x13;
inline constexpr int kXoffThreshold = 200;
// A run of received bytes fills the ring up to this slot at most: short of
// the XOFF threshold, which a run alone never reaches, with room left for
// what arrives while the run's replies go out.
inline constexpr int kReceiveRunEnd = 128;
static_assert(kReceiveRunEnd < kXoffThreshold);

// COM1 to COM4, the ports a PC has.
inline constexpr bool isComPort(int port) { return port >= 1 && port <= 4; }

struct SerialState {
    std::array<PortSettings, 5> portTable{};  // index 1..4 = COM1..COM4
    int16_t currentPort = 1;
    uint16_t uartBase = 0x3F8;
    uint16_t lsrPort = 0x3FD;
    uint8_t localMode = 0;
    uint8_t halfDuplex = 0;
    ReceiveRing ring{};
    uint8_t xoffSent = 0;
    SavedUartState savedUart{};
    pc::FarPtr receiveHandler{};   // code address of serialReceiveInterrupt
    pc::FarPtr restoreHandler{};   // code address of restoreSerialPort
    bool receiveHeld = false;      // ring full: the UART keeps the byte
    // A run is in the ring: the UART keeps what follows until the ring has
    // run empty.
    bool runHeld = false;
    bool takingByte = false;       // the consumer's own sti: what arrives may come as a run
};

// The settings of currentPort. Every writer keeps currentPort to 1..4; this
// one check keeps the table index inside it whatever happens.
inline PortSettings& currentSettings(SerialState& s) {
    return s.portTable[isComPort(s.currentPort) ? size_t(s.currentPort) : 1];
}
inline const PortSettings& currentSettings(const SerialState& s) {
    return s.portTable[isComPort(s.currentPort) ? size_t(s.currentPort) : 1];
}

}  // namespace zemu
