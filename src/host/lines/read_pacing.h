// How a real line hands the host's output to the UART: in pieces, with a
// pause after each.
#pragma once
#include <cstddef>

namespace zemu::host {

// The terminal program sends XOFF once 200 bytes have arrived without its
// receive ring running empty. A pseudo-terminal or a socket can give
// kilobytes at once, and the UART asks for the next byte as soon as it has
// handed one over, so every screenful would end in XOFF and XON, which a
// program reading its terminal raw (vim, less) takes as typed Ctrl-S and
// Ctrl-Q. A serial line brings a few bytes between two passes of the
// program's loop: the UART lets this many arrive, then one "nothing yet",
// so the ring runs empty between pieces and XOFF is left for when the
// terminal really falls behind (set-up mode, the shell escape). The line
// itself is still read in large chunks.
inline constexpr size_t kArrivalPiece = 128;

}  // namespace zemu::host
