// Key codes the main loop gives a meaning of its own, as the console
// facility delivers them.
#pragma once
#include <cstdint>

namespace zemu {

inline constexpr uint8_t kExtendedKey = 0;  // an extended key: its code follows
inline constexpr uint8_t kBackspaceKey = 8;
inline constexpr uint8_t kEnterKey = 13;
inline constexpr uint8_t kShellEscapeKey = 255;

}  // namespace zemu
