#include "host/window/window_keyboard.h"

namespace zemu::host::window {

void WindowKeyboard::press(pc::KeyCode key) {
    queued_ += char(key.ch);
    if (key.ch == 0) queued_ += char(key.ext);
}

bool WindowKeyboard::readKey(pc::KeyCode& key) {
    takeEvents_();
    if (pos_ == queued_.size()) return also_.readKey(key);
    key.ch = uint8_t(queued_[pos_++]);
    key.ext = key.ch == 0 ? uint8_t(queued_[pos_++]) : 0;
    if (pos_ == queued_.size()) {
        queued_.clear();
        pos_ = 0;
    } else if (pos_ > 4096 && pos_ * 2 > queued_.size()) {
        queued_.erase(0, pos_);
        pos_ = 0;
    }
    return true;
}

bool WindowKeyboard::takeBreak() {
    takeEvents_();
    const bool b = break_ || also_.takeBreak();
    break_ = false;
    return b;
}

}  // namespace zemu::host::window
