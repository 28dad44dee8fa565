// How a real line hands the host's output to the UART: in pieces, with a
// pause after each.
#pragma once
#include <algorithm>
#include <cstddef>

namespace zemu::host {

// The terminal program sends XOFF once 200 bytes have arrived without its
// receive ring running empty. A pseudo-terminal or a socket can give
// kilobytes at once, and the UART asks for the next byte as soon as it has
// handed one over, so every screenful would end in XOFF and XON, which a
// program reading its terminal raw (vim, less) takes as typed Ctrl-S and
// Ctrl-Q. A serial line brings a few bytes between two passes of the
// program's loop: here each piece is followed by one "nothing yet", so the
// ring runs empty between pieces and XOFF is left for when the terminal
// really falls behind (set-up mode, the shell escape).
class ReadPacing {
public:
    static constexpr size_t kPiece = 128;

    // How much the next read may take: 0 right after a piece.
    size_t allowance(size_t cap) {
        if (pause_) {
            pause_ = false;
            return 0;
        }
        return std::min(cap, kPiece);
    }
    void took(size_t n) { pause_ = n > 0; }

private:
    bool pause_ = false;
};

}  // namespace zemu::host
