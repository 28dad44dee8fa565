// xterm's bracketed-paste switches (ESC [ ? 2004 h and ESC [ ? 2004 l),
// taken out of a local program's output. nano and mc write them whatever
// the terminal description says, nano after it has left the screen; no
// zemu terminal type has them, so the DG interpreter would leave
// "[?2004l" under the shell prompt.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zemu::host {

inline constexpr size_t kPasteSwitchLength = 8;

// Removes every whole switch from the n bytes at data; returns how many
// bytes are left (the rest keep their order).
size_t removePasteSwitches(uint8_t* data, size_t n);

// How many of the last bytes of the n at data could begin a switch (0 to
// kPasteSwitchLength - 1): the rest of it may still be on its way.
size_t pasteSwitchBegunAtEnd(const uint8_t* data, size_t n);

}  // namespace zemu::host
