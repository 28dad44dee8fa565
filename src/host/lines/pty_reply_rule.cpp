#include "host/lines/pty_reply_rule.h"

#include <unistd.h>

namespace zemu::host {

namespace {
bool isControl(const termios& m, int which, uint8_t b) {
    cc_t c = m.c_cc[which];
    return c != _POSIX_VDISABLE && c == b;
}
}  // namespace

bool terminalTakesReply(const termios& m, const uint8_t* bytes, size_t n) {
    // A program reading lines (ICANON) or keeping the signal keys (ISIG: a
    // shell's line editor, a pager) reads what the user types, not an
    // answer: a reply would be typed into its line, and its CR would end
    // it. With ECHO the reply would come back as host output and could ask
    // again.
    if (m.c_lflag & (ICANON | ISIG | ECHO)) return false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = (m.c_iflag & ISTRIP) ? uint8_t(bytes[i] & 0x7F) : bytes[i];
        // The driver would stop or start the program's output.
        if ((m.c_iflag & IXON) && (isControl(m, VSTOP, b) || isControl(m, VSTART, b))) return false;
    }
    return true;
}

}  // namespace zemu::host
