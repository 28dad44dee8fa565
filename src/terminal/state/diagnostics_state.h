/*
 * Gives Terminal its message classes, exit status and last DOS error.
 */
#pragma once
#include <cstdint>

namespace zemu {

struct DiagnosticsState {
    uint8_t messageClass1 = 3;  // "E"
    uint8_t messageClass2 = 2;  // "W"
    int exitStatus = 0;
    uint16_t lastDosError = 0;
};

}  // namespace zemu
