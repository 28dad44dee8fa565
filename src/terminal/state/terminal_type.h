// The terminal types, by the numbers the system gives them: 0 is the ANSI
// terminal, 1 to 7 the DG types, which all behave alike.
#pragma once
#include <array>
#include <string_view>

namespace zemu {

inline constexpr std::array<std::string_view, 8> terminalTypeNames = {
    "ANSI", "D2", "D200", "D210", "D215", "DG10", "D410", "D460",
};

}  // namespace zemu
