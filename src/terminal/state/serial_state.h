// Data of the serial driver and of the print output.
#pragma once
#include <array>
#include <cstdint>

#include "pc/types.h"
#include "terminal/state/pascal_string.h"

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
// sendByte -> emulateByte -> sendByte nests at most this deep; past it the
// transmitter is waited for without draining the ring.
inline constexpr int kMaxSendNesting = 8;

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
    int sendNesting = 0;
};

// The print destination.
struct PrintFile {
    bool open = false;
    bool device = false;
    uint16_t handle = 0;
    std::array<uint8_t, 128> buffer{};
    uint8_t count = 0;
    bool failed = false;     // a failure was already reported
};

struct PrintState {
    int16_t outputSelector = 1;
    PString<22> outputName{"LPT1"};
    PrintFile printFile{};
    // Once start-up is over, print failures are shown on row 25 instead
    // of standard error.
    bool printReportsOnScreen = false;
    // Writes a disk file's buffered bytes on every end path.
    pc::FarPtr printEndHandler{};
    pc::FarPtr printOldEndHandler{};
};

}  // namespace zemu
