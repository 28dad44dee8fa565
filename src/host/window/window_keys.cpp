#include "host/window/window_keys.h"

#include <optional>

#include "host/keyboard/key_names.h"
#include "host/text/cp437.h"

namespace zemu::host::window {

namespace {

// What a key gives in one modifier state.
struct Give {
    enum Kind : uint8_t { Nothing, Char, Ext, Text, Paste } kind = Nothing;
    uint8_t code = 0;
};
constexpr Give ch(uint8_t c) { return {Give::Char, c}; }
constexpr Give ex(uint8_t e) { return {Give::Ext, e}; }
constexpr Give kNothing{};
constexpr Give kText{Give::Text, 0};
constexpr Give kPaste{Give::Paste, 0};

// Keys whose codes do not depend on the layout. With more than one
// modifier, Alt counts before Ctrl before Shift.
struct FixedKey {
    SDL_Scancode key;
    Give plain, shift, ctrl, alt;
};
constexpr FixedKey kFixedKeys[] = {
    //  key                      plain            Shift            Ctrl                   Alt
    {SDL_SCANCODE_ESCAPE,       ch(27),          ch(27),          ch(27),                ex(ext::AltEsc)},
    {SDL_SCANCODE_BACKSPACE,    ch(8),           ch(8),           ch(127),               ex(ext::AltBackspace)},
    {SDL_SCANCODE_TAB,          ch(9),           ex(ext::ShiftTab), ex(ext::CtrlTab),    ex(ext::AltTab)},
    {SDL_SCANCODE_RETURN,       ch(13),          ch(13),          ch(10),                ex(ext::AltEnter)},
    {SDL_SCANCODE_KP_ENTER,     ch(13),          ch(13),          ch(10),                ex(ext::AltPadEnter)},
    {SDL_SCANCODE_SPACE,        kText,           kText,           ch(' '),               ch(' ')},
    {SDL_SCANCODE_HOME,         ex(ext::Home),   ex(ext::Home),   ex(ext::CtrlHome),     ex(ext::AltHome)},
    {SDL_SCANCODE_UP,           ex(ext::Up),     ex(ext::Up),     ex(ext::CtrlUp),       ex(ext::AltUp)},
    {SDL_SCANCODE_PAGEUP,       ex(ext::PgUp),   ex(ext::PgUp),   ex(ext::CtrlPgUp),     ex(ext::AltPgUp)},
    {SDL_SCANCODE_LEFT,         ex(ext::Left),   ex(ext::Left),   ex(ext::CtrlLeft),     ex(ext::AltLeft)},
    {SDL_SCANCODE_RIGHT,        ex(ext::Right),  ex(ext::Right),  ex(ext::CtrlRight),    ex(ext::AltRight)},
    {SDL_SCANCODE_END,          ex(ext::End),    ex(ext::End),    ex(ext::CtrlEnd),      ex(ext::AltEnd)},
    {SDL_SCANCODE_DOWN,         ex(ext::Down),   ex(ext::Down),   ex(ext::CtrlDown),     ex(ext::AltDown)},
    {SDL_SCANCODE_PAGEDOWN,     ex(ext::PgDn),   ex(ext::PgDn),   ex(ext::CtrlPgDn),     ex(ext::AltPgDn)},
    {SDL_SCANCODE_INSERT,       ex(ext::Ins),    kPaste,          ex(ext::CtrlIns),      ex(ext::AltIns)},
    {SDL_SCANCODE_DELETE,       ex(ext::Del),    ex(ext::Del),    ex(ext::CtrlDel),      ex(ext::AltDel)},
    {SDL_SCANCODE_PRINTSCREEN,  kNothing,        kNothing,        ex(ext::CtrlPrtSc),    kNothing},
    {SDL_SCANCODE_KP_DIVIDE,    ch('/'),         ch('/'),         ex(ext::CtrlPadSlash), ex(ext::AltPadSlash)},
    {SDL_SCANCODE_KP_MULTIPLY,  ch('*'),         ch('*'),         ex(ext::CtrlPadStar),  ex(ext::AltPadStar)},
    {SDL_SCANCODE_KP_MINUS,     ch('-'),         ch('-'),         ex(ext::CtrlPadMinus), ex(ext::AltPadMinus)},
    {SDL_SCANCODE_KP_PLUS,      ch('+'),         ch('+'),         ex(ext::CtrlPadPlus),  ex(ext::AltPadPlus)},
};

// The numeric keypad: its character with Num Lock (Shift turns the lock
// round), its editing code without, its code with Ctrl. With Alt its digits
// type a character code.
struct PadKey {
    SDL_Scancode key;
    uint8_t character, edit, ctrl;
};
constexpr PadKey kPadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', ext::Home, ext::CtrlHome},  {SDL_SCANCODE_KP_8, '8', ext::Up, ext::CtrlUp},
    {SDL_SCANCODE_KP_9, '9', ext::PgUp, ext::CtrlPgUp},  {SDL_SCANCODE_KP_4, '4', ext::Left, ext::CtrlLeft},
    {SDL_SCANCODE_KP_5, '5', ext::Pad5, ext::CtrlPad5},  {SDL_SCANCODE_KP_6, '6', ext::Right, ext::CtrlRight},
    {SDL_SCANCODE_KP_1, '1', ext::End, ext::CtrlEnd},    {SDL_SCANCODE_KP_2, '2', ext::Down, ext::CtrlDown},
    {SDL_SCANCODE_KP_3, '3', ext::PgDn, ext::CtrlPgDn},  {SDL_SCANCODE_KP_0, '0', ext::Ins, ext::CtrlIns},
    {SDL_SCANCODE_KP_PERIOD, '.', ext::Del, ext::CtrlDel},
};

// F1..F10 and F11, F12 in each modifier state.
std::optional<Give> functionKey(SDL_Scancode key, bool shift, bool ctrl, bool alt) {
    int i = key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10 ? key - SDL_SCANCODE_F1
            : key == SDL_SCANCODE_F11                          ? 10
            : key == SDL_SCANCODE_F12                          ? 11
                                                               : -1;
    if (i < 0) return std::nullopt;
    const bool low = i < 10;
    const uint8_t base = alt     ? (low ? ext::AltF1 : ext::AltF11)
                         : ctrl  ? (low ? ext::CtrlF1 : ext::CtrlF11)
                         : shift ? (low ? ext::ShiftF1 : ext::ShiftF11)
                                 : (low ? ext::F1 : ext::F11);
    return ex(uint8_t(base + (low ? i : i - 10)));
}

bool isModifier(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE: case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: return true;
    default: return false;
    }
}

