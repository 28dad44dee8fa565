/*
 * Looks up the terminal's entry in the terminfo database and copies what is needed into a plain
 * struct. The lookups work on the entry that setupterm loads, so they come after it and before the
 * entry is freed.
 */
#include "host/display/user_terminal.h"

// Must precede the curses headers, which check it to decide whether to declare the wide-character
// functions.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <cstdlib>
#include <stdexcept>

#include "host/keyboard/key_names.h"

namespace zemu::host {

namespace {
// tigetstr gives null for an absent capability and -1 for a name that is not a string capability;
// both become an empty string here.
std::string capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

// Capability name and the PC key it stands for.
struct KeyCapability {
    const char* name;
    uint8_t ext;
};
// F1 to F10 have consecutive codes, so kf10 is F1 + 9; F11 and F12 have codes of their own.
constexpr KeyCapability kKeyCapabilities[] = {
    {"kf1", ext::F1},       {"kf2", ext::F1 + 1},   {"kf3", ext::F1 + 2},   {"kf4", ext::F1 + 3},
    {"kf5", ext::F1 + 4},   {"kf6", ext::F1 + 5},   {"kf7", ext::F1 + 6},   {"kf8", ext::F1 + 7},
    {"kf9", ext::F1 + 8},   {"kf10", ext::F1 + 9},  {"kf11", ext::F11},     {"kf12", ext::F12},
    {"khome", ext::Home},   {"kend", ext::End},     {"kpp", ext::PgUp},     {"knp", ext::PgDn},
    {"kich1", ext::Ins},    {"kdch1", ext::Del},    {"kcuu1", ext::Up},     {"kcud1", ext::Down},
    {"kcub1", ext::Left},   {"kcuf1", ext::Right},  {"kcbt", ext::ShiftTab},
};
}  // namespace

UserTerminal readUserTerminal(int fd) {
    const char* term = std::getenv("TERM");
    if (!term || !*term) throw std::runtime_error("TERM is not set, so the terminal cannot be drawn (or use --headless)");
    int err = 0;
    // Passing &err makes setupterm return on failure; with a null pointer it would print a message
    // and exit the process.
    if (setupterm(nullptr, fd, &err) != OK)
        throw std::runtime_error(std::string("the terminal type '") + term +
                                 "' has no terminal description here (set TERM, or use --headless)");
    UserTerminal d;
    d.name = term;
    d.canPlaceCursor = !capability("cup").empty();
    d.colours = tigetnum("colors");
    d.pairs = tigetnum("pairs");
    // tigetnum answers with a negative number when the capability is absent, which counts as none.
    if (d.colours < 0) d.colours = 0;
    if (d.pairs < 0) d.pairs = 0;
    for (const auto& k : kKeyCapabilities) {
        std::string s = capability(k.name);
        if (!s.empty()) d.keys.push_back({s, pc::KeyCode{0, k.ext}});
    }
    d.cursorStyle = capability("Ss");
    d.cursorReset = capability("Se");
    if (std::string xm = capability("XM"); !xm.empty()) {
        // The result lies in a buffer that the next tiparm call reuses, so it is copied into the
        // string first.
        if (const char* on = tiparm(xm.c_str(), 1)) d.mouseOn = on;
        if (const char* off = tiparm(xm.c_str(), 0)) d.mouseOff = off;
    } else if (!capability("kmous").empty()) {
        // Button presses (the wheel among them) in the SGR form, which the
        // key decoder reads and which no byte of the report can be taken for.
        d.mouseOn = "\033[?1000h\033[?1006h";
        d.mouseOff = "\033[?1006l\033[?1000l";
    }
    // Everything kept is a copy by now, so the entry can go.
    if (cur_term) del_curterm(cur_term);
    return d;
}

}  // namespace zemu::host
