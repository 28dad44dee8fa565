// The window's key events to PC key codes, as the BIOS reports each key and
// modifier combination: one table of event sequences and what they type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keyboard/key_names.h"
#include "host/window/window_keys.h"

namespace zemu::host::window {
namespace {

// One event to feed to WindowKeys. The fields that count depend on the kind: Down hands over key,
// sym, mod and repeat, Up hands over the key alone, Text the string alone, and Reset nothing. The
// helpers below and the {Step::Reset} row fill the fields by position, so a new field belongs at
// the end, with a default, or the existing braces change their meaning.
struct Step {
    enum Kind { Down, Up, Text, Reset } kind = Down;
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    // The modifiers held as the event itself reports them. Most rows set this without sending a
    // Shift, Ctrl or Alt key event first, so they pass only if the modifiers are read from here.
    uint16_t mod = 0;
    // The key as the layout names it, while key is its place on the board. The two differ in rows
    // such as Q's place with the symbol 'a', where Ctrl must give 1, the code of Ctrl-A.
    SDL_Keycode sym = SDLK_UNKNOWN;
    const char* text = "";
    bool repeat = false;
};

// A key pressed (its text input, if any, after it) and released.
std::vector<Step> press(SDL_Scancode k, uint16_t mod = 0, SDL_Keycode sym = SDLK_UNKNOWN, const char* text = nullptr) {
    std::vector<Step> s = {{Step::Down, k, mod, sym}};
    // The text goes between the press and the release, so whether to swallow it has to be settled
    // by the key press before it. Alt-X with the text "x" must give one action, not two. With a
    // null text no such step is made.
    if (text) s.push_back({Step::Text, k, mod, sym, text});
    s.push_back({Step::Up, k, mod, sym});
    return s;
}
// A press without its release, for holding Alt across other keys and for repeats. The symbol stays
// unknown here, so rows that depend on the layout's letter use press() instead.
Step down(SDL_Scancode k, uint16_t mod = 0, bool repeat = false) { return {Step::Down, k, mod, SDLK_UNKNOWN, "", repeat}; }
Step up(SDL_Scancode k) { return {Step::Up, k}; }
// Text with no key press of its own, as an input method delivers it.
Step text(const char* t) { return {Step::Text, SDL_SCANCODE_UNKNOWN, 0, SDLK_UNKNOWN, t}; }
// Joins sequences in the order they happen. The left side is taken by value, so a chain grows a
// copy and leaves its operands alone. A lone Step does not turn into a vector, which is why the
// rows wrap down() and up() in std::vector<Step>{...}.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A key that types a character. Its extended code must be 0, since the test compares both halves.
KeyAction chr(uint8_t c) { return {KeyAction::Kind::Key, {c, 0}}; }
// A key with no character: ch is 0 and the extended code tells which key it was.
KeyAction ex(uint8_t e) { return {KeyAction::Kind::Key, {0, e}}; }
// Break and paste carry an empty key. The test compares the key for these kinds too, so an action
// that left a stray character in it would fail.
const KeyAction kBreak{KeyAction::Kind::Break, {}};
const KeyAction kPaste{KeyAction::Kind::Paste, {}};

// Single bits, so rows combine them with |, as in C | A. The first three are the left-hand keys;
// rows about the right Alt or AltGr spell out KMOD_RALT or KMOD_MODE.
constexpr uint16_t S = KMOD_LSHIFT, C = KMOD_LCTRL, A = KMOD_LALT, N = KMOD_NUM;

// One case: the steps run in order on one translator, and typed is the complete list of actions
// expected from them. An empty list asserts that nothing at all is typed.
struct Row {
    // Printed when the row fails, and the way to find it, so it should differ from row to row.
    const char* name;
    std::vector<Step> steps;
    std::vector<KeyAction> typed;
};

// Builds the table. The names from ext are brought in for this function alone, where a bare Up is
// the arrow key's code and Step::Up is the release of a key. Several rows chain a key in each
// modifier state, so their expected lists follow the order of the presses, and a press that types
// nothing has no entry: Ctrl-PrtSc then PrtSc expects one action. To add a case, append a row; the
// loop in the test needs no change.
std::vector<Row> rows() {
    using namespace ext;
    // Codes in a run are found by offset: AltLetter['X' - 'A'] is entry 23, and F1 + 9 is F10. The
    // Alt-keypad rows build a decimal number: 6 then 5 gives 6 * 10 + 5 = 65, which is 'A'. 256
    // wraps to 0 and types nothing, 257 wraps to 1. With Alt repeating between two sixes the
    // number must go on to 66, 'B'; starting again would leave 6. In the row with X in between,
    // the 6 is dropped and Alt's release adds nothing after the Alt-X code.
    return {
        // Characters come from the layout's text input.
        {"letter", press(SDL_SCANCODE_A, 0, 'a', "a"), {chr('a')}},
        {"Shift letter", press(SDL_SCANCODE_A, S, 'a', "A"), {chr('A')}},
        {"key repeat types again", {down(SDL_SCANCODE_A), text("a"), down(SDL_SCANCODE_A, 0, true), text("a")},
         {chr('a'), chr('a')}},
        {"AltGr types the layout's character", press(SDL_SCANCODE_Q, KMOD_MODE, 'q', "@"), {chr('@')}},
        {"e acute from the layout", press(SDL_SCANCODE_2, 0, '2', "\xC3\xA9"), {chr(0x82)}},
        {"a character code page 437 lacks is dropped", {text("\xE2\x82\xAC")}, {}},
        {"a no-break space types a space", {text("\xC2\xA0")}, {chr(' ')}},
        {"an input method's text", {text("ab")}, {chr('a'), chr('b')}},
        {"a key without a PC code types nothing", press(SDL_SCANCODE_F13), {}},
        {"modifiers alone type nothing", press(SDL_SCANCODE_LCTRL) + press(SDL_SCANCODE_RSHIFT), {}},
        // Ctrl with characters.
        {"Ctrl-A", press(SDL_SCANCODE_A, C, 'a', "a"), {chr(1)}},
        {"Ctrl-Shift-Z", press(SDL_SCANCODE_Z, C | S, 'z'), {chr(26)}},
        {"Ctrl follows the layout's letters", press(SDL_SCANCODE_Q, C, 'a'), {chr(1)}},
        {"Ctrl-2 is Ctrl-@", press(SDL_SCANCODE_2, C, '2'), {ex(CtrlAt)}},
        {"Ctrl-6, Ctrl-minus", press(SDL_SCANCODE_6, C, '6') + press(SDL_SCANCODE_MINUS, C, '-'), {chr(0x1E), chr(0x1F)}},
        {"Ctrl-[ Ctrl-\\ Ctrl-]",
         press(SDL_SCANCODE_LEFTBRACKET, C, '[') + press(SDL_SCANCODE_BACKSLASH, C, '\\') +
             press(SDL_SCANCODE_RIGHTBRACKET, C, ']'),
         {chr(0x1B), chr(0x1C), chr(0x1D)}},
        {"Ctrl-Space is a space", press(SDL_SCANCODE_SPACE, C, ' '), {chr(' ')}},
        {"Ctrl-5 has no code", press(SDL_SCANCODE_5, C, '5', "5"), {}},
        // Alt with characters: the PC's scan codes.
        {"Alt-X, its text not typed", press(SDL_SCANCODE_X, A, 'x', "x"), {ex(AltLetter['X' - 'A'])}},
        {"Alt follows the layout's letters", press(SDL_SCANCODE_Q, A, 'a'), {ex(AltLetter[0])}},
        {"Alt-digits by place, whatever the layout types", press(SDL_SCANCODE_1, A, '&') + press(SDL_SCANCODE_0, A, 0xE0),
         {ex(Alt1), ex(Alt0)}},
        {"Alt-minus, Alt-=", press(SDL_SCANCODE_MINUS, A, '-') + press(SDL_SCANCODE_EQUALS, A, '='),
         {ex(AltMinus), ex(AltEquals)}},
        {"Alt-[ Alt-; Alt-/", press(SDL_SCANCODE_LEFTBRACKET, A) + press(SDL_SCANCODE_SEMICOLON, A) + press(SDL_SCANCODE_SLASH, A),
         {ex(AltLeftBracket), ex(AltSemicolon), ex(AltSlash)}},
        {"Alt-Space is a space", press(SDL_SCANCODE_SPACE, A, ' ', " "), {chr(' ')}},
        {"right Alt is Alt", press(SDL_SCANCODE_B, KMOD_RALT, 'b'), {ex(AltLetter['B' - 'A'])}},
        // The host-level keys.
        {"Ctrl-Alt-C breaks", press(SDL_SCANCODE_C, C | A, 'c'), {kBreak}},
        {"Ctrl-Alt-B sends a line break", press(SDL_SCANCODE_B, C | A, 'b'), {{KeyAction::Kind::LineBreak, {}}}},
        {"Ctrl-Alt-Z is the shell escape", press(SDL_SCANCODE_Z, C | A, 'z'), {chr(255)}},
        {"Ctrl-Alt-X counts as Alt-X", press(SDL_SCANCODE_X, C | A, 'x'), {ex(AltLetter['X' - 'A'])}},
        {"Ctrl-Break", press(SDL_SCANCODE_PAUSE, C), {kBreak}},
        {"Ctrl-Scroll Lock breaks too", press(SDL_SCANCODE_SCROLLLOCK, C), {kBreak}},
        {"Pause alone types nothing", press(SDL_SCANCODE_PAUSE), {}},
        // Keys of fixed meaning; Alt counts before Ctrl before Shift.
        {"Esc, Shift-Esc, Ctrl-Esc, Alt-Esc",
         press(SDL_SCANCODE_ESCAPE) + press(SDL_SCANCODE_ESCAPE, S) + press(SDL_SCANCODE_ESCAPE, C) + press(SDL_SCANCODE_ESCAPE, A),
         {chr(27), chr(27), chr(27), ex(AltEsc)}},
        {"Backspace in four states",
         press(SDL_SCANCODE_BACKSPACE) + press(SDL_SCANCODE_BACKSPACE, S) + press(SDL_SCANCODE_BACKSPACE, C) +
             press(SDL_SCANCODE_BACKSPACE, A),
         {chr(8), chr(8), chr(127), ex(AltBackspace)}},
        {"Tab in four states",
         press(SDL_SCANCODE_TAB) + press(SDL_SCANCODE_TAB, S) + press(SDL_SCANCODE_TAB, C) + press(SDL_SCANCODE_TAB, A),
         {chr(9), ex(ShiftTab), ex(CtrlTab), ex(AltTab)}},
        {"Enter and keypad Enter",
         press(SDL_SCANCODE_RETURN, 0, '\r', "\r") + press(SDL_SCANCODE_RETURN, C) + press(SDL_SCANCODE_RETURN, A) +
             press(SDL_SCANCODE_KP_ENTER) + press(SDL_SCANCODE_KP_ENTER, C) + press(SDL_SCANCODE_KP_ENTER, A),
         {chr(13), chr(10), ex(AltEnter), chr(13), chr(10), ex(AltPadEnter)}},
        {"F1 in four states",
         press(SDL_SCANCODE_F1) + press(SDL_SCANCODE_F1, S) + press(SDL_SCANCODE_F1, C) + press(SDL_SCANCODE_F1, A),
         {ex(F1), ex(ShiftF1), ex(CtrlF1), ex(AltF1)}},
        {"F10 in four states",
         press(SDL_SCANCODE_F10) + press(SDL_SCANCODE_F10, S) + press(SDL_SCANCODE_F10, C) + press(SDL_SCANCODE_F10, A),
         {ex(F1 + 9), ex(ShiftF1 + 9), ex(CtrlF1 + 9), ex(AltF1 + 9)}},
        {"F11, F12 in four states",
         press(SDL_SCANCODE_F11) + press(SDL_SCANCODE_F12, S) + press(SDL_SCANCODE_F11, C) + press(SDL_SCANCODE_F12, C) +
             press(SDL_SCANCODE_F11, A) + press(SDL_SCANCODE_F12, A),
         {ex(F11), ex(ShiftF12), ex(CtrlF11), ex(CtrlF12), ex(AltF11), ex(AltF12)}},
        {"Shift-Alt-F1 counts as Alt-F1, Ctrl-Shift-F2 as Ctrl-F2",
         press(SDL_SCANCODE_F1, S | A) + press(SDL_SCANCODE_F2, S | C), {ex(AltF1), ex(CtrlF1 + 1)}},
        {"grey Up in four states",
         press(SDL_SCANCODE_UP) + press(SDL_SCANCODE_UP, S) + press(SDL_SCANCODE_UP, C) + press(SDL_SCANCODE_UP, A),
         {ex(Up), ex(Up), ex(CtrlUp), ex(AltUp)}},
        {"grey Home, End, PgUp, PgDn with Ctrl",
         press(SDL_SCANCODE_HOME, C) + press(SDL_SCANCODE_END, C) + press(SDL_SCANCODE_PAGEUP, C) + press(SDL_SCANCODE_PAGEDOWN, C),
         {ex(CtrlHome), ex(CtrlEnd), ex(CtrlPgUp), ex(CtrlPgDn)}},
        {"grey Ins and Del", press(SDL_SCANCODE_INSERT) + press(SDL_SCANCODE_INSERT, C) + press(SDL_SCANCODE_DELETE, A),
         {ex(Ins), ex(CtrlIns), ex(AltDel)}},
        {"Shift-Ins pastes; Ctrl-Shift-Ins is Ctrl-Ins", press(SDL_SCANCODE_INSERT, S) + press(SDL_SCANCODE_INSERT, C | S),
         {kPaste, ex(CtrlIns)}},
        {"Ctrl-PrtSc; PrtSc alone types nothing", press(SDL_SCANCODE_PRINTSCREEN, C) + press(SDL_SCANCODE_PRINTSCREEN), {ex(CtrlPrtSc)}},
        // The numeric keypad.
        {"keypad 5 without Num Lock", press(SDL_SCANCODE_KP_5), {ex(Pad5)}},
        {"keypad 5 with Num Lock, its text not typed twice", press(SDL_SCANCODE_KP_5, N, SDLK_KP_5, "5"), {chr('5')}},
        {"Shift turns Num Lock round", press(SDL_SCANCODE_KP_5, N | S) + press(SDL_SCANCODE_KP_7, S), {ex(Pad5), chr('7')}},
        {"Ctrl-keypad, with Num Lock or not", press(SDL_SCANCODE_KP_5, C) + press(SDL_SCANCODE_KP_7, C | N) + press(SDL_SCANCODE_KP_0, C),
         {ex(CtrlPad5), ex(CtrlHome), ex(CtrlIns)}},
        {"keypad editing keys", press(SDL_SCANCODE_KP_7) + press(SDL_SCANCODE_KP_3) + press(SDL_SCANCODE_KP_PERIOD),
         {ex(Home), ex(PgDn), ex(Del)}},
        {"keypad operators in three states",
         press(SDL_SCANCODE_KP_DIVIDE) + press(SDL_SCANCODE_KP_DIVIDE, C) + press(SDL_SCANCODE_KP_DIVIDE, A) +
             press(SDL_SCANCODE_KP_MULTIPLY) + press(SDL_SCANCODE_KP_MULTIPLY, C) + press(SDL_SCANCODE_KP_MULTIPLY, A) +
             press(SDL_SCANCODE_KP_MINUS) + press(SDL_SCANCODE_KP_MINUS, C) + press(SDL_SCANCODE_KP_MINUS, A) +
             press(SDL_SCANCODE_KP_PLUS) + press(SDL_SCANCODE_KP_PLUS, C) + press(SDL_SCANCODE_KP_PLUS, A),
         {chr('/'), ex(CtrlPadSlash), ex(AltPadSlash), chr('*'), ex(CtrlPadStar), ex(AltPadStar), chr('-'),
          ex(CtrlPadMinus), ex(AltPadMinus), chr('+'), ex(CtrlPadPlus), ex(AltPadPlus)}},
        // Alt and keypad digits type a character code when Alt goes up.
        {"Alt-keypad 6 5 is A",
         std::vector<Step>{down(SDL_SCANCODE_LALT, A)} + press(SDL_SCANCODE_KP_6, A) + press(SDL_SCANCODE_KP_5, A) +
             std::vector<Step>{up(SDL_SCANCODE_LALT)},
         {chr('A')}},
        {"Alt-keypad 1 3 0 with Num Lock, text swallowed",
         std::vector<Step>{down(SDL_SCANCODE_RALT, KMOD_RALT | N)} + press(SDL_SCANCODE_KP_1, KMOD_RALT | N, SDLK_KP_1, "1") +
             press(SDL_SCANCODE_KP_3, KMOD_RALT | N, SDLK_KP_3, "3") + press(SDL_SCANCODE_KP_0, KMOD_RALT | N, SDLK_KP_0, "0") +
             std::vector<Step>{up(SDL_SCANCODE_RALT)},
         {chr(130)}},
        {"Alt-keypad counts modulo 256; 0 types nothing",
         std::vector<Step>{down(SDL_SCANCODE_LALT, A)} + press(SDL_SCANCODE_KP_2, A) + press(SDL_SCANCODE_KP_5, A) +
             press(SDL_SCANCODE_KP_6, A) + std::vector<Step>{up(SDL_SCANCODE_LALT), down(SDL_SCANCODE_LALT, A)} +
             press(SDL_SCANCODE_KP_2, A) + press(SDL_SCANCODE_KP_5, A) + press(SDL_SCANCODE_KP_7, A) +
             std::vector<Step>{up(SDL_SCANCODE_LALT)},
         {chr(1)}},
        {"Alt held down repeats without starting again",
         std::vector<Step>{down(SDL_SCANCODE_LALT, A)} + press(SDL_SCANCODE_KP_6, A) +
             std::vector<Step>{down(SDL_SCANCODE_LALT, A, true)} + press(SDL_SCANCODE_KP_6, A) +
             std::vector<Step>{up(SDL_SCANCODE_LALT)},
         {chr('B')}},
        {"another key in between ends the number",
         std::vector<Step>{down(SDL_SCANCODE_LALT, A)} + press(SDL_SCANCODE_KP_6, A) + press(SDL_SCANCODE_X, A, 'x') +
             std::vector<Step>{up(SDL_SCANCODE_LALT)},
         {ex(AltLetter['X' - 'A'])}},
        {"losing the keyboard ends the number",
         std::vector<Step>{down(SDL_SCANCODE_LALT, A)} + press(SDL_SCANCODE_KP_6, A) +
             std::vector<Step>{{Step::Reset}, up(SDL_SCANCODE_LALT)},
         {}},
    };
}

// Replays each row's steps and compares everything they typed, in order, with what the row
// expects. A row passes only if no action is missing, extra or out of place, so swallowed text is
// checked by the count as much as by the codes.
TEST(WindowKeys, EveryKeyAndModifierAsTheBiosReportsIt) {
    for (const Row& row : rows()) {
        // A new translator for each row, because it keeps state between events: a half-typed Alt
        // number or a text waiting to be swallowed would otherwise spill into the next row.
        WindowKeys keys;
        // Gathers the actions of all steps in the row. Which step produced which action is not
        // recorded.
        std::vector<KeyAction> typed;
        for (const Step& s : row.steps) {
            switch (s.kind) {
            // The event's braces take sym before mod, while Step holds mod before sym, so the
            // order here is deliberate.
            case Step::Down: keys.keyDown({s.key, s.sym, s.mod, s.repeat}, typed); break;
            // A release can type as well: letting go of Alt delivers the number from the keypad.
            // The modifiers are not passed, so Alt has to be known by its key.
            case Step::Up: keys.keyUp(s.key, typed); break;
            case Step::Text: keys.text(s.text, typed); break;
            // Stands for the window losing the keyboard. It gets no list, so it cannot type a
            // number that was begun.
            case Step::Reset: keys.reset(); break;
            }
        }
        // Must stop the test on a mismatch, since the loop below indexes row.typed by the size of
        // typed. Rows after the failing one are then not run.
        ASSERT_EQ(typed.size(), row.typed.size()) << row.name;
        // These checks go on after a failure, so one run shows each wrong action of the row by its
        // position, counted from 0.
        for (size_t i = 0; i < typed.size(); ++i) {
            EXPECT_EQ(typed[i].kind, row.typed[i].kind) << row.name << " #" << i;
            EXPECT_EQ(typed[i].key.ch, row.typed[i].key.ch) << row.name << " #" << i;
            EXPECT_EQ(typed[i].key.ext, row.typed[i].key.ext) << row.name << " #" << i;
        }
    }
}

}  // namespace
}  // namespace zemu::host::window
