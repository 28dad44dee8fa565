#include "terminal/emulation/ansi_parameters.h"

namespace zemu {

namespace {
// ansiParamCount stops one past the last slot: it then marks a parameter
// that is read but not kept.
constexpr int16_t kIgnoredParam = kMaxAnsiParams + 1;

void storeParam(Terminal& t, int16_t n, int16_t value) {
    if (n >= 1 && n <= kMaxAnsiParams) t.ansiParams[size_t(n)] = value;
}
}  // namespace

int16_t ansiParamValue(const uint8_t* text, size_t length) {
    size_t i = 0;
    bool negative = false;
    if (length > 0 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == length) return 0;  // empty, or a sign alone
    // Leading zeros may fill the whole text, so the bound is checked per digit.
    constexpr int64_t limit = int64_t(1) << 31;
    int64_t v = 0;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        v = v * 10 + (text[i] - '0');
        if (v > limit) return 0;
    }
    if (negative) v = -v;
    if (v >= limit) return 0;
    return int16_t(uint16_t(uint64_t(v) & 0xFFFF));
}

void resetAnsiParams(Terminal& t) {
    t.ansiParamCount = 0;
    t.ansiParams[1] = 0;
    t.ansiParams[2] = 0;
    t.ansiParamText.clear();
}

void collectAnsiParam(Terminal& t, uint8_t b) {
    if (b == ';') {
        storeParam(t, int16_t(t.ansiParamCount + 1), 0);
        if (t.ansiParamText.empty() && t.ansiParamCount < kIgnoredParam) ++t.ansiParamCount;
        t.ansiParamText.clear();
        return;
    }
    if (t.ansiParamText.empty() && t.ansiParamCount < kIgnoredParam) ++t.ansiParamCount;
    // Past 255 characters the text, and so the value, stays as it is.
    if (!t.ansiParamText.append(b)) return;
    storeParam(t, t.ansiParamCount, ansiParamValue(t.ansiParamText.begin(), t.ansiParamText.size()));
}

}  // namespace zemu
