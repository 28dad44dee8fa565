// Names of PC keys ("F1", "Alt-X", "PgDn", ...) and their key codes.
#pragma once
#include <optional>
#include <string_view>

#include "pc/peripherals.h"

namespace zemu::host {

std::optional<pc::KeyCode> keyByName(std::string_view name);

// Extended codes of the standard PC keyboard.
namespace ext {
inline constexpr uint8_t ShiftTab = 15;
inline constexpr uint8_t F1 = 59;        // F1..F10: 59..68
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                         PgDn = 81, Ins = 82, Del = 83;
inline constexpr uint8_t ShiftF1 = 84;   // ..93
inline constexpr uint8_t CtrlF1 = 94;    // ..103
inline constexpr uint8_t AltF1 = 104;    // ..113
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119;
inline constexpr uint8_t Alt1 = 120;     // Alt-1..Alt-9: 120..128
inline constexpr uint8_t Alt0 = 129, AltMinus = 130, AltEquals = 131, CtrlPgUp = 132;
inline constexpr uint8_t F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137,
                         CtrlF12 = 138, AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147, CtrlTab = 148;
// The enhanced keyboard's Alt forms of the grey keys, and a few more.
inline constexpr uint8_t AltEsc = 1, CtrlAt = 3, AltBackspace = 14, AltEnter = 28;
inline constexpr uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155, AltRight = 157,
                         AltEnd = 159, AltDown = 160, AltPgDn = 161, AltIns = 162, AltDel = 163,
                         AltTab = 165;
inline constexpr uint8_t AltLeftBracket = 26, AltRightBracket = 27, AltSemicolon = 39, AltQuote = 40,
                         AltBackquote = 41, AltBackslash = 43, AltComma = 51, AltPeriod = 52,
                         AltSlash = 53;
// The numeric keypad's own codes, and Ctrl-PrtSc.
inline constexpr uint8_t Pad5 = 76, CtrlPad5 = 143, CtrlPadMinus = 142, CtrlPadPlus = 144, CtrlPadSlash = 149,
                         CtrlPadStar = 150, AltPadStar = 55, AltPadMinus = 74, AltPadPlus = 78, AltPadSlash = 164,
                         AltPadEnter = 166, CtrlPrtSc = 114;
// Alt-letter codes, indexed by letter - 'A'.
inline constexpr uint8_t AltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace ext

// Codes no PC key gives, which the key decoders give for the keys that page
// through the scrollback (Ctrl-Alt-PgUp and Ctrl-Alt-PgDn, the wheel). The
// scrollback view takes them before the machine sees any key.
namespace view {
inline constexpr uint8_t OlderPage = 0xF0, NewerPage = 0xF1, OlderLines = 0xF2, NewerLines = 0xF3;
inline constexpr bool isViewKey(const pc::KeyCode& k) { return k.ch == 0 && k.ext >= OlderPage && k.ext <= NewerLines; }
}  // namespace view

}  // namespace zemu::host
