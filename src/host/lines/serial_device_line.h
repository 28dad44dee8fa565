// A real serial device as a line: the program's speed and format go to
// the device, DTR and RTS follow the modem control register, the modem
// status shows the device's lines. The device's own settings are put back
// when the line ends.
#pragma once
#include <termios.h>

#include <functional>
#include <string>

#include "host/lines/read_pacing.h"
#include "pc/peripherals.h"

namespace zemu::host {

// The device speed nearest to 115200 / divisor.
speed_t deviceSpeed(uint16_t divisor);
// Puts speed, data bits, parity and stop bits of s into t.
void setLineFormat(termios& t, const pc::LineSettings& s);

class SerialDeviceLine : public pc::Line {
public:
    // Throws std::runtime_error when the device cannot be opened or is not
    // a terminal device, or another program holds it.
    SerialDeviceLine(const std::string& path, std::function<void(const std::string&)> notice);
    ~SerialDeviceLine() override;
    SerialDeviceLine(const SerialDeviceLine&) = delete;
    SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t* buf, size_t n) override;
    void configure(const pc::LineSettings& s) override;
    void setModemControl(bool dtr, bool rts) override;
    uint8_t modemStatus() override;
    bool sendBreak() override;
    int pollFd() const override { return gone_ ? -1 : fd_; }
    bool finished() const override { return gone_; }
    size_t arrivalPiece() const override { return kArrivalPiece; }
    std::string closedReason() const override { return reason_; }

    // Gives the device its settings back; safe to call more than once.
    void restoreDevice();

private:
    void lost(int err);

    std::string path_;
    int fd_ = -1;
    termios original_{};
    termios current_{};
    int originalModem_ = 0;
    bool haveModem_ = false;
    bool restored_ = false;
    bool breakOn_ = false;
    bool gone_ = false;
    std::string reason_;
    std::function<void(const std::string&)> notice_;
};

}  // namespace zemu::host
