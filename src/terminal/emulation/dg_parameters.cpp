// DG parameter states: the bytes that follow 020 and the RS commands which
// take parameters. Every byte here is consumed: never displayed, never
// passed to the print output.
#include <algorithm>
#include <array>
#include <string_view>

#include "terminal/emulation/dg.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/emulation/reply.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/text_page.h"
#include "terminal/serial/driver.h"

namespace zemu {

namespace {
using S = DgState;

// RS { baud selector "0" to "?"; both "0" and ">" are 9600.
constexpr std::array<uint16_t, 16> hostBaudTable = {
    9600, 50, 75, 110, 135, 150, 300, 600, 1200, 1800, 2400, 3600, 4800, 7200, 9600, 19200,
};

// RS F Q selector "0" to "5": BIOS cursor shapes (start line and its
// control bits in the high byte, end line in the low byte).
constexpr std::array<uint16_t, 6> cursorShapeTable = {0x0F0F, 0x000F, 0x600F, 0x0B0D, 0x6B0D, 0x0C01};

// RS { parity selector, by b mod 8; 0: leave the parity as it is.
constexpr std::array<char, 8> kParityLetters = {'N', 'O', 'E', 'M', 'S', 0, 0, 0};

constexpr uint8_t kEm = 0x19;
constexpr uint8_t kRs = 0x1E;

// The status line RS Z 1 reads back; only the page digit varies.
constexpr size_t kStatusLength = 78;
constexpr size_t kStatusPageDigit = 5;  // the sixth character
constexpr std::array<uint8_t, kStatusLength> makeStatusText() {
    std::array<uint8_t, kStatusLength> s{};
    size_t n = 0;
    auto put = [&](std::string_view text) {
        for (char c : text) s[n++] = uint8_t(c);
    };
    auto bars = [&](int groups) {
        for (int g = 0; g < groups; ++g) {
            s[n++] = 0xB3;  // a vertical line in code page 437
            put("    ");
        }
    };
    s[n++] = 0xFF;
    put("PRC=0");
    put("0101");
    bars(6);
    s[n++] = 0xB3;
    put("EDTL");
    bars(3);
    s[n++] = 0xB3;
    put(" FDX");
    s[n++] = 0xB3;
    put("9600");
    s[n++] = 0xB3;
    put(" ALT-0 ");
    return n == kStatusLength ? s : std::array<uint8_t, kStatusLength>{};
}
constexpr auto statusText = makeStatusText();
static_assert(statusText[0] == 0xFF && statusText[kStatusPageDigit] == '0' && statusText[77] == ' ');

// Each handler is given a byte of its state after the parser has gone to
// the state's next one; a handler that waits for a particular byte names
// another state itself.

// RS F Q
void cursorType(Terminal& t, uint8_t b) {
    if (b >= '0' && b < '0' + cursorShapeTable.size()) setCursorShape(t.pc, cursorShapeTable[b - '0']);
}

// RS A, RS B: colours are the low three bits.
void foregroundColour(Terminal& t, uint8_t b) {
    t.currentAttribute = uint16_t((t.currentAttribute & 0xF800) + (b & 7) * 0x100);
}

void backgroundColour(Terminal& t, uint8_t b) {
    t.currentAttribute = uint16_t((t.currentAttribute & 0x8F00) + (b & 7) * 0x1000);
}

// RS e: the erase operations merge the attribute in.
void eraseCharacter(Terminal& t, uint8_t b) { t.eraseCell = uint16_t(0x0800 + b); }

// RS f: the text up to a line end; past 80 characters bytes are dropped.
void row25Text(Terminal& t, uint8_t b) {
    if (b == 0x0A || b == 0x0D || b == 0x8D) {
        setDgState(t, S::Ground);  // the terminator is not stored
        return;
    }
    if (!t.line25Text.append(b)) return;
    if (t.line25Shown) t.page[kRow25Offset + (t.line25Text.size() - 1) * 2] = b;  // attribute stays
}

// RS Z: the text is copied before the first byte goes out, so bytes
// interpreted meanwhile (a new RS f, an RS J) cannot change the reply.
void readBack(Terminal& t, uint8_t b) {
    Reply reply;
    reply.kind = ReplyKind::ReadBack;
    if (b == '0') {
        for (uint8_t c : t.line25Text) reply.append(c);
    } else if (b == '1') {
        for (size_t i = 0; i < kStatusLength; ++i) reply.append(i == kStatusPageDigit ? t.currentPage : statusText[i]);
    }
    reply.append(0x0D);
    sendReply(t, reply);
}

// RS U: anything but a selector is dropped while waiting for one.
void escKeySelector(Terminal& t, uint8_t b) {
    switch (b) {
    case '0': setDgState(t, S::EscKeyEnd); break;
    case '1': setDgState(t, S::EscKeyCtrlEnd); break;
    case '2': setDgState(t, S::EscKey182); break;
    case '3': setDgState(t, S::EscKeyPgUp); break;
    default: break;
    }
}

// The key-table entry the host may change, or none when host key
// programming is off; the sequence is consumed either way.
PString<3>* hostKey(Terminal& t, uint16_t entry) {
    if (!t.hostKeyProgramming) return nullptr;
    t.hostDefinedKeys.set(uint8_t(entry));
    return &t.KeyTableDg[uint8_t(entry)];
}

// The state's value is the key-table entry being defined.
template <DgState entry>
void escKeyCharacter(Terminal& t, uint8_t b) {
    const uint8_t definition[2] = {0x1B, b};
    if (PString<3>* key = hostKey(t, uint16_t(entry))) key->assign(definition, 2);
}

// RS 7Ch: "1" to ";" give 59 to 69 (F1 to F10 are 59 to 68), "<" to "F"
// give 84 to 94 (Shift+F1 to Shift+F10 are 84 to 93), anything else one
// of 94 to 125.
void functionKeyNumber(Terminal& t, uint8_t b) {
    if (b >= '1' && b <= ';')
        t.definedKey = uint16_t(b + 10);
    else if (b >= '<' && b <= 'F')
        t.definedKey = uint16_t(b + 24);
    else
        t.definedKey = uint16_t(b % 32 + 94);
}

// The byte itself is ignored; the definition starts empty.
void functionKeyIgnored(Terminal& t, uint8_t) {
    if (PString<3>* key = hostKey(t, t.definedKey)) key->clear();
}

// Up to EM; an entry holds three bytes and drops the rest.
void functionKeyBytes(Terminal& t, uint8_t b) {
    if (b == kEm) {
        setDgState(t, S::Ground);
        return;
    }
    if (PString<3>* key = hostKey(t, t.definedKey)) key->append(b);
}

// RS {: baud, stop bits, parity, data bits, for the current port.
void baudSelector(Terminal& t, uint8_t b) {
    if (b >= '0' && b <= '?') currentSettings(t).baud = hostBaudTable[b - '0'];
}

void stopBits(Terminal& t, uint8_t b) { currentSettings(t).stopBits = b == '0' ? 1 : 2; }

void parity(Terminal& t, uint8_t b) {
    if (kParityLetters[b % 8]) currentSettings(t).parity = kParityLetters[b % 8];
}

// The last byte reprograms the line, even when the baud byte was no selector.
void dataBits(Terminal& t, uint8_t b) {
    currentSettings(t).dataBits = b == '0' ? 8 : 7;
    installSerialDriver(t, t.currentPort);
}

// RS F ? and RS }: only "3" takes one more byte.
void digit(Terminal& t, uint8_t b) {
    if (b == '3') setDgState(t, S::DiscardOne);
}

// RS G: everything up to and including RS P.
void discardUntilRsP(Terminal& t, uint8_t b) {
    if (b == kRs) setDgState(t, S::DiscardRsSeen);
}

void discardRsSeen(Terminal& t, uint8_t b) {
    if (b != 'P') setDgState(t, S::DiscardUntilRsP);
}

// RS F R: the first of its eleven bytes starts the count of the other ten.
void startCountedDiscard(Terminal& t, uint8_t) { t.skipCount = 10; }

void countedDiscard(Terminal& t, uint8_t) {
    if (--t.skipCount > 0) setDgState(t, S::DiscardCounted);
}

using Handler = void (*)(Terminal&, uint8_t);

// What a byte does in each parameter state, and the state it leaves the
// parser in: the row's next one, unless its handler names another. The
// cursor address (020, RS F P) is dg_cursor_address.h.
struct ParameterState {
    DgState state;
    Handler handle;  // nullptr: the byte is only consumed
    DgState next;
};

// clang-format off
constexpr ParameterState parameterStates[] = {
    // state                         handler                              next
    {S::CursorType,                  cursorType,                          S::Ground},           // RS F Q
    {S::ForegroundColour,            foregroundColour,                    S::Ground},           // RS A
    {S::BackgroundColour,            backgroundColour,                    S::Ground},           // RS B
    {S::EraseCharacter,              eraseCharacter,                      S::Ground},           // RS e
    {S::Row25Text,                   row25Text,                           S::Row25Text},        // RS f, up to a line end
    {S::ReadBackSelector,            readBack,                            S::Ground},           // RS Z
    {S::EscKeySelector,              escKeySelector,                      S::EscKeySelector},   // RS U, until a selector
    {S::EscKeyEnd,                   escKeyCharacter<S::EscKeyEnd>,       S::Ground},
    {S::EscKeyCtrlEnd,               escKeyCharacter<S::EscKeyCtrlEnd>,   S::Ground},
    {S::EscKey182,                   escKeyCharacter<S::EscKey182>,       S::Ground},
    {S::EscKeyPgUp,                  escKeyCharacter<S::EscKeyPgUp>,      S::Ground},
    {S::FunctionKeyNumber,           functionKeyNumber,                   S::FunctionKeyIgnored},  // RS 7Ch
    {S::FunctionKeyIgnored,          functionKeyIgnored,                  S::FunctionKeyBytes},
    {S::FunctionKeyBytes,            functionKeyBytes,                    S::FunctionKeyBytes},    // up to EM
    {S::BaudSelector,                baudSelector,                        S::StopBits},         // RS {
    {S::StopBits,                    stopBits,                            S::Parity},
    {S::Parity,                      parity,                              S::DataBits},
    {S::DataBits,                    dataBits,                            S::Ground},
    {S::Digit,                       digit,                               S::Ground},           // RS F ?, RS }
    {S::DiscardUntilRsP,             discardUntilRsP,                     S::DiscardUntilRsP},  // RS G, up to RS P
    {S::DiscardRsSeen,               discardRsSeen,                       S::Ground},
    // Parameters of commands that have no effect here, counted off.
    {S::DiscardAfterRsBackslash,     nullptr,                             S::Ground},           // RS 5Ch: 1
    {S::DiscardOne,                  nullptr,                             S::Ground},           // RS 60h, RS F 27h: 1
    {S::DiscardAfterRsX,             nullptr,                             S::Ground},           // RS x: 1
    {S::DiscardAfterRsFT,            nullptr,                             S::Ground},           // RS F T: 1
    {S::DiscardAfterRsFU,            nullptr,                             S::Ground},           // RS F U: 1
    {S::DiscardAfterRsFUnderscore,   nullptr,                             S::Ground},           // RS F _: 1
    {S::DiscardAfterRsFf,            nullptr,                             S::Ground},           // RS F f: 1
    {S::DiscardRsFB1,                nullptr,                             S::DiscardRsFB2},     // RS F B: 3
    {S::DiscardRsFB2,                nullptr,                             S::DiscardRsFB3},
    {S::DiscardRsFB3,                nullptr,                             S::Ground},
    {S::DiscardRsFX1,                nullptr,                             S::DiscardRsFX2},     // RS F X: 4
    {S::DiscardRsFX2,                nullptr,                             S::DiscardRsFX3},
    {S::DiscardRsFX3,                nullptr,                             S::DiscardRsFX4},
    {S::DiscardRsFX4,                nullptr,                             S::Ground},
    {S::DiscardRsFR,                 startCountedDiscard,                 S::DiscardCounted},   // RS F R: 11
    {S::DiscardCounted,              countedDiscard,                      S::Ground},
};
// clang-format on

// Row of each state value; a value no row names returns the parser to
// ground and discards the byte.
constexpr uint8_t kNoRow = 0xFF;
constexpr auto parameterRowOf = [] {
    static_assert(std::size(parameterStates) < kNoRow);
    std::array<uint8_t, 256> index{};
    index.fill(kNoRow);
    for (size_t i = 0; i < std::size(parameterStates); ++i) index[uint8_t(parameterStates[i].state)] = uint8_t(i);
    return index;
}();
}  // namespace

void clearRow25Text(Terminal& t) {
    t.line25Text.clear();
    std::fill(t.line25Text.data.begin() + 1, t.line25Text.data.end(), uint8_t(0));
}

// All 80 positions, whatever the length: past it the storage shows through.
void showRow25(Terminal& t) {
    t.line25Shown = 1;
    for (unsigned i = 1; i <= t.line25Text.capacity; ++i)
        writeCell(t, uint16_t(kRow25Offset + (i - 1) * 2), uint16_t(0x0F00 + t.line25Text.at(i)));
}

void dgParameterByte(Terminal& t, uint8_t b) {
    uint8_t row = parameterRowOf[t.parserState];
    if (row == kNoRow) {
        setDgState(t, S::Ground);
        return;
    }
    // The next state first: a reply goes out from ground.
    const ParameterState& p = parameterStates[row];
    setDgState(t, p.next);
    if (p.handle) p.handle(t, b);
}

}  // namespace zemu
