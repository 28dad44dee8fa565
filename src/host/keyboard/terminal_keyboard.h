// The keyboard of the user's terminal: bytes read from it, decoded into PC
// key codes. Its poll descriptor wakes the main loop when bytes arrive or
// when the Esc delay of a partial sequence has passed.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/keyboard/key_decoder.h"
#include "pc/peripherals.h"

namespace zemu::host {

class TerminalKeyboard : public pc::Keyboard {
public:
    // fd: the user's terminal (not owned, left blocking: a shell started
    // from zemu shares it). Throws std::runtime_error when the descriptors
    // it needs cannot be made.
    TerminalKeyboard(int fd, KeyDecoder decoder);
    ~TerminalKeyboard() override;
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override;
    void scan() override;
    // Not waited on while it holds as many keys as it keeps: the rest stay
    // with the kernel until the program takes some.
    int pollFd() const override { return keys_.size() < kHeldKeys ? epoll_ : -1; }
    // The terminal went away (end of input, hang-up).
    bool closed() const { return closed_; }
    // Called when the line-break key is typed.
    std::function<void()> onLineBreak;

    // Keys decoded ahead of the program (scan) before reading stops.
    static constexpr size_t kHeldKeys = 256;

private:
    void readTerminal();
    void decodeBuffered();
    void armTimer(bool on);

    int fd_;
    KeyDecoder decoder_;
    int epoll_ = -1;
    int timer_ = -1;
    bool timerArmed_ = false;
    bool closed_ = false;
    bool break_ = false;
    std::vector<uint8_t> bytes_;  // read, not yet decoded
    std::deque<pc::KeyCode> keys_;
};

}  // namespace zemu::host
