#include "vterm_screen.h"

#include <vterm.h>

#include <algorithm>

namespace zemu::bench {

VtermScreen::VtermScreen() : vt_(vterm_new(24, 80)) {
    vterm_set_utf8(vt_, 0);
    // Replies (none in these streams) go nowhere.
    vterm_output_set_callback(vt_, [](const char*, size_t, void*) {}, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks kNone{};
    vterm_screen_set_callbacks(screen_, &kNone, nullptr);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
    // Fed as a terminal reads: libvterm 0.1 overruns its stack on one huge
    // write of plain text.
    constexpr size_t kChunk = 4096;
    for (size_t i = 0; i < bytes.size(); i += kChunk)
        vterm_input_write(vt_, bytes.data() + i, std::min(kChunk, bytes.size() - i));
}

std::string VtermScreen::row(int r) const {
    std::string s;
    for (int c = 0; c < 80; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
        uint32_t ch = cell.chars[0];
        s += (ch >= 0x20 && ch < 0x7F) ? char(ch) : ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace zemu::bench
