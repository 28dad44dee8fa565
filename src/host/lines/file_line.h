// A line whose host side is a file: its bytes are read as the host's
// output; at its end the host just stops sending. Bytes sent go nowhere.
#pragma once
#include <string>

#include "pc/peripherals.h"

namespace zemu::host {

class FileLine : public pc::Line {
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit FileLine(const std::string& path);
    ~FileLine() override;
    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t*, size_t n) override { return n; }
    bool finished() const override { return eof_; }

private:
    int fd_ = -1;
    bool eof_ = false;
};

// Records what the terminal sends on a line into a file, then passes it on.
// A record that cannot be written stops at the first failure, which
// finish() reports.
class RecordingLine : public pc::Line {
public:
    RecordingLine(pc::Line& inner, const std::string& path);
    ~RecordingLine() override;
    // Closes the record; empty when all of it was written, else why not.
    std::string finish();
    size_t receive(uint8_t* buf, size_t cap) override { return inner_.receive(buf, cap); }
    size_t transmit(const uint8_t* buf, size_t n) override;
    void configure(const pc::LineSettings& s) override { inner_.configure(s); }
    void setModemControl(bool dtr, bool rts) override { inner_.setModemControl(dtr, rts); }
    uint8_t modemStatus() override { return inner_.modemStatus(); }
    int pollFd() const override { return inner_.pollFd(); }
    bool outputPending() const override { return inner_.outputPending(); }
    bool finished() const override { return inner_.finished(); }
    size_t arrivalPiece() const override { return inner_.arrivalPiece(); }
    void setVerbatim(bool on) override { inner_.setVerbatim(on); }
    std::string closedReason() const override { return inner_.closedReason(); }
    bool takesReply(const uint8_t* bytes, size_t n, bool atOnce) override { return inner_.takesReply(bytes, n, atOnce); }
    bool pacesByReading() const override { return inner_.pacesByReading(); }
    bool receiveHeld() const override { return inner_.receiveHeld(); }

private:
    void fail(int err);

    pc::Line& inner_;
    std::string path_;
    int fd_ = -1;
    std::string failure_;
};

}  // namespace zemu::host
