// DG RS commands: the byte after RS, and the byte after RS F.
#include <array>
#include <cstddef>

#include "terminal/emulation/dg.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/emulation/reply.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/editing.h"
#include "terminal/screen/pages.h"

namespace zemu {

namespace {
using S = DgState;
using Action = void (*)(Terminal&);

constexpr uint16_t nulEraseCell = 0x0800;
constexpr std::array<uint8_t, 6> kModelId = {0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79};  // RS o # ( X y
constexpr std::array<uint8_t, 6> kRsMAnswer = {'1', '.', '0', ',', '3', 0x0D};
constexpr std::array<uint8_t, 3> kCursorPositionLead = {0x1E, 0x6F, 0x38};       // RS o 8

unsigned foregroundOf(uint16_t a) { return (a >> 8) & 7; }
unsigned backgroundOf(uint16_t a) { return (a >> 12) & 7; }

// RS D: an underscored attribute becomes underscored reverse (background 1).
void reverseVideoOn(Terminal& t) {
    uint16_t a = t.currentAttribute;
    t.currentAttribute = uint16_t((a & 0x8800) + (foregroundOf(a) == 1 ? 0x1000 : 0x7000));
}

// RS E
void reverseVideoOff(Terminal& t) {
    uint16_t a = t.currentAttribute;
    t.currentAttribute = uint16_t((a & 0x8800) + (backgroundOf(a) == 1 ? 0x0100 : 0x0700));
}

// RS I: stays in the row; protected cells do not count.
void tabBackward(Terminal& t) {
    if (t.cursorCol == 1) return;
    --t.cursorCol;
    while (t.tabRuler.at(t.cursorCol) == '-' && t.cursorCol != 1) --t.cursorCol;
}

// RS i: horizontalTab without its protected-cell branch.
void tabForward(Terminal& t) {
    while (cursorForward(t))
        if (t.tabRuler.at(t.cursorCol) != '-') break;
}

// RS j: on row 1 the screen scrolls down, unless protection is on.
void reverseLineFeed(Terminal& t) {
    if (t.cursorRow > 1)
        --t.cursorRow;
    else if (!t.protectEnabled)
        scrollDown(t);
}

// RS J: pages go 0, 3, 2, 1, 0; the page left is saved first.
void previousPage(Terminal& t) {
    saveScreenPage(t);
    t.currentPage = t.currentPage == '0' ? uint8_t('3') : uint8_t(t.currentPage - 1);
    restoreScreenPage(t);
}

// RS L: all 1920 characters, no line ends, then ACK.
void printWholeScreen(Terminal& t) {
    PrintOutput out(t);
    for (unsigned n = 0; n < t.bottomRow * kRowCells; ++n) printByte(out, t.page[n * 2]);
    sendReply(t, answer(kAck));
}

// RS F A: modes, row 25, the pages and the type stay as they are.
void reset(Terminal& t) {
    t.currentAttribute = 0x0F00;
    eraseScreen(t, true);
    t.protectEnabled = 0;
}

// RS F b: like 005, each cursor value is read as it goes out.
void sendCursorPosition(Terminal& t) { sendReply(t, cursorReport(kCursorPositionLead)); }

// A screen operation as a command's action.
template <void (*operation)(ScreenState&)>
void onScreen(Terminal& t) {
    operation(t);
}

struct CommandRow {
    uint8_t byte;
    DgState next;
    Action action;  // nullptr: accepted, nothing to do
};

// The byte after RS.
constexpr CommandRow rsCommands[] = {
    {'A', S::ForegroundColour, nullptr},
    {'B', S::BackgroundColour, nullptr},
    {'C', S::Ground, [](Terminal& t) { sendReply(t, answer(kModelId)); }},  // read model ID
    {'D', S::Ground, reverseVideoOn},
    {'E', S::Ground, reverseVideoOff},
    {'F', S::ExtendedCommand, nullptr},
    {'G', S::DiscardUntilRsP, nullptr},
    {'I', S::Ground, tabBackward},
    {'J', S::Ground, previousPage},
    {'K', S::Ground, onScreen<deleteChar>},
    {'L', S::Ground, printWholeScreen},
    {'M', S::Ground, [](Terminal& t) { sendReply(t, answer(kRsMAnswer)); }},
    {'N', S::Ground, [](Terminal& t) { t.pageEditMode = 1; }},
    {'O', S::Ground, [](Terminal& t) { t.pageEditMode = 0; }},
    {'P', S::Ground, nullptr},
    {'Q', S::Ground, onScreen<insertChar>},
    {'T', S::Ground, [](Terminal& t) { eraseToLineEnd(t, t.eraseCell, true); }},
    {'U', S::EscKeySelector, nullptr},
    {'W', S::Ground, onScreen<deleteChar>},
    {'X', S::Ground, nullptr},
    {'Z', S::ReadBackSelector, nullptr},
    {0x5C, S::DiscardAfterRsBackslash, nullptr},
    {0x60, S::DiscardOne, nullptr},
    {'a', S::Ground, nullptr},
    {'b', S::Ground, nullptr},
    {'d', S::Ground, nullptr},
    {'e', S::EraseCharacter, nullptr},
    {'f', S::Row25Text, clearRow25Text},
    {'g', S::Ground, showRow25},
    {'h', S::Ground, [](Terminal& t) { t.line25Shown = 0; }},  // row 25 keeps what it shows
    {'i', S::Ground, tabForward},
    {'j', S::Ground, reverseLineFeed},
    {'l', S::Ground, nullptr},
    {'q', S::Ground, [](Terminal& t) { t.insertMode = 1; }},
    {'r', S::Ground, [](Terminal& t) { t.insertMode = 0; }},
    {'s', S::Ground, nullptr},
    {'t', S::Ground, [](Terminal& t) { eraseToLineEnd(t, nulEraseCell, true); }},
    {'u', S::Ground, nullptr},
    {'v', S::Ground, nullptr},
    {'w', S::Ground, nullptr},
    {'x', S::DiscardAfterRsX, nullptr},
    {'y', S::Ground, [](Terminal& t) { eraseToScreenEnd(t, nulEraseCell, true); }},
    {'{', S::BaudSelector, nullptr},
    {0x7C, S::FunctionKeyNumber, nullptr},
    {'}', S::Digit, nullptr},
};

// The byte after RS F.
constexpr CommandRow rsFCommands[] = {
    {0x27, S::DiscardOne, nullptr},
    {'?', S::Digit, nullptr},
    {'@', S::Ground, [](Terminal& t) { t.terminalType = TerminalType::Ansi; }},  // ANSI from the next byte on
    {'A', S::Ground, reset},
    {'B', S::DiscardRsFB1, nullptr},
    {'E', S::Ground, [](Terminal& t) { eraseScreen(t, true); }},
    {'F', S::Ground, [](Terminal& t) { eraseScreen(t, false); }},  // protected cells stay
    {'G', S::Ground, cursorHome},
    {'H', S::Ground, onScreen<insertLine>},
    {'I', S::Ground, onScreen<deleteLine>},
    {'L', S::Ground, [](Terminal& t) { t.currentAttribute &= 0xF7FF; }},  // intensity off
    {'M', S::Ground, [](Terminal& t) { t.currentAttribute |= 0x0800; }},  // intensity on
    {'P', S::ExtendedCursorColumn, nullptr},
    {'Q', S::CursorType, nullptr},
    {'R', S::DiscardRsFR, nullptr},
    {'T', S::DiscardAfterRsFT, nullptr},
    {'U', S::DiscardAfterRsFU, nullptr},
    {'V', S::Ground, [](Terminal& t) { t.protectEnabled = 1; }},
    {'W', S::Ground, [](Terminal& t) { t.protectEnabled = 0; }},
    {'X', S::DiscardRsFX1, nullptr},
    {'[', S::Ground, onScreen<insertLine>},
    {0x5C, S::Ground, onScreen<deleteLine>},
    {']', S::Ground, nullptr},
    {'^', S::Ground, nullptr},
    {'_', S::DiscardAfterRsFUnderscore, nullptr},
    {'b', S::Ground, sendCursorPosition},
    {'f', S::DiscardAfterRsFf, nullptr},
};

constexpr uint8_t kUnlisted = 0xFF;

template <size_t N>
constexpr std::array<uint8_t, 128> indexByByte(const CommandRow (&rows)[N]) {
    static_assert(N < kUnlisted);
    std::array<uint8_t, 128> index{};
    index.fill(kUnlisted);
    for (size_t i = 0; i < N; ++i) index[rows[i].byte] = uint8_t(i);
    return index;
}

constexpr auto rsIndex = indexByByte(rsCommands);
constexpr auto rsFIndex = indexByByte(rsFCommands);

void dispatchCommandByte(Terminal& t, const CommandRow* rows, const std::array<uint8_t, 128>& index, uint8_t b) {
    // Ground before anything else, so any reply goes out from ground and a
    // command naming no next state ends there.
    setDgState(t, S::Ground);
    if (b >= index.size() || index[b] == kUnlisted) return;  // unlisted: consumed, ignored
    const CommandRow& row = rows[index[b]];
    setDgState(t, row.next);
    if (row.action) row.action(t);
}
}  // namespace

void dgCommandByte(Terminal& t, uint8_t b) { dispatchCommandByte(t, rsCommands, rsIndex, b); }

void dgExtendedCommandByte(Terminal& t, uint8_t b) { dispatchCommandByte(t, rsFCommands, rsFIndex, b); }

}  // namespace zemu
