// State of the two interpreters and the transmit path. parserState is
// shared: 0 is ground for both, every other value belongs to the
// interpreter that set it.
#pragma once
#include <array>
#include <cstdint>

#include "terminal/state/pascal_string.h"
#include "terminal/state/terminal_type.h"

namespace zemu {

// sendByte -> emulateByte -> sendByte nests at most this deep; past it the
// transmitter is waited for without draining the ring.
inline constexpr int kMaxSendNesting = 8;

struct EmulationState {
    TerminalType terminalType = TerminalType::D460;
    uint8_t parserState = 0;
    // Which interpreter parserState belongs to: a sequence begun under one
    // terminal type is dropped when set-up switches to the other.
    bool parserIsAnsi = false;
    // DG
    uint16_t definedKey = 0;
    int16_t skipCount = 0;
    PString<80> line25Text{std::string(80, ' ')};
    uint8_t line25Shown = 0;
    // ANSI
    std::array<int16_t, 100> ansiParams{};  // 1..99
    int16_t ansiParamCount = 0;
    PString<255> ansiParamText{};
    // ansiParamText's value, kept up as its characters arrive: the digits'
    // magnitude, 2^31 once the text is no number (a misplaced sign, past the
    // signed 32 bits), and whether a "-" leads.
    uint32_t ansiParamMagnitude = 0;
    bool ansiParamNegative = false;
    uint8_t printPassThrough = 0;  // no command turns it on; set-up's local mode turns it off
    // The transmit path: how deep sendByte is inside the interpretation of
    // bytes it took while it waited.
    int sendNesting = 0;
};

}  // namespace zemu
