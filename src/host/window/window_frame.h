// What the window shows, at scale 1: the program's screen with the blink
// phases, the mouse selection and a notice over row 25, kept as a picture
// that is drawn again only in the cells whose look changed.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/snapshot/cell_drawing.h"
#include "host/window/blink_timing.h"
#include "host/window/selection.h"
#include "pc/types.h"

namespace zemu::host::window {

class WindowFrame {
public:
    explicit WindowFrame(const BitmapFont& font);

    // The screen the program shows now (copied).
    void show(const pc::ScreenView& view);
    void setPhase(BlinkPhase phase) { phase_ = phase; }
    void setSelection(std::optional<Selection> s) { selection_ = s; }
    // Code page 437 text shown in reverse video over row 25; empty for none.
    void setNotice(std::string text) { notice_ = std::move(text); }

    // Cells drawn by one update: columns first..last of a row.
    struct Span {
        int row, first, last;
        friend bool operator==(const Span&, const Span&) = default;
    };
    // Draws every cell whose look differs from the picture's.
    const std::vector<Span>& update();

    const Picture& picture() const { return picture_; }
    const BitmapFont& font() const { return font_; }
    // The cells last shown, character then attribute.
    const uint8_t* page() const { return page_.data(); }
    // Whether anything on the screen blinks: the cursor, or text.
    bool cursorShown() const { return cursorShown_; }
    bool textBlinks() const { return textBlinks_; }

private:
    uint64_t lookOf(int cell) const;

    const BitmapFont& font_;
    Picture picture_;
    std::array<uint8_t, pc::kPageBytes> page_{};
    int cursorCell_ = -1;
    uint16_t cursorShape_ = 0x2000;
    bool cursorShown_ = false;
    bool textBlinks_ = false;
    bool monochrome_ = false;
    BlinkPhase phase_{};
    std::optional<Selection> selection_;
    std::string notice_;
    static constexpr uint64_t kNeverDrawn = ~uint64_t(0);
    std::array<uint64_t, 80 * 25> drawn_{};
    std::vector<Span> spans_;
};

}  // namespace zemu::host::window
