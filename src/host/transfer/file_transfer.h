// One file transfer at the user's request: the protocol (and the file)
// asked for on row 25, then sz, rz, sx or rx run with its standard input
// and output joined to the line and its progress (its standard error)
// shown on row 25. The program's own receive path is set aside meanwhile:
// the host's bytes go to the transfer program, not to the screen.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/keyboard/user_keyboard.h"
#include "host/transfer/transfer_command.h"
#include "pc/peripherals.h"

namespace zemu::host {

struct TransferSettings {
    std::string programDirectory;  // --transfer-programs; empty: PATH
    std::string receiveDirectory;  // --receive-dir; empty: the current directory
};

class FileTransfer {
public:
    // keys: the user's keys with the break and the signals; signalFd wakes
    // the waits when a signal arrives.
    FileTransfer(TransferSettings settings, pc::Display& display, pc::Keyboard& keys, int signalFd)
        : settings_(std::move(settings)), display_(display), keys_(keys), signalFd_(signalFd) {}

    // Runs one transfer over line and returns once it has ended, with what
    // row 25 is to say. Esc cancels it; a break ends it and is kept for
    // the program (breakSeen). Requests typed meanwhile are dropped.
    std::string run(Direction d, pc::Line& line, UserKeyboard* requests);
    bool breakSeen() const { return break_; }

private:
    // Row 25's answer: one key of choices (Esc: none), or a line of text.
    std::optional<char> askChoice(const std::string& prompt, const std::string& choices, UserKeyboard* requests);
    std::optional<std::string> askLine(const std::string& prompt, UserKeyboard* requests);
    bool nextKey(pc::KeyCode& key, UserKeyboard* requests);
    std::string transfer(const TransferCommand& c, Direction d, const std::string& label, pc::Line& line,
                         UserKeyboard* requests);

    TransferSettings settings_;
    pc::Display& display_;
    pc::Keyboard& keys_;
    int signalFd_;
    bool break_ = false;
};

}  // namespace zemu::host