bool isAlt(SDL_Scancode key) { return key == SDL_SCANCODE_LALT || key == SDL_SCANCODE_RALT; }

// The character a key carries on the US layout, as the PC's scan codes do.
char usCharacter(SDL_Scancode key) {
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return char('a' + (key - SDL_SCANCODE_A));
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) return char('1' + (key - SDL_SCANCODE_1));
    switch (key) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
    }
}

// Which character a Ctrl or Alt combination names: the layout's letter
// (Alt-A is the key marked A), else the key's place on the PC keyboard
// (Alt-1 is the key left of 2 whatever it types).
char combinationCharacter(const KeyPress& p) {
    if (p.sym >= 'a' && p.sym <= 'z') return char(p.sym);
    if (char us = usCharacter(p.scancode)) return us;
    return p.sym > 0x20 && p.sym < 0x7F ? char(p.sym) : 0;
}

// The PC's Ctrl combinations of character keys.
Give controlKey(char c) {
    if (c >= 'a' && c <= 'z') return ch(uint8_t(c - 'a' + 1));
    switch (c) {
    case '2': return ex(ext::CtrlAt);
    case '6': return ch(0x1E);
    case '-': return ch(0x1F);
    case '[': return ch(0x1B);
    case '\\': return ch(0x1C);
    case ']': return ch(0x1D);
    default: return kNothing;
    }
}

void emit(const Give& g, std::vector<KeyAction>& out) {
    switch (g.kind) {
    case Give::Char: out.push_back({KeyAction::Kind::Key, {g.code, 0}}); break;
    case Give::Ext: out.push_back({KeyAction::Kind::Key, {0, g.code}}); break;
    case Give::Paste: out.push_back({KeyAction::Kind::Paste, {}}); break;
    case Give::Nothing:
    case Give::Text: break;
    }
}

}  // namespace

