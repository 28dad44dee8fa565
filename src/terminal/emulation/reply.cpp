#include "terminal/emulation/reply.h"

#include "terminal/emulation/transmit.h"

namespace zemu {

namespace {
uint8_t cursorValue(const Terminal& t, bool row) { return uint8_t(row ? t.cursorRow - 1 : t.cursorCol - 1); }

bool lineTakes(Terminal& t, const uint8_t* bytes, size_t n) {
    // In local mode nothing goes to the line: the reply is only echoed.
    return t.localMode || t.pc.lineTakesReply(t.uartBase, bytes, n);
}
}  // namespace

Reply answer(std::span<const uint8_t> bytes) {
    Reply r;
    r.append(bytes);
    return r;
}

Reply cursorReport(std::span<const uint8_t> lead) {
    Reply r = answer(lead);
    r.append(0);
    r.append(0);
    r.endsWithCursor = true;
    return r;
}

void sendReply(Terminal& t, const Reply& offered) {
    Reply r = offered;
    size_t cursorAt = r.endsWithCursor && r.length >= 2 ? r.length - 2u : r.length;
    for (size_t i = cursorAt; i < r.length; ++i) r.bytes[i] = cursorValue(t, i > cursorAt);
    if (r.kind == ReplyKind::ReadBack && !t.localMode && !t.pc.readBackAllowed(t.uartBase)) return;
    if (!lineTakes(t, r.bytes.data(), r.length)) return;
    for (size_t i = 0; i < r.length; ++i) {
        uint8_t b = r.bytes[i];
        if (i >= cursorAt) {
            // Bytes interpreted while the transmitter was busy (or echoed in
            // half duplex) may have moved the cursor since: the value as it
            // is now, unless the line refuses that byte where it took the
            // one it was offered.
            uint8_t now = cursorValue(t, i > cursorAt);
            if (now != b && lineTakes(t, &now, 1)) b = now;
        }
        sendByte(t, b);
    }
}

}  // namespace zemu
