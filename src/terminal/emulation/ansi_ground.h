// What each byte does in the ANSI interpreter's ground state.
#pragma once
#include <array>
#include <cstdint>

namespace zemu {

enum class AnsiGroundAction : uint8_t { Display, Nothing, Bell, Backspace, Tab, LineFeed, Return, Escape };

struct AnsiGroundRow {
    uint8_t byte;
    AnsiGroundAction action;
};

// Every byte not listed is drawn as its code-page-437 glyph.
inline constexpr AnsiGroundRow ansiGroundRows[] = {
    {0x00, AnsiGroundAction::Nothing},    // NUL
    {0x07, AnsiGroundAction::Bell},       // BEL
    {0x08, AnsiGroundAction::Backspace},  // BS
    {0x09, AnsiGroundAction::Tab},        // HT
    {0x0A, AnsiGroundAction::LineFeed},   // LF
    {0x0D, AnsiGroundAction::Return},     // CR
    {0x1B, AnsiGroundAction::Escape},     // ESC
    {0x7F, AnsiGroundAction::Nothing},    // DEL
};

inline constexpr auto ansiGroundActions = [] {
    std::array<AnsiGroundAction, 256> a{};
    a.fill(AnsiGroundAction::Display);
    for (const auto& row : ansiGroundRows) a[row.byte] = row.action;
    return a;
}();

}  // namespace zemu