void WindowKeys::keyDown(const KeyPress& p, std::vector<KeyAction>& out) {
    if (isModifier(p.scancode)) {
        if (isAlt(p.scancode) && !p.repeat) altEntry_ = -1;
        return;
    }
    const bool alt = (p.mod & KMOD_ALT) != 0;  // AltGr (KMOD_MODE) types characters instead
    const bool ctrl = (p.mod & KMOD_CTRL) != 0;
    const bool shift = (p.mod & KMOD_SHIFT) != 0;
    const bool numLock = (p.mod & KMOD_NUM) != 0;
    swallowText_ = true;

    if (ctrl && (p.scancode == SDL_SCANCODE_PAUSE || p.scancode == SDL_SCANCODE_SCROLLLOCK)) {
        out.push_back({KeyAction::Kind::Break, {}});
        return;
    }
    for (const PadKey& k : kPadKeys) {
        if (k.key != p.scancode) continue;
        if (alt) {
            if (k.character >= '0' && k.character <= '9')
                altEntry_ = ((altEntry_ < 0 ? 0 : altEntry_) * 10 + (k.character - '0')) % 256;
            return;
        }
        emit(ctrl ? ex(k.ctrl) : numLock != shift ? ch(k.character) : ex(k.edit), out);
        return;
    }
    altEntry_ = -1;
    if (auto f = functionKey(p.scancode, shift, ctrl, alt)) {
        emit(*f, out);
        return;
    }
    // Ctrl-Alt-PgUp and Ctrl-Alt-PgDn page through the scrollback, as in a terminal.
    if (alt && ctrl && (p.scancode == SDL_SCANCODE_PAGEUP || p.scancode == SDL_SCANCODE_PAGEDOWN)) {
        emit(ex(p.scancode == SDL_SCANCODE_PAGEUP ? view::OlderPage : view::NewerPage), out);
        return;
    }
    for (const FixedKey& k : kFixedKeys) {
        if (k.key != p.scancode) continue;
        const Give& g = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
        swallowText_ = g.kind != Give::Text;
        emit(g, out);
        return;
    }
    const char c = combinationCharacter(p);
    if (alt) {
        if (!c) return;
        // The host-level keys are the terminal's: Ctrl-Alt-C breaks,
        // Ctrl-Alt-B sends a line break, Ctrl-Alt-Z is the shell escape.
        const uint8_t control = c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 1) : 0;
        if (ctrl && control == kBreakControl) {
            out.push_back({KeyAction::Kind::Break, {}});
            return;
        }
        if (ctrl && control == kLineBreakControl) {
            out.push_back({KeyAction::Kind::LineBreak, {}});
            return;
        }
        if (ctrl && control == kShellControl) {
            out.push_back({KeyAction::Kind::Key, {kShellEscapeKey, 0}});
            return;
        }
        // Alt with a character means what the terminal's Esc-prefixed form
        // of it means.
        const uint8_t form[2] = {0x1B, uint8_t(c)};
        DecodedKey d = decoder_.decode(form, 2, true);
        if (d.event == KeyEvent::Key && d.length == 2) out.push_back({KeyAction::Kind::Key, d.key});
        return;
    }
    if (ctrl) {
        emit(controlKey(c), out);
        return;
    }
    // Anything else types what the layout makes of it (its text input);
    // keys that make nothing (F13, media keys) give nothing.
    swallowText_ = false;
}

void WindowKeys::keyUp(SDL_Scancode scancode, std::vector<KeyAction>& out) {
    swallowText_ = false;
    if (!isAlt(scancode)) return;
    // Releasing Alt types the code entered on the keypad; 0 types nothing.
    if (altEntry_ > 0) out.push_back({KeyAction::Kind::Key, {uint8_t(altEntry_), 0}});
    altEntry_ = -1;
}

void WindowKeys::text(std::string_view utf8, std::vector<KeyAction>& out) {
    if (swallowText_) return;
    for (char32_t c : fromUtf8(utf8)) {
        int code = typedCp437(c);
        if (code > 0) out.push_back({KeyAction::Kind::Key, {uint8_t(code), 0}});
    }
}

void WindowKeys::reset() {
    swallowText_ = false;
    altEntry_ = -1;
}

}  // namespace zemu::host::window
