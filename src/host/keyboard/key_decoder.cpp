#include "host/keyboard/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/keyboard/key_names.h"
#include "host/text/cp437.h"

namespace zemu::host {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;  // a longer unfinished CSI is noise

DecodedKey character(uint8_t ch, size_t len) { return {KeyEvent::Key, {ch, 0}, len}; }
DecodedKey extended(uint8_t code, size_t len) { return {KeyEvent::Key, {0, code}, len}; }
DecodedKey ignored(size_t len) { return {KeyEvent::Ignored, {}, len}; }
DecodedKey incomplete() { return {KeyEvent::Incomplete, {}, 0}; }

// The modifier parameter of xterm-style sequences: 1 + Shift 1, Alt 2,
// Ctrl 4, Meta 8 (taken as Alt).
struct Modifiers {
    bool shift = false, alt = false, ctrl = false;
};
Modifiers xtermModifiers(int param) {
    if (param < 2) return {};
    int bits = param - 1;
    return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// The grey editing keys; Shift leaves them as they are, as on the PC.
enum Pad : uint8_t { Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del };
struct EditKey {
    uint8_t plain, ctrl, alt;
};
constexpr EditKey kEditKeys[] = {
    //  plain       Ctrl             Alt
    {ext::Up, ext::CtrlUp, ext::AltUp},
    {ext::Down, ext::CtrlDown, ext::AltDown},
    {ext::Right, ext::CtrlRight, ext::AltRight},
    {ext::Left, ext::CtrlLeft, ext::AltLeft},
    {ext::Home, ext::CtrlHome, ext::AltHome},
    {ext::End, ext::CtrlEnd, ext::AltEnd},
    {ext::PgUp, ext::CtrlPgUp, ext::AltPgUp},
    {ext::PgDn, ext::CtrlPgDn, ext::AltPgDn},
    {ext::Ins, ext::CtrlIns, ext::AltIns},
    {ext::Del, ext::CtrlDel, ext::AltDel},
};

DecodedKey editKey(Pad p, Modifiers m, size_t len) {
    // Ctrl-Alt-PgUp and Ctrl-Alt-PgDn page through the scrollback, which
    // Shift-PgUp cannot: most terminals keep that for themselves.
    if (m.alt && m.ctrl && (p == PgUp || p == PgDn))
        return extended(p == PgUp ? view::OlderPage : view::NewerPage, len);
    const EditKey& k = kEditKeys[p];
    return extended(m.alt ? k.alt : m.ctrl ? k.ctrl : k.plain, len);
}

// F1..F12 (index 0..11); Alt ranks before Ctrl before Shift, as the PC's
// keyboard tables do.
DecodedKey functionKey(int i, Modifiers m, size_t len) {
    bool low = i < 10;
    uint8_t base = m.alt     ? (low ? ext::AltF1 : ext::AltF11)
                   : m.ctrl  ? (low ? ext::CtrlF1 : ext::CtrlF11)
                   : m.shift ? (low ? ext::ShiftF1 : ext::ShiftF11)
                             : (low ? ext::F1 : ext::F11);
    return extended(uint8_t(base + (low ? i : i - 10)), len);
}

// Keys that end in a letter: CSI 1;m X and SS3 X.
struct LetterKey {
    char final;
    bool function;
    uint8_t index;  // Pad, or function key index
};
constexpr LetterKey kLetterKeys[] = {
    {'A', false, Up},   {'B', false, Down}, {'C', false, Right}, {'D', false, Left}, {'H', false, Home},
    {'F', false, End},  {'P', true, 0},     {'Q', true, 1},      {'R', true, 2},     {'S', true, 3},
};

// Keys that end in a tilde: CSI n;m ~ (vt220 and xterm numbering).
struct TildeKey {
    uint8_t param;
    bool function;
    uint8_t index;
};
constexpr TildeKey kTildeKeys[] = {
    {1, false, Home}, {2, false, Ins},  {3, false, Del},  {4, false, End},  {5, false, PgUp},
    {6, false, PgDn}, {7, false, Home}, {8, false, End},  {11, true, 0},    {12, true, 1},
    {13, true, 2},    {14, true, 3},    {15, true, 4},    {17, true, 5},    {18, true, 6},
    {19, true, 7},    {20, true, 8},    {21, true, 9},    {23, true, 10},   {24, true, 11},
};

std::optional<DecodedKey> letterKey(uint8_t final, Modifiers m, size_t len) {
    for (const auto& k : kLetterKeys) {
        if (k.final != char(final)) continue;
        return k.function ? functionKey(k.index, m, len) : editKey(Pad(k.index), m, len);
    }
    return std::nullopt;
}

// SS3 forms of the numeric keypad in application mode.
std::optional<uint8_t> keypadCharacter(uint8_t final) {
    if (final >= 'p' && final <= 'y') return uint8_t('0' + (final - 'p'));
    switch (final) {
    case 'M': return 13;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return std::nullopt;
    }
}

// What Alt with the key that sends byte b gives (ESC b, or b with the
// eighth bit set).
std::optional<DecodedKey> altKey(uint8_t b, size_t len) {
    if (b >= 'a' && b <= 'z') return extended(ext::AltLetter[b - 'a'], len);
    if (b >= 'A' && b <= 'Z') return extended(ext::AltLetter[b - 'A'], len);
    if (b == '0') return extended(ext::Alt0, len);
    if (b >= '1' && b <= '9') return extended(uint8_t(ext::Alt1 + (b - '1')), len);
    switch (b) {
    case '-': return extended(ext::AltMinus, len);
    case '=': return extended(ext::AltEquals, len);
    case '[': return extended(ext::AltLeftBracket, len);
    case ']': return extended(ext::AltRightBracket, len);
    case ';': return extended(ext::AltSemicolon, len);
    case '\'': return extended(ext::AltQuote, len);
    case '`': return extended(ext::AltBackquote, len);
    case '\\': return extended(ext::AltBackslash, len);
    case ',': return extended(ext::AltComma, len);
    case '.': return extended(ext::AltPeriod, len);
    case '/': return extended(ext::AltSlash, len);
    case ' ': return character(' ', len);
    case 0x7F:
    case 0x08: return extended(ext::AltBackspace, len);
    case 0x0D: return extended(ext::AltEnter, len);
    case 0x09: return extended(ext::AltTab, len);
    case kBreakControl: return DecodedKey{KeyEvent::Break, {}, len};
    case kLineBreakControl: return DecodedKey{KeyEvent::LineBreak, {}, len};
    case kShellControl: return character(kShellEscapeKey, len);
    default: return std::nullopt;
    }
}

DecodedKey controlOrAscii(uint8_t b) {
    switch (b) {
    case 0x00: return extended(ext::CtrlAt, 1);
    case 0x7F: return character(8, 1);  // whatever the terminal sends for Backspace
    default: return character(b, 1);
    }
}

DecodedKey unicodeCharacter(char32_t c, size_t len) {
    int code = typedCp437(c);
    return code < 0 ? ignored(len) : character(uint8_t(code), len);
}

DecodedKey eighthBitAlt(uint8_t b) {
    if (auto k = altKey(uint8_t(b & 0x7F), 1)) return *k;
    return ignored(1);
}

DecodedKey utf8Character(const uint8_t* b, size_t n, bool final) {
    uint8_t lead = b[0];
    size_t need = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
    if (need == 0) return eighthBitAlt(lead);  // never a UTF-8 lead byte
    // The second byte's range rules out overlong forms and surrogates.
    uint8_t lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t c = lead & (0x3F >> need);
    for (size_t k = 1; k <= need; ++k) {
        if (k >= n) return final ? eighthBitAlt(lead) : incomplete();
        uint8_t cont = b[k];
        if (cont < (k == 1 ? lo : 0x80) || cont > (k == 1 ? hi : 0xBF)) return eighthBitAlt(lead);
        c = (c << 6) | (cont & 0x3F);
    }
    return unicodeCharacter(c, need + 1);
}

// A mouse report, ESC [ < button ; column ; row M (or m): only the wheel
// counts (buttons 64 and 65, with any modifier bits); zemu asks for reports
// only while the scrollback is shown.
DecodedKey mouseReport(const uint8_t* b, size_t n, bool final) {
    int button = 0;
    bool first = true;  // only the first number is the button
    size_t i = 3;
    for (; i < n && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';'); ++i) {
        if (b[i] == ';') first = false;
        else if (first) button = std::min(button * 10 + (b[i] - '0'), 9999);
    }
    if (i == n) return final || n > kLongestSequence ? ignored(n) : incomplete();
    int wheel = button & ~(4 | 8 | 16);  // without Shift, Meta and Ctrl
    if (b[i] == 'M' && wheel == 64) return extended(view::OlderLines, i + 1);
    if (b[i] == 'M' && wheel == 65) return extended(view::NewerLines, i + 1);
    return ignored(i + 1);
}

// ESC [ ... : parameters, intermediates, a final byte.
DecodedKey controlSequence(const uint8_t* b, size_t n, bool final) {
    size_t i = 2;
    if (i < n && b[i] == '<') return mouseReport(b, n, final);
    if (i < n && b[i] == 'M') {  // the older mouse report: ESC [ M, then button, column, row as bytes + 32
        if (n < 6) return final ? ignored(n) : incomplete();
        int wheel = (b[3] - 32) & ~(4 | 8 | 16);
        return wheel == 64 ? extended(view::OlderLines, 6) : wheel == 65 ? extended(view::NewerLines, 6) : ignored(6);
    }
    if (i < n && b[i] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        if (i + 1 >= n) return final ? ignored(n) : incomplete();
        uint8_t c = b[i + 1];
        return c >= 'A' && c <= 'E' ? functionKey(c - 'A', {}, i + 2) : ignored(i + 2);
    }
    int params[4] = {};
    int count = 0;
    bool plain = true;  // only digits and ';'
    bool anyParam = false;
    for (; i < n; ++i) {
        uint8_t c = b[i];
        if (c >= '0' && c <= '9') {
            params[count] = std::min(params[count] * 10 + (c - '0'), 9999);
            anyParam = true;
        } else if (c == ';') {
            count = std::min(count + 1, 3);
            anyParam = true;
        } else if (c >= 0x20 && c <= 0x3F) {
            plain = false;  // private markers and intermediates: not a key
        } else {
            break;
        }
    }
    if (i == n) return final || n > kLongestSequence ? ignored(n) : incomplete();
    uint8_t c = b[i];
    size_t len = i + 1;
    if (c < 0x40 || c > 0x7E) return extended(ext::AltLeftBracket, 2);  // not a sequence after all
    if (!plain) return ignored(len);
    Modifiers m = count >= 1 ? xtermModifiers(params[1]) : Modifiers{};
    if (c == 'Z') return extended(ext::ShiftTab, len);
    if (c == '~') {
        for (const auto& k : kTildeKeys)
            if (k.param == params[0])
                return k.function ? functionKey(k.index, m, len) : editKey(Pad(k.index), m, len);
        return ignored(len);
    }
    bool functionLetter = c >= 'P' && c <= 'S';
    // CSI P..S without parameters are not keys; arrows may have none.
    if (functionLetter ? (params[0] != 1 || count < 1) : (anyParam && params[0] != 1)) return ignored(len);
    if (auto k = letterKey(c, m, len)) return *k;
    return ignored(len);
}

// ESC O [modifier] X
DecodedKey singleShift(const uint8_t* b, size_t n, bool final) {
    size_t i = 2;
    int modifier = 0;
    while (i < n && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
        if (b[i] != ';') modifier = std::min(modifier * 10 + (b[i] - '0'), 99);
        ++i;
    }
    if (i == n) return final ? (n == 2 ? extended(ext::AltLetter['O' - 'A'], 2) : ignored(n)) : incomplete();
    uint8_t c = b[i];
    if (auto k = letterKey(c, xtermModifiers(modifier), i + 1)) return *k;
    if (auto ch = keypadCharacter(c); ch && i == 2) return character(*ch, 3);
    return extended(ext::AltLetter['O' - 'A'], 2);  // Alt-O, then whatever followed
}

DecodedKey escapeSequence(const uint8_t* b, size_t n, bool final) {
    if (n == 1) return final ? character(kEsc, 1) : incomplete();
    uint8_t second = b[1];
    if (second == '[') return n == 2 && final ? extended(ext::AltLeftBracket, 2) : controlSequence(b, n, final);
    if (second == 'O') return n == 2 && final ? extended(ext::AltLetter['O' - 'A'], 2) : singleShift(b, n, final);
    if (auto k = altKey(second, 2)) return *k;
    return character(kEsc, 1);  // Esc, then the next key on its own
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<Sequence> extra, bool utf8Input) : utf8_(utf8Input) {
    // Only escape sequences: single bytes keep their fixed meanings.
    for (auto& s : extra)
        if (s.bytes.size() >= 2 && uint8_t(s.bytes[0]) == kEsc) extra_.push_back(std::move(s));
    // Longest first, so that the first full match is the best one.
    std::stable_sort(extra_.begin(), extra_.end(),
                     [](const Sequence& a, const Sequence& b) { return a.bytes.size() > b.bytes.size(); });
}

DecodedKey KeyDecoder::decode(const uint8_t* b, size_t n, bool final) const {
    if (n == 0) return incomplete();
    const Sequence* match = nullptr;
    bool couldGrow = false;
    for (const auto& s : extra_) {
        size_t len = s.bytes.size();
        if (n >= len) {
            if (!match && std::memcmp(b, s.bytes.data(), len) == 0) match = &s;
        } else if (std::memcmp(b, s.bytes.data(), n) == 0) {
            couldGrow = true;
        }
    }
    if (couldGrow && !final) return incomplete();
    if (match) return DecodedKey{KeyEvent::Key, match->key, match->bytes.size()};
    uint8_t first = b[0];
    if (first == kEsc) return escapeSequence(b, n, final);
    if (first < 0x80) return controlOrAscii(first);
    if (utf8_) return utf8Character(b, n, final);
    return unicodeCharacter(char32_t(first), 1);  // Latin-1
}

}  // namespace zemu::host
