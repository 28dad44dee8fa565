// The bytes a user's terminal sends for its keys, decoded into PC key
// codes. Pure: no terminal and no clock; the caller says when nothing more
// came within the Esc delay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/peripherals.h"
#include "terminal/program.h"

namespace zemu::host {

enum class KeyEvent : uint8_t {
    Key,         // key holds a PC key code
    Break,       // the key chosen for Ctrl-Break
    LineBreak,   // the key that sends a BREAK on the line
    Ignored,     // a sequence with no PC key (a focus report, an unknown key, ...)
    Incomplete,  // the bytes may still grow into a longer sequence
};

struct DecodedKey {
    KeyEvent event = KeyEvent::Ignored;
    pc::KeyCode key{};
    size_t length = 0;  // bytes taken; 0 only for Incomplete
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Ctrl-Break is Ctrl-Alt-C (ESC 03h); the program's shell escape key
// (kShellEscapeKey) is Ctrl-Alt-Z (ESC 1Ah); a line break is sent with
// Ctrl-Alt-B (ESC 02h), which the PC would report as Alt-B, a key Alt-B
// still gives. Ctrl-C, Ctrl-Z and Ctrl-B alone belong to the host.
inline constexpr uint8_t kBreakControl = 0x03;
inline constexpr uint8_t kShellControl = 0x1A;
inline constexpr uint8_t kLineBreakControl = 0x02;

// How long a lone Esc (or a partial sequence) waits for the rest.
inline constexpr int kEscapeDelayMs = 40;

class KeyDecoder {
public:
    // A sequence the user's terminal description names for a key; checked
    // before the built-in forms.
    struct Sequence {
        std::string bytes;
        pc::KeyCode key;
    };
    // utf8Input: the terminal sends UTF-8 (else bytes from 80h up are
    // Latin-1 characters, and the eighth-bit Alt form cannot be told apart).
    explicit KeyDecoder(std::vector<Sequence> extra = {}, bool utf8Input = true);

    // Decodes the first key in bytes[0..n), n > 0. With final false, a
    // prefix that could still grow is Incomplete; with final true (the
    // delay has passed) it is taken as it stands.
    DecodedKey decode(const uint8_t* bytes, size_t n, bool final) const;

private:
    std::vector<Sequence> extra_;
    bool utf8_;
};

}  // namespace zemu::host
