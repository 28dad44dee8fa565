// The emulated screen's state: attributes, cursor, margins, modes, tab
// ruler and the saved pages. The screen itself is the text page.
#pragma once
#include <array>
#include <cstdint>

#include "terminal/state/pascal_string.h"
#include "terminal/state/screen_rows.h"

namespace zemu {

inline constexpr int kPageImageBytes = 24 * kRowBytes;  // rows 1 to 24

struct ScreenState {
    // The last column and the last row of the emulated screen. They never
    // change; the operations are written against the names.
    static constexpr uint8_t rightMargin = 80;
    static constexpr uint8_t bottomRow = 24;

    uint8_t* page = nullptr;  // the text page at videoSegment
    uint16_t videoSegment = 0xB800;
    uint16_t currentAttribute = 0x0F00;
    uint16_t eraseCell = 0x0820;
    uint8_t cursorCol = 1;
    uint8_t cursorRow = 1;
    uint8_t protectEnabled = 0;
    uint8_t graphicsMode = 0;  // no command turns it on; while on, displayChar maps to line glyphs
    uint8_t insertMode = 0;
    uint8_t autoWrap = 0;
    uint8_t rollEnabled = 1;
    uint8_t pageEditMode = 0;
    PString<255> tabRuler{std::string(79, '-')};
    std::array<std::array<uint8_t, kPageImageBytes>, 4> pageBuffers{};
    std::array<uint8_t, 4> pageSaved{};
    uint8_t currentPage = '0';
    ScreenRowObserver* rowObserver = nullptr;  // the host's, if it keeps rows
};

}  // namespace zemu
