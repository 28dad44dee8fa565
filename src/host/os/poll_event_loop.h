// The machine's waits as one poll() on the descriptors of the lines and
// the keyboard it waits for, and on the signal pipe; during a stream a
// changed screen is drawn at most every 16 ms.
#pragma once
#include <cstdint>

#include "pc/event_loop.h"

namespace zemu::host {

class PollEventLoop : public pc::EventLoop {
public:
    PollEventLoop();
    void wait(Wait kind, const Wants& wants) override;
    bool watches(const pc::Line& line) const override { return line.pollFd() >= 0; }
    bool frameDue() override;
    void frameDrawn() override;

    int signalFd = -1;  // also wakes every wait; -1: none

private:
    uint64_t lastFrameUs_ = 0;
};

}  // namespace zemu::host
