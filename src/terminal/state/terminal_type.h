// The terminal types, with the numbers the system gives them: 0 is the ANSI
// terminal, 1 to 7 the DG types, which all behave alike.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/upper_case.h"

namespace zemu {

enum class TerminalType : uint8_t {
    Ansi = 0,
    D2 = 1,
    D200 = 2,
    D210 = 3,
    D215 = 4,
    Dg10 = 5,
    D410 = 6,
    D460 = 7,
};

// Indexed by the type's number.
inline constexpr std::array<std::string_view, 8> terminalTypeNames = {
    "ANSI", "D2", "D200", "D210", "D215", "DG10", "D410", "D460",
};

inline std::string_view terminalTypeName(TerminalType type) {
    size_t n = size_t(type);
    return n < terminalTypeNames.size() ? terminalTypeNames[n] : "?";
}

// Set-up's order: each type in turn, ANSI after D460.
inline TerminalType nextTerminalType(TerminalType type) {
    return type >= TerminalType::D460 ? TerminalType::Ansi : TerminalType(uint8_t(type) + 1);
}

// The type of that name, in any case.
inline std::optional<TerminalType> terminalTypeNamed(std::string_view name) {
    std::string wanted = pc::upper(name);
    for (size_t n = 0; n < terminalTypeNames.size(); ++n)
        if (terminalTypeNames[n] == wanted) return TerminalType(n);
    return std::nullopt;
}

}  // namespace zemu
