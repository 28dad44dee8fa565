// The desktop's key events (SDL scancodes, keycodes, modifiers and text
// input) turned into the key codes the PC's BIOS reports for the same keys.
// Pure: no display needed.
#pragma once
#include <SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "host/keyboard/key_decoder.h"
#include "pc/peripherals.h"

namespace zemu::host::window {

struct KeyPress {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // the physical key
    SDL_Keycode sym = SDLK_UNKNOWN;                // what the layout puts on it
    uint16_t mod = KMOD_NONE;                      // modifiers and locks held
    bool repeat = false;                           // the desktop's key repeat
};

struct KeyAction {
    enum class Kind : uint8_t { Key, Break, LineBreak, Paste };
    Kind kind = Kind::Key;
    pc::KeyCode key{};
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

class WindowKeys {
public:
    // Each call appends what the event gives to out.
    void keyDown(const KeyPress& press, std::vector<KeyAction>& out);
    void keyUp(SDL_Scancode scancode, std::vector<KeyAction>& out);
    // Text input: the characters the layout (or an input method) made.
    void text(std::string_view utf8, std::vector<KeyAction>& out);
    // The window lost the keyboard: no half-typed Alt-keypad code survives.
    void reset();

private:
    KeyDecoder decoder_;
    bool swallowText_ = false;  // the key just pressed was taken whole; its text is not typed
    int altEntry_ = -1;         // the Alt-keypad number so far; -1 none
};

}  // namespace zemu::host::window
