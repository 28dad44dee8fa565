// The keyboard of the user's terminal: bytes read from it, decoded into PC
// key codes. Its poll descriptor wakes the main loop when bytes arrive,
// when the Esc delay of a partial sequence has passed, and when the next
// key of a paced paste is due. A bracketed paste is text: its characters
// type keys (line ends as Enter), never a control key, the break or a
// request of zemu's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/keyboard/key_decoder.h"
#include "host/keyboard/key_queue.h"
#include "host/keyboard/user_keyboard.h"
#include "host/os/one_shot_timer.h"

namespace zemu::host {

class TerminalKeyboard : public UserKeyboard {
public:
    // fd: the user's terminal (not owned, left blocking: a shell started
    // from zemu shares it). Throws std::runtime_error when the descriptors
    // it needs cannot be made.
    TerminalKeyboard(int fd, KeyDecoder decoder, PastePace pace = {});
    ~TerminalKeyboard() override;
    TerminalKeyboard(const TerminalKeyboard&) = delete;
    TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override;
    void scan() override;
    int pollFd() const override { return epoll_; }
    HostRequest pendingRequest() const override { return queue_.frontRequest(); }
    void takeRequest() override;
    // The terminal went away (end of input, hang-up).
    bool closed() const { return closed_; }
    // Called when the line-break key is typed.
    std::function<void()> onLineBreak;

    // Keys decoded ahead of the program (scan) before reading stops: the
    // rest stay with the kernel until the program takes some.
    static constexpr size_t kHeldKeys = 256;
    // Pasted characters held while a paced paste goes out; the terminal is
    // read meanwhile, so that a Ctrl-Break behind them is seen.
    static constexpr size_t kHeldPaste = 1 << 20;

private:
    void readTerminal();
    void decodeBuffered();
    size_t takePaste(size_t pos);
    void flushPaste(bool all);
    void armTimer(bool on);
    void watchTerminal();

    int fd_;
    KeyDecoder decoder_;
    int epoll_ = -1;
    int timer_ = -1;
    bool timerArmed_ = false;
    bool closed_ = false;
    bool break_ = false;
    bool watching_ = true;
    bool inPaste_ = false;
    std::vector<uint8_t> bytes_;  // read, not yet decoded
    std::string paste_;           // the text of a paste, not yet queued
    KeyQueue queue_;
    OneShotTimer paceTimer_;
};

}  // namespace zemu::host
