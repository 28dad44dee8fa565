// The ANSI interpreter: control characters, ESC [ sequences, and the drawing
// of every sequence it does not carry out.
#include "terminal/emulation/ansi.h"

#include <algorithm>
#include <array>

#include "terminal/emulation/ansi_ground.h"
#include "terminal/emulation/ansi_parameters.h"
#include "terminal/emulation/ansi_states.h"
#include "terminal/emulation/pass_through.h"
#include "terminal/emulation/reply.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/text_page.h"

namespace zemu {

namespace {

constexpr std::array<uint8_t, 7> deviceAttributesReply = {0x1B, '[', '?', '1', ';', '2', 'c'};
constexpr uint16_t rejectAttribute = 0x7800;  // dark grey on light grey, unprotected
constexpr uint16_t normalAttribute = 0x0700;

void setState(Terminal& t, AnsiState s) { t.parserState = uint8_t(s); }

// Column and row arithmetic that could leave the screen is clamped to it.
uint8_t clampCol(const Terminal& t, int col) { return uint8_t(std::clamp(col, 1, int(t.rightMargin))); }
uint8_t clampRow(const Terminal& t, int row) { return uint8_t(std::clamp(row, 1, int(t.bottomRow))); }

uint8_t low8(int16_t v) { return uint8_t(uint16_t(v) & 0xFF); }
int16_t param(const Terminal& t, int n) { return t.ansiParams[size_t(n)]; }
// P1, with 0 standing for 1.
uint8_t lineCount(const Terminal& t) { return param(t, 1) == 0 ? 1 : low8(param(t, 1)); }

// A rejected byte and the ESC or "?" that came before it are drawn where
// the host can see them, in the marking attribute.
void drawRejected(Terminal& t, uint8_t prefix, uint8_t b) {
    uint16_t saved = t.currentAttribute;
    t.currentAttribute = rejectAttribute;
    if (prefix) {
        putChar(t, prefix);
        t.cursorCol = clampCol(t, t.cursorCol + 1);
    }
    putChar(t, b);
    t.cursorCol = clampCol(t, t.cursorCol + 1);
    t.currentAttribute = saved;
    setState(t, AnsiState::Ground);
}

// --- Ground state ----------------------------------------------------------

using GroundAction = AnsiGroundAction;
constexpr const auto& groundActions = ansiGroundActions;

void handleGround(Terminal& t, uint8_t b) {
    switch (groundActions[b]) {
    case GroundAction::Display: displayChar(t, b); break;
    case GroundAction::Nothing: break;
    case GroundAction::Bell: t.pc.console().write("\a"); break;
    case GroundAction::Backspace: t.cursorCol = clampCol(t, t.cursorCol - 1); break;
    case GroundAction::Tab: horizontalTab(t); break;
    case GroundAction::LineFeed: lineFeed(t); break;
    case GroundAction::Return: carriageReturn(t); break;
    case GroundAction::Escape: setState(t, AnsiState::Escape); break;
    }
    if (t.printPassThrough) printPassedThrough(t, b);
}

// --- Escape state ----------------------------------------------------------

void handleEscape(Terminal& t, uint8_t b) {
    if (b == '[')
        beginControlSequence(t);
    else
        drawRejected(t, 0x1B, b);
}

// --- Control sequence finals -----------------------------------------------

// Each step of A to D moves on while the cursor stands on a protected cell.
void backOverProtected(Terminal& t) {
    while (isCursorProtected(t))
        if (!cursorBackward(t)) break;
}

// P1 counts the steps: 0, 1 and negative values move once. The count is
// kept apart from P1 so that -32768 cannot wrap round into 32767 steps.
template <typename Step>
void repeatSteps(Terminal& t, Step step) {
    int n = param(t, 1);
    do {
        step();
    } while (--n > 0);
}

void cursorUp(Terminal& t) {  // CUU
    repeatSteps(t, [&] {
        if (t.cursorRow > 1) --t.cursorRow;
        backOverProtected(t);
    });
}

void cursorDown(Terminal& t) {  // CUD: wraps from the bottom row to row 1
    repeatSteps(t, [&] {
        t.cursorRow = t.cursorRow < t.bottomRow ? uint8_t(t.cursorRow + 1) : uint8_t(1);
        backOverProtected(t);
    });
}

void cursorRight(Terminal& t) {  // CUF
    repeatSteps(t, [&] {
        bool moved = cursorForward(t);
        while (moved && isCursorProtected(t)) moved = cursorForward(t);
    });
}

void cursorLeft(Terminal& t) {  // CUB
    repeatSteps(t, [&] {
        bool moved = cursorBackward(t);
        while (moved && isCursorProtected(t)) moved = cursorBackward(t);
    });
}

void nextLine(Terminal& t) {  // CNL
    t.cursorRow = clampRow(t, t.cursorRow + lineCount(t));
    t.cursorCol = 1;
}

void previousLine(Terminal& t) {  // CPL
    t.cursorRow = clampRow(t, t.cursorRow - lineCount(t));
    t.cursorCol = 1;
}

void cursorPosition(Terminal& t) {  // CUP, HVP: the clamp turns 0 into 1
    t.cursorRow = clampRow(t, low8(param(t, 1)));
    t.cursorCol = clampCol(t, low8(param(t, 2)));
}

void linePosition(Terminal& t) {  // VPA
    t.cursorRow = clampRow(t, lineCount(t));
}

using Erase = void (*)(ScreenState&, uint16_t fill, bool force);

// P1 0: from the cursor to the end, 1: from the start to the cursor, 2: both.
void eraseByParameter(Terminal& t, Erase toEnd, Erase fromStart) {
    switch (param(t, 1)) {
    case 0: toEnd(t, t.eraseCell, true); break;
    case 1: fromStart(t, t.eraseCell, true); break;
    case 2:
        fromStart(t, t.eraseCell, true);
        toEnd(t, t.eraseCell, true);
        break;
    default: break;
    }
}

void eraseInDisplay(Terminal& t) { eraseByParameter(t, eraseToScreenEnd, eraseToScreenStart); }  // ED

void eraseInLine(Terminal& t) { eraseByParameter(t, eraseToLineEnd, eraseToLineStart); }  // EL

void deviceAttributes(Terminal& t) {  // DA
    int16_t n = ansiParamsUsed(t);
    if (n != 0 && param(t, n) != 0) return;
    // parserState is already ground, and the reply is a copy of its own:
    // the bytes sendByte interprets meanwhile cannot disturb it.
    sendReply(t, answer(deviceAttributesReply));
}

struct Rendition {
    int16_t parameter;
    uint16_t keep;  // AND mask
    uint16_t set;   // then OR
};

// Foreground bit 0 doubles as the underline bit.
constexpr Rendition renditions[] = {
    {0, 0x0000, 0x0700},   // normal
    {1, 0xFFFF, 0x0800},   // bright
    {2, 0xF7FF, 0x0000},   // not bright
    {4, 0xFFFF, 0x0100},   // underline
    {5, 0xFFFF, 0x8000},   // blink
    {7, 0x8900, 0x7000},   // reverse
    {8, 0x8900, 0x0000},   // concealed
    {22, 0xF7FF, 0x0000},  // not bright
    {24, 0xFEFF, 0x0000},  // underline off
    {25, 0x7FFF, 0x0000},  // blink off
    {27, 0x8900, 0x0700},  // reverse off
};

// Indexed by the parameter; any other value changes nothing.
constexpr auto renditionOf = [] {
    std::array<Rendition, 28> a{};
    for (size_t p = 0; p < a.size(); ++p) a[p] = {int16_t(p), 0xFFFF, 0x0000};
    for (const auto& r : renditions) a[size_t(r.parameter)] = r;
    return a;
}();

void selectRendition(Terminal& t) {  // SGR
    int16_t n = ansiParamsUsed(t);
    if (n == 0) {
        t.currentAttribute = normalAttribute;
        return;
    }
    uint16_t attribute = t.currentAttribute;
    for (int i = 1; i <= n; ++i) {
        auto p = uint16_t(param(t, i));
        if (p >= renditionOf.size()) continue;
        attribute = uint16_t((attribute & renditionOf[p].keep) | renditionOf[p].set);
    }
    t.currentAttribute = attribute;
}

void setScrollingRegion(Terminal&) {}  // DECSTBM: accepted and ignored

struct Final {
    uint8_t byte;
    void (*action)(Terminal&);
};

constexpr Final finals[] = {
    {'A', cursorUp},
    {'B', cursorDown},
    {'C', cursorRight},
    {'D', cursorLeft},
    {'E', nextLine},
    {'F', previousLine},
    {'H', cursorPosition},
    {'J', eraseInDisplay},
    {'K', eraseInLine},
    {'c', deviceAttributes},
    {'d', linePosition},
    {'f', cursorPosition},
    {'m', selectRendition},
    {'r', setScrollingRegion},
};

constexpr auto finalActions = [] {
    std::array<void (*)(Terminal&), 256> a{};
    for (const auto& f : finals) a[f.byte] = f.action;
    return a;
}();

// --- Control sequence and private sequence states --------------------------

// Digits, signs and ";" keep the state (2 or 22).
bool collectedParamChar(Terminal& t, uint8_t b) {
    if (isAnsiDigit(b) || b == '+' || b == '-') {
        collectAnsiParamChar(t, b);
        return true;
    }
    if (b == ';') {
        endAnsiParam(t);
        return true;
    }
    return false;
}

void handleControlSequence(Terminal& t, uint8_t b) {
    // Finals first: most digits never get here, emulateByte takes them.
    if (auto action = finalActions[b]) {
        setState(t, AnsiState::Ground);  // a reply goes out from ground
        action(t);
        return;
    }
    if (collectedParamChar(t, b)) return;
    if (b == '?') {
        setState(t, AnsiState::PrivateSequence);
        resetAnsiParams(t);
        return;
    }
    drawRejected(t, 0, b);
}

// No private sequence is carried out.
void handlePrivateSequence(Terminal& t, uint8_t b) {
    if (!collectedParamChar(t, b)) drawRejected(t, '?', b);
}

}  // namespace

void emulateAnsiByte(Terminal& t, uint8_t b) {
    switch (AnsiState(t.parserState)) {
    case AnsiState::Escape: handleEscape(t, b); break;
    case AnsiState::ControlSequence: handleControlSequence(t, b); break;
    case AnsiState::PrivateSequence: handlePrivateSequence(t, b); break;
    case AnsiState::Ground: handleGround(t, b); break;
    default:
        // A DG state left behind by a change of terminal type: start afresh.
        setState(t, AnsiState::Ground);
        handleGround(t, b);
        break;
    }
}

}  // namespace zemu
