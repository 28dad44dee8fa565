// The telnet COM-PORT-OPTION (RFC 2217) as a client speaks it: the
// suboptions that set a remote serial port (speed, format, DTR, RTS,
// BREAK), and what the server's notifications say of its modem lines and
// line errors. Pure: the telnet line sends and receives them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/peripherals.h"

namespace zemu::host::comport {

inline constexpr uint8_t kOption = 44;

// Client to server; the server answers with the same command plus 100.
enum Command : uint8_t {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr uint8_t kServerOffset = 100;

// Values of SET-CONTROL.
enum Control : uint8_t {
    NoFlowControl = 1,
    BreakOn = 5,
    BreakOff = 6,
    DtrOn = 8,
    DtrOff = 9,
    RtsOn = 11,
    RtsOff = 12,
};

// Line state bits the client asks to be told of: overrun, parity,
// framing and break (the 8250's LSR bits 1-4).
inline constexpr uint8_t kLineErrorBits = 0x1E;

// One suboption's body: the command byte, then its value.
using Suboption = std::vector<uint8_t>;

Suboption control(Control c);
// What a freshly agreed option is told first: no flow control of the
// remote's own (the terminal does XON/XOFF itself and never waits for
// CTS), which line and modem state changes to report.
std::vector<Suboption> opening();
// The suboptions that give the remote port what `to` says and `from` did
// not; with from null, all of them.
std::vector<Suboption> settingsChanges(const pc::LineSettings* from, const pc::LineSettings& to);
std::vector<Suboption> modemControl(bool dtr, bool rts);

// What the server has said of its port so far.
struct RemotePort {
    uint8_t modem = pc::ModemCts | pc::ModemDsr | pc::ModemDcd;  // MSR upper nibble
    uint8_t lineErrors = 0;  // LSR bits 1-4 since last taken
};
// Takes one suboption from the server; anything but a notification
// (answers to settings, a signature, unknown commands) changes nothing.
void serverSuboption(const uint8_t* data, size_t n, RemotePort& port);

}  // namespace zemu::host::comport
