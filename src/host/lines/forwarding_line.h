// A line that hands everything on to another: the base of the lines that
// record what passes (the bytes sent, the session log).
#pragma once
#include "pc/peripherals.h"

namespace zemu::host {

// Gives a wrapping line the behaviour of the line it wraps, so that a derived class overrides just
// the calls it wants to see, as RecordingLine does with transmit(). Results come back unchanged
// and no state is kept here. A call reaches the wrapped line only through an override that passes
// it on.
class ForwardingLine : public pc::Line {
public:
    explicit ForwardingLine(pc::Line& inner) : inner_(inner) {}
    size_t receive(uint8_t* buf, size_t cap) override { return inner_.receive(buf, cap); }
    size_t transmit(const uint8_t* buf, size_t n) override { return inner_.transmit(buf, n); }
    void configure(const pc::LineSettings& s) override { inner_.configure(s); }
    void setModemControl(bool dtr, bool rts) override { inner_.setModemControl(dtr, rts); }
    uint8_t modemStatus() override { return inner_.modemStatus(); }
    uint8_t lineErrors() override { return inner_.lineErrors(); }
    bool sendBreak() override { return inner_.sendBreak(); }
    int pollFd() const override { return inner_.pollFd(); }
    bool outputPending() const override { return inner_.outputPending(); }
    bool finished() const override { return inner_.finished(); }
    size_t arrivalPiece() const override { return inner_.arrivalPiece(); }
    std::string closedReason() const override { return inner_.closedReason(); }
    bool takesReply(const uint8_t* bytes, size_t n, bool atOnce) override { return inner_.takesReply(bytes, n, atOnce); }
    bool pacesByReading() const override { return inner_.pacesByReading(); }
    bool receiveHeld() const override { return inner_.receiveHeld(); }

protected:
    // Borrowed, not owned: the wrapped line must outlive this one. Derived classes call it
    // directly from their own overrides.
    pc::Line& inner_;
};

}  // namespace zemu::host
