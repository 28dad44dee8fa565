// Key translation data: the two key tables, the macros and the keys with
// fixed meanings.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>

#include "terminal/state/pascal_string.h"

namespace zemu {

struct KeyboardState {
    std::array<PString<3>, 256> KeyTableDg{};
    std::array<PString<6>, 256> KeyTableAnsi{};
    std::array<PString<80>, 10> macroStrings{};
    PString<6> enterString{"\r"};
    uint8_t backspaceCode = 0x7F;
    uint8_t setupKey = 129;
    PString<255> quitDefinition{std::string_view("\0q", 2)};
    // KeyTableDg entries the host has programmed (RS 7Ch, RS U): a key the
    // host defined sends its bytes even when they equal quitDefinition.
    std::bitset<256> hostDefinedKeys{};
    // Machine binding: off (--no-host-keys), the host's key programming
    // is consumed and changes nothing.
    bool hostKeyProgramming = true;

    KeyboardState();  // the default tables and macros: default_key_tables.cpp
};

}  // namespace zemu
