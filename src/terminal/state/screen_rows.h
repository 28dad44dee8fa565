// What the host may be told of the screen's rows: the face of the screen
// operations towards a scrollback or a text log.
#pragma once
#include <cstdint>

namespace zemu {

// A row of the text page holds 80 cells of two bytes, whatever the margin.
inline constexpr unsigned kRowCells = 80;
inline constexpr unsigned kRowBytes = 2 * kRowCells;

// Told of rows whose text leaves the screen, for the host's scrollback and
// text log. Called once a row by the operations that drop rows, never per
// byte; a row is kRowBytes: 80 cells, character then attribute.
class ScreenRowObserver {
public:
    // Row 1, just before it scrolls off the top.
    virtual void rowScrolledOff(const uint8_t* row) = 0;
    // count consecutive rows, just before they are erased whole.
    virtual void rowsErased(const uint8_t* rows, unsigned count) = 0;

protected:
    ~ScreenRowObserver() = default;
};

}  // namespace zemu
