#include "host/lines/paste_switch_filter.h"

#include <algorithm>
#include <cstring>

namespace zemu::host {

namespace {
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSwitch[] = {kEsc, '[', '?', '2', '0', '0', '4'};  // then 'h' or 'l'
static_assert(sizeof kSwitch + 1 == kPasteSwitchLength);

bool isSwitch(const uint8_t* p) {
    return std::memcmp(p, kSwitch, sizeof kSwitch) == 0 && (p[sizeof kSwitch] == 'h' || p[sizeof kSwitch] == 'l');
}
}  // namespace

size_t removePasteSwitches(uint8_t* data, size_t n) {
    // Bytes before `in` are dealt with, `out` of them kept; the text between
    // two switches moves down in one piece, and output without a switch is
    // only looked at.
    size_t out = 0, in = 0;
    for (size_t at = 0; at < n;) {
        const void* esc = std::memchr(data + at, kEsc, n - at);
        if (!esc) break;
        at = size_t(static_cast<const uint8_t*>(esc) - data);
        if (n - at < kPasteSwitchLength || !isSwitch(data + at)) {
            ++at;
            continue;
        }
        if (out != in) std::memmove(data + out, data + in, at - in);
        out += at - in;
        in = at = at + kPasteSwitchLength;
    }
    if (out != in) std::memmove(data + out, data + in, n - in);
    return out + (n - in);
}

size_t pasteSwitchBegunAtEnd(const uint8_t* data, size_t n) {
    for (size_t k = std::min(n, kPasteSwitchLength - 1); k > 0; --k)
        if (std::memcmp(data + n - k, kSwitch, k) == 0) return k;
    return 0;
}

}  // namespace zemu::host
