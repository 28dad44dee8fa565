/*
 * Set-up's command byte and the program's file name, with defaults.
 */
#pragma once
#include <cstdint>

#include "control/pascal_string.h"

namespace zemu {

struct SetupState {
    uint8_t setupCommand = 0;
    PString<12> programFileName{"ZEMU.EXE"};
};

}  // namespace zemu
