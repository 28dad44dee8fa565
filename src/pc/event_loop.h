// The host's event loop, as the machine waits on it. The machine says what
// it waits for, in its own terms: which lines it would read or write, and
// whether a key would end the wait. Which descriptors that means, how long
// each kind of wait may last and how often a changed screen is drawn
// during a stream are the host's policy.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/peripherals.h"

namespace zemu::pc {

class EventLoop {
public:
    // One line's part in a wait: its host's bytes are wanted (the UART has
    // room for them), or it has output still to hand on.
    struct LineWant {
        const Line* line = nullptr;
        bool receive = false;
        bool transmit = false;
    };
    // What a wait is for: some lines, and the keyboard unless it is null.
    struct Wants {
        std::array<LineWant, 4> lines{};
        size_t lineCount = 0;
        const Keyboard* keyboard = nullptr;

        void add(const Line& line, bool receive, bool transmit) {
            if (lineCount < lines.size()) lines[lineCount++] = {&line, receive, transmit};
        }
    };
    enum class Wait : uint8_t {
        Glance,       // a paused stream: until something wanted is ready, or a frame is due
        Idle,         // nothing is pending: until something wanted may be ready, or a signal
        Transmitter,  // a full transmitter: bounded, so that a break is seen while the host takes nothing
        Exec,         // a program runs in the exec call: briefly, so that the lines keep flowing
    };

    virtual ~EventLoop() = default;
    virtual void wait(Wait kind, const Wants& wants) = 0;
    // Whether a wait can end when this line is ready. One the host cannot
    // watch leaves the program polling its status, as on the real machine.
    virtual bool watches(const Line& line) const = 0;
    // While input keeps coming: whether a changed screen is drawn now. The
    // machine says when it has drawn one.
    virtual bool frameDue() = 0;
    virtual void frameDrawn() = 0;
};

}  // namespace zemu::pc
