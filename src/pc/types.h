// Basic data of the model PC: far pointers and the register block of a
// software interrupt call.
#pragma once
#include <cstdint>

namespace zemu::pc {

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The 16-bit registers that BIOS services take and return.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    bool carry = false;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
};

// Text page geometry shared by the adapter, the BIOS and the display.
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kPageBytes = kColumns * kRows * 2;
inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;

}  // namespace zemu::pc
