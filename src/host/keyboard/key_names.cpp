/*
 * Turns the written name of a PC key into its key code, giving either a character in ch or an
 * extended code in ext with the other field 0. keyByName tries the fixed table first, then the
 * numeric code: and ext: forms, then function keys, and last a single letter or digit behind Alt-
 * or a letter behind Ctrl-. Names are case-sensitive except for the letter after Ctrl-. A name
 * that fits no form gives nullopt, which leaves the error message to the caller.
 */
#include "host/keyboard/key_names.h"

#include <cctype>
#include <string>

namespace zemu::host {

namespace {
struct NamedKey {
    std::string_view name;
    uint8_t ch;
    uint8_t ext;
};
// Two names may share a code, as Alt-minus and Alt-- do. The last four entries give view codes
// (F0h to F3h), which isViewKey recognises, rather than codes of PC keys.
constexpr NamedKey kNamed[] = {
    {"Enter", 13, 0},        {"Esc", 27, 0},           {"Backspace", 8, 0},     {"Tab", 9, 0},
    {"Space", 32, 0},        {"Shift-Tab", 0, ext::ShiftTab},
    {"Up", 0, ext::Up},      {"Down", 0, ext::Down},   {"Left", 0, ext::Left},  {"Right", 0, ext::Right},
    {"Home", 0, ext::Home},  {"End", 0, ext::End},     {"PgUp", 0, ext::PgUp},  {"PgDn", 0, ext::PgDn},
    {"Ins", 0, ext::Ins},    {"Del", 0, ext::Del},
    {"Ctrl-Left", 0, ext::CtrlLeft},   {"Ctrl-Right", 0, ext::CtrlRight}, {"Ctrl-Home", 0, ext::CtrlHome},
    {"Ctrl-End", 0, ext::CtrlEnd},     {"Ctrl-PgUp", 0, ext::CtrlPgUp},   {"Ctrl-PgDn", 0, ext::CtrlPgDn},
    {"Ctrl-Up", 0, ext::CtrlUp},       {"Ctrl-Down", 0, ext::CtrlDown},   {"Ctrl-Ins", 0, ext::CtrlIns},
    {"Ctrl-Del", 0, ext::CtrlDel},     {"Ctrl-Tab", 0, ext::CtrlTab},
    {"Alt-minus", 0, ext::AltMinus},   {"Alt--", 0, ext::AltMinus},       {"Alt-=", 0, ext::AltEquals},
    {"Alt-Up", 0, ext::AltUp},         {"Alt-Down", 0, ext::AltDown},     {"Alt-Left", 0, ext::AltLeft},
    {"Alt-Right", 0, ext::AltRight},   {"Alt-Home", 0, ext::AltHome},     {"Alt-End", 0, ext::AltEnd},
    {"Alt-PgUp", 0, ext::AltPgUp},     {"Alt-PgDn", 0, ext::AltPgDn},     {"Alt-Ins", 0, ext::AltIns},
    {"Alt-Del", 0, ext::AltDel},       {"Alt-Tab", 0, ext::AltTab},       {"Alt-Backspace", 0, ext::AltBackspace},
    {"Alt-Enter", 0, ext::AltEnter},   {"Ctrl-Space", 0, ext::CtrlAt},
    {"Ctrl-Alt-PgUp", 0, view::OlderPage}, {"Ctrl-Alt-PgDn", 0, view::NewerPage},
    {"WheelUp", 0, view::OlderLines},      {"WheelDown", 0, view::NewerLines},
};

// Reads one to three decimal digits and nothing else, so a sign or blank is refused. The length
// limit keeps v below 1000, so it cannot overflow, and the range check then lets 255 through and
// refuses 256.
std::optional<int> number(std::string_view s) {
    if (s.empty() || s.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v <= 255 ? std::optional<int>(v) : std::nullopt;
}

// F1..F12 with an optional modifier prefix.
std::optional<pc::KeyCode> functionKey(std::string_view prefix, std::string_view rest) {
    if (rest.size() < 2 || rest[0] != 'F') return std::nullopt;
    auto n = number(rest.substr(1));
    if (!n || *n < 1 || *n > 12) return std::nullopt;
    // F11 and F12 need a base of their own because their codes do not follow F10. Plain F10 has i
    // = 9 and gives 59 + 9 = 68, while F11 has i = 10 and gives 133 + 0.
    int i = *n - 1;
    uint8_t code;
    if (prefix.empty()) code = uint8_t(i < 10 ? ext::F1 + i : ext::F11 + (i - 10));
    else if (prefix == "Shift-") code = uint8_t(i < 10 ? ext::ShiftF1 + i : ext::ShiftF11 + (i - 10));
    else if (prefix == "Ctrl-") code = uint8_t(i < 10 ? ext::CtrlF1 + i : ext::CtrlF11 + (i - 10));
    else if (prefix == "Alt-") code = uint8_t(i < 10 ? ext::AltF1 + i : ext::AltF11 + (i - 10));
    else return std::nullopt;
    return pc::KeyCode{0, code};
}
}  // namespace

std::optional<pc::KeyCode> keyByName(std::string_view name) {
    for (const auto& k : kNamed)
        if (k.name == name) return pc::KeyCode{k.ch, k.ext};
    if (name.rfind("code:", 0) == 0) {
        // A bad number ends the search here instead of being tried as another kind of name.
        if (auto n = number(name.substr(5))) return pc::KeyCode{uint8_t(*n), 0};
        return std::nullopt;
    }
    if (name.rfind("ext:", 0) == 0) {
        if (auto n = number(name.substr(4))) return pc::KeyCode{0, uint8_t(*n)};
        return std::nullopt;
    }
    // A miss must fall through, since Alt-X and Ctrl-C also start with these prefixes and are
    // handled further down. Only one modifier is taken: Ctrl-Alt-F1 leaves Alt-F1 as the rest,
    // which does not start with F.
    for (std::string_view prefix : {"Shift-", "Ctrl-", "Alt-"}) {
        if (name.rfind(prefix, 0) == 0) {
            if (auto k = functionKey(prefix, name.substr(prefix.size()))) return k;
        }
    }
    if (auto k = functionKey("", name)) return k;
    if (name.size() == 5 && name.rfind("Alt-", 0) == 0) {
        char c = name[4];
        // Alt-letter codes are not in alphabetical order, so they come from a table: Alt-A is 30
        // and Alt-B is 48. Lower-case letters find no match here.
        if (c >= 'A' && c <= 'Z') return pc::KeyCode{0, ext::AltLetter[c - 'A']};
        if (c >= '1' && c <= '9') return pc::KeyCode{0, uint8_t(ext::Alt1 + (c - '1'))};
        if (c == '0') return pc::KeyCode{0, ext::Alt0};
    }
    if (name.size() == 6 && name.rfind("Ctrl-", 0) == 0) {
        char c = char(std::toupper(static_cast<unsigned char>(name[5])));
        // Control characters count from 1, so Ctrl-C and Ctrl-c both give 3.
        if (c >= 'A' && c <= 'Z') return pc::KeyCode{uint8_t(c - 'A' + 1), 0};
    }
    return std::nullopt;
}

}  // namespace zemu::host
