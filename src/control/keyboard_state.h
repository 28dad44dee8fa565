// Key translation data: the two key tables, the macros and the keys with
// fixed meanings.
#pragma once
#include <array>
#include <cstdint>

#include "control/pascal_string.h"

namespace zemu {

struct KeyboardState {
    std::array<PString<3>, 256> KeyTableDg{};
    std::array<PString<6>, 256> KeyTableAnsi{};
    std::array<PString<80>, 10> macroStrings{};
    PString<6> enterString{"\r"};
    uint8_t backspaceCode = 0x7F;
    uint8_t setupKey = 129;
    PString<255> quitDefinition{std::string_view("\0q", 2)};

    KeyboardState();  // fills the default tables and macros
};

}  // namespace zemu
