// A line whose host side is a file: its bytes are read as the host's
// output; at its end the host just stops sending. Bytes sent go nowhere.
#pragma once
#include <string>

#include "host/lines/forwarding_line.h"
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
class RecordingLine : public ForwardingLine {
public:
    RecordingLine(pc::Line& inner, const std::string& path);
    ~RecordingLine() override;
    // Closes the record; empty when all of it was written, else why not.
    std::string finish();
    size_t transmit(const uint8_t* buf, size_t n) override;

private:
    void fail(int err);

    std::string path_;
    int fd_ = -1;
    std::string failure_;
};

}  // namespace zemu::host
