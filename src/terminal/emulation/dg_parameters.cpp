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

// 020 and RS F P: the column takes effect before the row byte arrives.
void cursorColumn(Terminal& t, uint8_t b) {
    t.cursorCol = uint8_t(std::min<unsigned>(b % 128u + 1u, t.rightMargin));
    setDgState(t, S::CursorRow);
}

void cursorRow(Terminal& t, uint8_t b) { t.cursorRow = uint8_t(std::min<unsigned>(b % 32u + 1u, t.bottomRow)); }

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
    if (b == 0x0A || b == 0x0D || b == 0x8D) return;  // the terminator is not stored
    setDgState(t, S::Row25Text);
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
    default: setDgState(t, S::EscKeySelector); break;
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
void escKeyCharacter(Terminal& t, DgState entry, uint8_t b) {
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
    setDgState(t, S::FunctionKeyIgnored);
}

void functionKeyIgnored(Terminal& t, uint8_t) {
    if (PString<3>* key = hostKey(t, t.definedKey)) key->clear();
    setDgState(t, S::FunctionKeyBytes);
}

// Up to EM; an entry holds three bytes and drops the rest.
void functionKeyBytes(Terminal& t, uint8_t b) {
    if (b == kEm) return;
    if (PString<3>* key = hostKey(t, t.definedKey)) key->append(b);
    setDgState(t, S::FunctionKeyBytes);
}

// RS {: baud, stop bits, parity, data bits, for the current port.
void baudSelector(Terminal& t, uint8_t b) {
    if (b >= '0' && b <= '?') currentSettings(t).baud = hostBaudTable[b - '0'];
    setDgState(t, S::StopBits);
}

void stopBits(Terminal& t, uint8_t b) {
    currentSettings(t).stopBits = b == '0' ? 1 : 2;
    setDgState(t, S::Parity);
}

void parity(Terminal& t, uint8_t b) {
    if (kParityLetters[b % 8]) currentSettings(t).parity = kParityLetters[b % 8];
    setDgState(t, S::DataBits);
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
void discardUntilRsP(Terminal& t, uint8_t b) { setDgState(t, b == kRs ? S::DiscardRsSeen : S::DiscardUntilRsP); }

void discardRsSeen(Terminal& t, uint8_t b) {
    if (b != 'P') setDgState(t, S::DiscardUntilRsP);
}

// The counted discards: each state drops one byte and names the next.
// RS F R's run of ten is counted in skipCount instead of ten states.
struct DiscardRow {
    DgState state;
    DgState next;
    int16_t startsCount = 0;  // skipCount for the next state
    bool counted = false;     // stays while skipCount lasts
};

constexpr DiscardRow discardRows[] = {
    // state                         next
    {S::DiscardAfterRsBackslash,     S::Ground},
    {S::DiscardOne,                  S::Ground},
    {S::DiscardAfterRsX,             S::Ground},
    {S::DiscardAfterRsFT,            S::Ground},
    {S::DiscardAfterRsFU,            S::Ground},
    {S::DiscardAfterRsFUnderscore,   S::Ground},
    {S::DiscardAfterRsFf,            S::Ground},
    {S::DiscardRsFB1,                S::DiscardRsFB2},
    {S::DiscardRsFB2,                S::DiscardRsFB3},
    {S::DiscardRsFB3,                S::Ground},
    {S::DiscardRsFX1,                S::DiscardRsFX2},
    {S::DiscardRsFX2,                S::DiscardRsFX3},
    {S::DiscardRsFX3,                S::DiscardRsFX4},
    {S::DiscardRsFX4,                S::Ground},
    {S::DiscardRsFR,                 S::DiscardCounted, 10},
    {S::DiscardCounted,              S::Ground, 0, true},
};

const DiscardRow* discardRowFor(DgState s) {
    for (const DiscardRow& row : discardRows)
        if (row.state == s) return &row;
    return nullptr;
}

void discard(Terminal& t, const DiscardRow& row) {
    if (row.counted && --t.skipCount > 0) {
        setDgState(t, row.state);
        return;
    }
    if (row.startsCount) t.skipCount = row.startsCount;
    setDgState(t, row.next);
}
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
    DgState s = dgState(t);
    // Ground first: a reply goes out from ground, and a state that is not
    // named below ends there too. Handlers name any further state.
    setDgState(t, S::Ground);
    switch (s) {
    case S::CursorColumn:
    case S::ExtendedCursorColumn: cursorColumn(t, b); break;
    case S::CursorRow:            cursorRow(t, b); break;
    case S::CursorType:           cursorType(t, b); break;
    case S::ForegroundColour:     foregroundColour(t, b); break;
    case S::BackgroundColour:     backgroundColour(t, b); break;
    case S::EraseCharacter:       eraseCharacter(t, b); break;
    case S::Row25Text:            row25Text(t, b); break;
    case S::ReadBackSelector:     readBack(t, b); break;
    case S::EscKeySelector:       escKeySelector(t, b); break;
    case S::EscKeyPgUp:
    case S::EscKeyEnd:
    case S::EscKeyCtrlEnd:
    case S::EscKey182:            escKeyCharacter(t, s, b); break;
    case S::FunctionKeyNumber:    functionKeyNumber(t, b); break;
    case S::FunctionKeyIgnored:   functionKeyIgnored(t, b); break;
    case S::FunctionKeyBytes:     functionKeyBytes(t, b); break;
    case S::BaudSelector:         baudSelector(t, b); break;
    case S::StopBits:             stopBits(t, b); break;
    case S::Parity:               parity(t, b); break;
    case S::DataBits:             dataBits(t, b); break;
    case S::Digit:                digit(t, b); break;
    case S::DiscardUntilRsP:      discardUntilRsP(t, b); break;
    case S::DiscardRsSeen:        discardRsSeen(t, b); break;
    default:
        if (const DiscardRow* row = discardRowFor(s)) discard(t, *row);
        break;
    }
}

}  // namespace zemu
