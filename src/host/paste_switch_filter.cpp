/*
 * Cuts complete paste switches out of a byte buffer in place; pasteSwitchBegunAtEnd() measures a
 * switch cut off by the buffer's end, which removal leaves in.
 */
#include "host/paste_switch_filter.h"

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
    const uint8_t* esc = static_cast<const uint8_t*>(std::memchr(data, kEsc, n));
    if (!esc) return n;  // the usual case: nothing to look at
    size_t out = size_t(esc - data);
    // out never passes in, so no unread byte is overwritten: "a", a switch and "b" (10 bytes)
    // shrink to 2.
    for (size_t in = out; in < n;) {
        if (data[in] == kEsc && n - in >= kPasteSwitchLength && isSwitch(data + in)) {
            in += kPasteSwitchLength;
            continue;
        }
        data[out++] = data[in++];
    }
    return out;
}

size_t pasteSwitchBegunAtEnd(const uint8_t* data, size_t n) {
    // Starts at 7, as a whole switch is 8 bytes; data ending in ESC [ gives 2.
    for (size_t k = std::min(n, kPasteSwitchLength - 1); k > 0; --k)
        if (std::memcmp(data + n - k, kSwitch, k) == 0) return k;
    return 0;
}

}  // namespace zemu::host
