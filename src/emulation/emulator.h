// The single entry of terminal emulation.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "control/terminal.h"

namespace zemu {

inline constexpr std::array<std::string_view, 8> terminalTypeNames = {
    "ANSI", "D2", "D200", "D210", "D215", "DG10", "D410", "D460",
};

void emulateByte(Terminal& t, uint8_t b);

}  // namespace zemu
