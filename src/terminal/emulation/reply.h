// Replies to the host leave through here, whole or not at all: the line is
// asked first (the terminal of a local program acts on some bytes), and
// text read back goes only where the binding allows read-back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "terminal/state/terminal.h"

namespace zemu {

enum class ReplyKind : uint8_t {
    Answer,    // the terminal's own answers: IDs, ACK, cursor reports
    ReadBack,  // RS Z: row 25 or the status text, which the host may have chosen
};

struct Reply {
    static constexpr size_t kMaxBytes = 96;  // the longest is 80 characters of row 25 and CR
    ReplyKind kind = ReplyKind::Answer;
    std::array<uint8_t, kMaxBytes> bytes{};
    uint8_t length = 0;
    // The last two bytes are the cursor column and row (0-based), each read
    // again as it goes out.
    bool endsWithCursor = false;

    void append(uint8_t b) {
        if (length < kMaxBytes) bytes[length++] = b;
    }
    void append(std::span<const uint8_t> s) {
        for (uint8_t b : s) append(b);
    }
};

// ACK, sent once a print from the host's command is done.
inline constexpr std::array<uint8_t, 1> kAck = {0x06};

// A reply of fixed bytes, and one of a lead and the cursor's column and row.
Reply answer(std::span<const uint8_t> bytes);
Reply cursorReport(std::span<const uint8_t> lead);

// The one way out for replies. sendByte may interpret received bytes while
// it waits for the transmitter; the reply is the caller's copy, so they
// cannot change it.
void sendReply(Terminal& t, const Reply& reply);

}  // namespace zemu
