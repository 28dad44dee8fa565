// The colour adapter's blink: in its 400-line text modes (70 frames a
// second) the cursor changes phase every 8 frames and blinking text every
// 16, both counted from one frame counter, both visible first.
#pragma once
#include <cstdint>

namespace zemu::host::window {

struct BlinkPhase {
    bool cursor = true;  // the cursor is drawn
    bool text = true;    // blinking characters are drawn
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

inline constexpr uint64_t kFramesPerSecond = 70;
inline constexpr uint64_t kCursorFrames = 8;
inline constexpr uint64_t kTextFrames = 16;

// ms: time since the display started.
constexpr uint64_t frameAt(uint64_t ms) { return ms * kFramesPerSecond / 1000; }

constexpr BlinkPhase blinkPhaseAt(uint64_t ms) {
    const uint64_t f = frameAt(ms);
    return {(f / kCursorFrames) % 2 == 0, (f / kTextFrames) % 2 == 0};
}

// The first moment after ms at which what blinks changes phase.
constexpr uint64_t nextBlinkChange(uint64_t ms, bool cursorBlinks) {
    const uint64_t period = cursorBlinks ? kCursorFrames : kTextFrames;
    const uint64_t frame = (frameAt(ms) / period + 1) * period;
    return (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;  // the frame's first millisecond
}

}  // namespace zemu::host::window
