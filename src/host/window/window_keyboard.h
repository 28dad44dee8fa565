// The window's keyboard as the machine sees it: the keys the window's
// events gave, in the order they came (pastes included), then those of a
// key script if there is one. Asking for a key first takes the window's
// waiting events.
#pragma once
#include <functional>
#include <string>

#include "pc/peripherals.h"

namespace zemu::host::window {

class WindowKeyboard : public pc::Keyboard {
public:
    // also: the keys that follow the window's own (a script, or none).
    WindowKeyboard(pc::Keyboard& also, int pollFd, std::function<void()> takeEvents)
        : also_(also), fd_(pollFd), takeEvents_(std::move(takeEvents)) {}

    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override;
    int pollFd() const override { return fd_; }
    bool finished() const override { return pos_ == queued_.size() && also_.finished(); }
    bool waitsForQuietLines() const override { return also_.waitsForQuietLines(); }

    void press(pc::KeyCode key);
    // Character codes (never 0) typed one after the other.
    void type(const std::string& codes) { queued_ += codes; }
    void pressBreak() { break_ = true; }

private:
    pc::Keyboard& also_;
    int fd_;
    std::function<void()> takeEvents_;
    // Keys as the PC's buffer holds them: a character code, or 0 and the
    // extended code; one byte a character, so a long paste stays small.
    std::string queued_;
    size_t pos_ = 0;
    bool break_ = false;
};

}  // namespace zemu::host::window
