// Keys from a script: blank-separated tokens, "text" for each character,
// or key names (Enter, F1, Alt-X, code:N, ext:N, ...).
#pragma once
#include <deque>
#include <string>

#include "pc/peripherals.h"

namespace zemu::host {

class ScriptKeyboard : public pc::Keyboard {
public:
    // Throws std::runtime_error naming the first token it cannot read.
    explicit ScriptKeyboard(const std::string& script);
    bool readKey(pc::KeyCode& key) override;
    bool finished() const override { return keys_.empty(); }
    bool waitsForQuietLines() const override { return true; }

private:
    std::deque<pc::KeyCode> keys_;
};

// A keyboard that never has a key.
class NoKeyboard : public pc::Keyboard {
public:
    bool readKey(pc::KeyCode&) override { return false; }
    bool finished() const override { return true; }
};

}  // namespace zemu::host
