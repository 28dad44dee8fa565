// A line whose host is a program running on a pseudo-terminal of 80 x 24.
#pragma once
#include <sys/types.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/lines/key_set.h"
#include "host/lines/paste_switch_filter.h"
#include "host/lines/read_pacing.h"
#include "pc/peripherals.h"

namespace zemu::host {

struct PtyProgram {
    // argv[0] is looked up in PATH; argv must not be empty.
    std::vector<std::string> argv;
    std::string term = "zemu";
    // The DASHER keys send Ctrl-W and Ctrl-Z (Up and Down): with them the
    // terminal has no word-erase and no suspend character.
    KeySet keys = KeySet::Dasher;
    std::vector<std::string> environment;  // NAME=VALUE, set in the child
    std::string name;                      // for messages ("bash")
};

class PtyLine : public pc::Line {
public:
    // Throws std::runtime_error when no pseudo-terminal or process can be made.
    PtyLine(const PtyProgram& program, std::function<void(const std::string&)> notice);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    size_t receive(uint8_t* buf, size_t cap) override;
    void setVerbatim(bool on) override { verbatim_ = on; }
    size_t transmit(const uint8_t* buf, size_t n) override;
    uint8_t modemStatus() override;
    int pollFd() const override { return closed_ ? -1 : master_; }
    bool finished() const override { return closed_; }
    size_t arrivalPiece() const override { return kArrivalPiece; }
    std::string closedReason() const override { return reason_; }
    // Only to a program that reads its terminal raw and is taking what it
    // was sent; see terminalTakesReply.
    bool takesReply(const uint8_t* bytes, size_t n, bool atOnce) override;
    // A program that runs ahead blocks in its writes once zemu stops reading.
    bool pacesByReading() const override { return true; }

    pid_t childPid() const { return pid_; }

private:
    void close(int err);
    bool inputWaiting() const;
    // Collects the program's end, waiting up to waitMs for it; true once ended.
    bool reap(int waitMs);

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    // Once the program has ended, what it wrote is read up to this time
    // (a job it left in the background may hold the terminal for ever).
    long long drainUntilMs_ = 0;
    std::array<uint8_t, kPasteSwitchLength> carry_{};  // a paste switch begun, its rest waiting
    bool verbatim_ = false;  // the paste switches stay in
    size_t carried_ = 0;
    bool closed_ = false;
    bool backlog_ = false;  // the last write could not give the program everything
    std::string name_;
    std::string reason_;
    std::function<void(const std::string&)> notice_;
};

}  // namespace zemu::host
