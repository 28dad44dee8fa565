/*
 * Builds the COM-PORT-OPTION suboptions a client sends and applies the server's notifications to a
 * RemotePort. settingsChanges compares old and new line settings and emits only what differs, so
 * unchanged settings cause no traffic.
 */
#include "host/lines/com_port_option.h"

namespace zemu::host::comport {

namespace {
// SET-PARITY's values: 1 none, 2 odd, 3 even, 4 mark, 5 space.
uint8_t parityValue(char parity) {
    switch (parity) {
    case 'O': return 2;
    case 'E': return 3;
    case 'M': return 4;
    case 'S': return 5;
    default: return 1;
    }
}
}  // namespace

Suboption control(Control c) { return {SetControl, c}; }

std::vector<Suboption> opening() {
    return {control(NoFlowControl), {SetLineStateMask, kLineErrorBits}, {SetModemStateMask, 0xFF}};
}

std::vector<Suboption> settingsChanges(const pc::LineSettings* from, const pc::LineSettings& to) {
    std::vector<Suboption> out;
    if (!from || from->divisor != to.divisor) {
        // The 8250 counts a divisor of 0 as 65536.
        uint32_t rate = 115200u / (to.divisor ? to.divisor : 65536u);
        if (rate == 0) rate = 1;  // 0 would only ask for the current rate
        // The rate goes out high byte first: divisor 12 gives 9600, sent as 00 00 25 80h.
        out.push_back({SetBaudRate, uint8_t(rate >> 24), uint8_t(rate >> 16), uint8_t(rate >> 8), uint8_t(rate)});
    }
    if (!from || from->dataBits != to.dataBits)
        out.push_back({SetDataSize, uint8_t(to.dataBits < 5 ? 5 : to.dataBits > 8 ? 8 : to.dataBits)});
    // Parities are compared by the value sent, so two letters that both map to none cause no
    // message.
    if (!from || parityValue(from->parity) != parityValue(to.parity)) out.push_back({SetParity, parityValue(to.parity)});
    if (!from || from->stopBits != to.stopBits) out.push_back({SetStopSize, uint8_t(to.stopBits == 2 ? 2 : 1)});
    // Without earlier settings a break is mentioned only if it is on.
    if ((!from && to.breakOn) || (from && from->breakOn != to.breakOn))
        out.push_back(control(to.breakOn ? BreakOn : BreakOff));
    return out;
}

std::vector<Suboption> modemControl(bool dtr, bool rts) {
    return {control(dtr ? DtrOn : DtrOff), control(rts ? RtsOn : RtsOff)};
}

void serverSuboption(const uint8_t* data, size_t n, RemotePort& port) {
    if (n < 2) return;
    switch (data[0]) {
    // The modem state replaces the old one, less its low four bits, while line errors are ORed in
    // so that an earlier one is kept until it is taken.
    case kServerOffset + NotifyModemState: port.modem = uint8_t(data[1] & 0xF0); break;
    case kServerOffset + NotifyLineState: port.lineErrors = uint8_t(port.lineErrors | (data[1] & kLineErrorBits)); break;
    default: break;
    }
}

}  // namespace zemu::host::comport
