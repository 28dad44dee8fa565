// The numeric parameters of an ANSI control sequence: ansiParams 1 to 99,
// ansiParamCount and the text of the parameter being read.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

inline constexpr int16_t kMaxAnsiParams = 99;

inline bool isAnsiParamChar(uint8_t b) { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == ';'; }

// At ESC [ and ESC [ ?.
void resetAnsiParams(Terminal& t);
// A digit, sign or ";".
void collectAnsiParam(Terminal& t, uint8_t b);
// The number of parameters a final looks at: parameters past the 99th are ignored.
inline int16_t ansiParamsUsed(const Terminal& t) {
    return t.ansiParamCount < kMaxAnsiParams ? t.ansiParamCount : kMaxAnsiParams;
}
// An optional sign and decimal digits; anything else, or a value beyond the
// signed 32 bits, is 0. The result is the low 16 bits.
int16_t ansiParamValue(const uint8_t* text, size_t length);

}  // namespace zemu
