// The ANSI interpreter's values of the shared parserState.
#pragma once
#include <cstdint>

namespace zemu {

enum class AnsiState : uint8_t {
    Ground = 0,
    Escape = 1,            // after ESC
    ControlSequence = 2,   // after ESC [
    PrivateSequence = 22,  // after ESC [ ?
};

}  // namespace zemu
