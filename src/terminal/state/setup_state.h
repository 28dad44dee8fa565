/*
 * Gives Terminal a set-up command byte and a program name, cut at 12 characters.
 */
#pragma once
#include <cstdint>

#include "terminal/state/pascal_string.h"

namespace zemu {

struct SetupState {
    uint8_t setupCommand = 0;
    PString<12> programFileName{"ZEMU.EXE"};
};

}  // namespace zemu
