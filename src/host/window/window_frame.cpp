/*
 * Draws the text page into a picture, redoing only cells that look different from last time. show
 * takes in a new page and cursor; lookOf packs what decides a cell's appearance into one number;
 * update compares it with the number in drawn_, draws where they differ and returns the spans to
 * copy.
 */
#include "host/window/window_frame.h"

#include <cstring>

namespace zemu::host::window {

namespace {
constexpr int kCells = 80 * 25;
constexpr int kNoticeRow = 24;
constexpr uint8_t kNoticeAttribute = 0x70;  // reverse video

// The parts of a cell's look, packed so that two looks compare as numbers.
enum LookBit : uint64_t {
    TextHidden = 1ull << 16,
    Selected = 1ull << 17,
    CursorHere = 1ull << 18,
    Monochrome = 1ull << 19,
};
constexpr int kShapeShift = 24;
}  // namespace

WindowFrame::WindowFrame(const BitmapFont& font) : font_(font), picture_(screenPicture(font)) {
    drawn_.fill(kNeverDrawn);
    for (size_t i = 0; i < page_.size(); i += 2) {
        page_[i] = ' ';
        page_[i + 1] = 0x07;
    }
}

void WindowFrame::show(const pc::ScreenView& v) {
    std::memcpy(page_.data(), v.page, page_.size());
    // A cursor outside the page becomes -1, which no cell matches.
    cursorCell_ = v.cursorRow < 25 && v.cursorCol < 80 ? v.cursorRow * 80 + v.cursorCol : -1;
    cursorShape_ = v.cursorShape;
    cursorShown_ = cursorCell_ >= 0 && cursorLines(cursorShape_, font_.height).visible;
    monochrome_ = v.monochrome;
    textBlinks_ = false;
    for (int i = 0; i < kCells && !textBlinks_; ++i) textBlinks_ = (page_[size_t(i) * 2 + 1] & 0x80) != 0;
}

uint64_t WindowFrame::lookOf(int cell) const {
    uint8_t ch = page_[size_t(cell) * 2], attr = page_[size_t(cell) * 2 + 1];
    const int col = cell % 80;
    if (!notice_.empty() && cell / 80 == kNoticeRow) {
        // The notice covers its whole row: blanks follow its end, and the page's characters there
        // stay in page_.
        ch = size_t(col) < notice_.size() ? uint8_t(notice_[size_t(col)]) : ' ';
        attr = kNoticeAttribute;
    }
    // Character in bits 0 to 7, attribute in 8 to 15: 'A' with attribute 0x1E is 0x1E41, and
    // 0x21E41 when selected.
    uint64_t look = ch | uint64_t(attr) << 8;
    // Set just for cells whose attribute blinks, so a change of phase redraws no others.
    if ((attr & 0x80) && !phase_.text) look |= TextHidden;
    if (selection_ && selection_->contains(cell)) look |= Selected;
    // The shape counts only at the cursor's cell, so a new shape redraws that cell alone.
    if (cell == cursorCell_ && phase_.cursor && cursorShown_) look |= CursorHere | uint64_t(cursorShape_) << kShapeShift;
    if (monochrome_) look |= Monochrome;
    return look;
}

const std::vector<WindowFrame::Span>& WindowFrame::update() {
    // The result refers to this member, so it holds only until the next update.
    spans_.clear();
    const CursorLines cursor = cursorLines(cursorShape_, font_.height);
    for (int row = 0; row < 25; ++row) {
        Span span{row, -1, -1};
        for (int col = 0; col < 80; ++col) {
            const int cell = row * 80 + col;
            const uint64_t look = lookOf(cell);
            if (look == drawn_[size_t(cell)]) continue;
            drawn_[size_t(cell)] = look;
            CellStyle style;
            style.monochrome = (look & Monochrome) != 0;
            style.textVisible = !(look & TextHidden);
            style.inverted = (look & Selected) != 0;
            if (look & CursorHere) style.cursor = &cursor;
            drawCell(picture_, font_, col, row, uint8_t(look), uint8_t(look >> 8), style);
            if (span.first < 0) span.first = col;
            // One span per row, unchanged cells between included: changes in columns 3 and 70 give
            // 3 to 70.
            span.last = col;
        }
        if (span.first >= 0) spans_.push_back(span);
    }
    return spans_;
}

}  // namespace zemu::host::window
