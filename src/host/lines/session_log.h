// The session log: every byte the host sends, recorded as it reaches the
// UART (after the line's own decoding: telnet commands, a program's paste
// switches), so that --com1=file:PATH replays it to the same screen.
#pragma once
#include "host/lines/forwarding_line.h"
#include "host/os/log_file.h"

namespace zemu::host {

class SessionLogLine : public ForwardingLine {
public:
    SessionLogLine(pc::Line& inner, LogFile& log) : ForwardingLine(inner), log_(log) {}
    size_t receive(uint8_t* buf, size_t cap) override {
        size_t n = inner_.receive(buf, cap);
        if (n) log_.write(buf, n);
        return n;
    }

private:
    LogFile& log_;
};

}  // namespace zemu::host
