// The parser states of the DG interpreter, named for what they wait for.
// The values are the ones parserState holds (set-up and the ANSI
// interpreter see the same byte), so they are fixed, not just distinct.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

enum class DgState : uint8_t {
    Ground = 0,
    Command = 1,                // after RS
    ExtendedCommand = 3,        // after RS F
    EscKeySelector = 4,         // RS U: "0" to "3"
    CursorType = 6,             // RS F Q
    CursorColumn = 9,           // 020
    ReadBackSelector = 11,      // RS Z
    DiscardAfterRsBackslash = 12,
    Row25Text = 13,             // RS f: up to a line end
    EraseCharacter = 18,        // RS e
    FunctionKeyNumber = 19,     // RS 7Ch
    DiscardAfterRsX = 20,
    BaudSelector = 21,          // RS {
    Digit = 22,                 // RS F ?, RS }
    DiscardRsFB2 = 31,
    DiscardRsFB3 = 32,
    DiscardCounted = 37,        // skipCount more bytes
    DiscardRsFR = 38,           // first of eleven
    ExtendedCursorColumn = 39,  // RS F P
    DiscardAfterRsFUnderscore = 40,
    DiscardRsFB1 = 41,
    DiscardAfterRsFT = 42,
    DiscardRsFX1 = 43,
    DiscardAfterRsFf = 44,
    DiscardRsFX2 = 51,
    DiscardRsFX3 = 52,
    DiscardRsFX4 = 53,
    ForegroundColour = 65,      // RS A
    BackgroundColour = 66,      // RS B
    DiscardUntilRsP = 71,       // RS G
    EscKeyPgUp = 73,            // the ESC key states are KeyTableDg entries
    DiscardAfterRsFU = 78,
    EscKeyEnd = 79,
    DiscardRsSeen = 80,         // RS while discarding: "P" ends it
    DiscardOne = 92,            // RS 60h, RS F 27h, a digit "3"
    CursorRow = 99,
    EscKeyCtrlEnd = 117,
    EscKey182 = 182,
    FunctionKeyIgnored = 191,
    FunctionKeyBytes = 192,     // up to EM
    StopBits = 211,
    Parity = 212,
    DataBits = 213,
};

inline DgState dgState(const Terminal& t) { return DgState(t.parserState); }
inline void setDgState(Terminal& t, DgState s) { t.parserState = uint8_t(s); }

}  // namespace zemu
