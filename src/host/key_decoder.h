// The bytes a user's terminal sends for its keys, decoded into PC key
// codes. A pure function over bytes: no state, no terminal.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/peripherals.h"

namespace zemu::host {

enum class KeyEvent : uint8_t {
    Key,         // key holds a PC key code
    Break,       // the key chosen for Ctrl-Break
    Ignored,     // a sequence with no PC key (focus report, paste marker, ...)
    Incomplete,  // the bytes may still grow into a longer sequence
};

struct DecodedKey {
    KeyEvent event = KeyEvent::Ignored;
    pc::KeyCode key{};
    size_t length = 0;  // bytes taken; 0 only for Incomplete
};

// The key that stands for Ctrl-Break: Alt-Ctrl-C (ESC 03h).
inline constexpr uint8_t kBreakControl = 0x03;
// The key that gives character code 255, the shell escape: Alt-Ctrl-Z (ESC 1Ah).
inline constexpr uint8_t kShellControl = 0x1A;

// Decodes the first key in bytes[0..n). With final false, a prefix that
// could still become a longer sequence is reported Incomplete; with final
// true (nothing more came within the Esc delay) it is taken as it stands.
DecodedKey decodeKey(const uint8_t* bytes, size_t n, bool final);

}  // namespace zemu::host
