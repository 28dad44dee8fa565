// The numeric parameters of an ANSI control sequence: ansiParams 1 to 99,
// ansiParamCount and the text of the parameter being read. A parameter's
// value is that of its whole text, read afresh after every character; it
// is kept up as the characters arrive instead, to the same result.
#pragma once
#include <cstdint>

#include "terminal/emulation/ansi_states.h"
#include "terminal/state/terminal.h"

namespace zemu {

inline constexpr int16_t kMaxAnsiParams = 99;
// ansiParamCount stops one past the last slot: it then marks a parameter
// that is read but not kept.
inline constexpr int16_t kIgnoredAnsiParam = kMaxAnsiParams + 1;
// The magnitude of a text that is no number. Its low 16 bits are 0 with
// either sign, the value such a text has, and further digits keep it so.
// -2^31 is a number, but its low 16 bits are 0 as well.
inline constexpr uint32_t kNoNumber = uint32_t(1) << 31;

inline bool isAnsiDigit(uint8_t b) { return uint8_t(b - '0') < 10; }

// The number of parameters a final looks at: parameters past the 99th are ignored.
inline int16_t ansiParamsUsed(const Terminal& t) {
    return t.ansiParamCount < kMaxAnsiParams ? t.ansiParamCount : kMaxAnsiParams;
}

inline void storeAnsiParam(Terminal& t, int n, int16_t value) {
    if (n >= 1 && n <= kMaxAnsiParams) t.ansiParams[size_t(n)] = value;
}

// At ESC [ and ESC [ ?.
inline void resetAnsiParams(Terminal& t) {
    t.ansiParamCount = 0;
    t.ansiParams[1] = 0;
    t.ansiParams[2] = 0;
    t.ansiParamText.clear();
}

// ESC [
inline void beginControlSequence(Terminal& t) {
    t.parserState = uint8_t(AnsiState::ControlSequence);
    resetAnsiParams(t);
}

// A digit, "+" or "-". An optional sign and decimal digits are a number;
// a sign anywhere else, a sign alone or a value beyond the signed 32 bits
// is 0. The parameter holds the low 16 bits.
inline void collectAnsiParamChar(Terminal& t, uint8_t b) {
    bool first = t.ansiParamText.empty();
    if (first) {
        if (t.ansiParamCount < kIgnoredAnsiParam) ++t.ansiParamCount;
        t.ansiParamMagnitude = 0;
        t.ansiParamNegative = false;
    }
    // Past 255 characters the text, and so the value, stays as it is.
    if (!t.ansiParamText.append(b)) return;
    uint32_t m = t.ansiParamMagnitude;
    if (isAnsiDigit(b)) {
        uint64_t v = uint64_t(m) * 10 + uint8_t(b - '0');
        m = v < kNoNumber ? uint32_t(v) : kNoNumber;
    } else if (first) {
        t.ansiParamNegative = b == '-';
    } else {
        m = kNoNumber;
    }
    t.ansiParamMagnitude = m;
    storeAnsiParam(t, t.ansiParamCount, int16_t(uint16_t(t.ansiParamNegative ? 0u - m : m)));
}

// ";": the next parameter starts at 0; an empty one counts.
inline void endAnsiParam(Terminal& t) {
    storeAnsiParam(t, t.ansiParamCount + 1, 0);
    if (t.ansiParamText.empty() && t.ansiParamCount < kIgnoredAnsiParam) ++t.ansiParamCount;
    t.ansiParamText.clear();
}

}  // namespace zemu
