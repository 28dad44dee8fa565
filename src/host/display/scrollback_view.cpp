#include "host/display/scrollback_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/keyboard/key_names.h"

namespace zemu::host {

namespace {
constexpr size_t kScreenRows = 24;
constexpr uint8_t kMarkerAttribute = 0x70;  // black on white: not the host's row 25
constexpr uint16_t kHiddenCursor = 0x2000;
}  // namespace

void ScrollbackView::render(const pc::ScreenView& view) {
    live_ = view;
    haveLive_ = true;
    if (back_ == 0) {
        totalSeen_ = rows_.total();
        inner_.render(view);
        return;
    }
    // Rows that scrolled off meanwhile push the live screen down: the view
    // stays on the rows the user is reading, as long as they are kept.
    back_ = std::min<size_t>(back_ + size_t(rows_.total() - totalSeen_), rows_.size());
    totalSeen_ = rows_.total();
    compose();
}

void ScrollbackView::compose() {
    const size_t kept = rows_.size();
    for (size_t r = 0; r < kScreenRows; ++r) {
        const size_t index = kept - back_ + r;  // into the rows kept, then the live page
        const uint8_t* from = index < kept ? rows_.row(index) : live_.page + (index - kept) * Scrollback::kRowBytes;
        std::memcpy(page_.data() + r * Scrollback::kRowBytes, from, Scrollback::kRowBytes);
    }
    char marker[96];
    std::snprintf(marker, sizeof marker, " SCROLLBACK -%zu/%zu  Ctrl-Alt-PgUp/PgDn or wheel: page  other keys: live",
                  back_, kept);
    uint8_t* row25 = page_.data() + kScreenRows * Scrollback::kRowBytes;
    const size_t len = std::strlen(marker);
    for (size_t c = 0; c < 80; ++c) {
        row25[2 * c] = uint8_t(c < len ? marker[c] : ' ');
        row25[2 * c + 1] = kMarkerAttribute;
    }
    pc::ScreenView v = live_;
    v.page = page_.data();
    v.cursorShape = kHiddenCursor;
    inner_.render(v);
}

void ScrollbackView::moveTo(size_t back) {
    back = std::min(back, rows_.size());
    if (back == back_) return;
    const bool wasShowing = back_ > 0;
    back_ = back;
    totalSeen_ = rows_.total();
    if (wasShowing != (back_ > 0)) {
        // The marker takes row 25: a notice waits below it until the view ends.
        inner_.notice(back_ > 0 ? std::string() : notice_);
        if (onShowing) onShowing(back_ > 0);
    }
    if (!haveLive_) return;
    if (back_ == 0) inner_.render(live_);
    else compose();
}

void ScrollbackView::notice(const std::string& text) {
    notice_ = text;
    if (back_ == 0) inner_.notice(text);
}

bool ScrollbackKeyboard::readKey(pc::KeyCode& key) {
    while (inner_.readKey(key)) {
        if (!view::isViewKey(key)) {
            if (view_) view_->live();
            return true;
        }
        if (!view_) {
            // No scrollback: the page keys are what they were, the wheel nothing.
            if (key.ext == view::OlderPage || key.ext == view::NewerPage) {
                key.ext = key.ext == view::OlderPage ? ext::AltPgUp : ext::AltPgDn;
                return true;
            }
            continue;
        }
        switch (key.ext) {
        case view::OlderPage: view_->older(ScrollbackView::kPageRows); break;
        case view::NewerPage: view_->newer(ScrollbackView::kPageRows); break;
        case view::OlderLines: view_->older(ScrollbackView::kWheelRows); break;
        default: view_->newer(ScrollbackView::kWheelRows); break;
        }
    }
    return false;
}

}  // namespace zemu::host
