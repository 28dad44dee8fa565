/*
 * Keeps the window in step with the text page. Changes to the page, notice or selection go into
 * frame_, then through refresh, which sets the blink phase, redraws the changed cells, copies
 * their spans to the window's surface and sets the timer for the next change. presentAll copies
 * the whole picture instead, for when the window's own contents cannot be relied on. Blink times
 * count from startMs_.
 */
#include "host/window/window_display.h"

#include <SDL_surface.h>

#include <algorithm>
#include <cstring>

#include "host/os/one_shot_timer.h"
#include "host/text/cp437.h"

namespace zemu::host::window {

namespace {
constexpr uint64_t kBellGapMs = 100;  // a host that rings without pause rings once per gap

void storePixel(uint8_t* p, int bytes, uint32_t v) {
    // memcpy because p need not be aligned for a 16-bit or 32-bit store.
    if (bytes == 2) {
        const auto v16 = uint16_t(v);
        std::memcpy(p, &v16, 2);
    } else {
        std::memcpy(p, &v, size_t(bytes));  // the low bytes first, as SDL keeps 24-bit pixels
    }
}
}  // namespace

WindowDisplay::WindowDisplay(DesktopWindow& window, const BitmapFont& font)
    : window_(window), frame_(font), startMs_(steadyMs()) {}

void WindowDisplay::render(const pc::ScreenView& view) {
    frame_.show(view);
    refresh();
}

void WindowDisplay::resume() {
    suspended_ = false;
    presentAll();
}

void WindowDisplay::bell() {
    const uint64_t now = steadyMs();
    // A dropped ring does not restart the gap, so steady ringing is still heard: after a ring at
    // 1000 ms, those at 1040 and 1080 are dropped and one at 1120 sounds.
    if (now - lastBellMs_ < kBellGapMs) return;
    lastBellMs_ = now;
    window_.bell();
}

void WindowDisplay::notice(const std::string& text) {
    if (text.empty()) {  // row 25 is the page's again
        frame_.setNotice({});
        window_.setTitle("zemu");
        refresh();
        return;
    }
    std::string shown = " ";
    for (char32_t c : fromUtf8(text)) {
        const int code = cp437FromUnicode(c);
        // A character without a positive code in the code page shows as a question mark; the title
        // below gets the text unchanged.
        shown += char(code > 0 ? code : '?');
    }
    frame_.setNotice(shown);
    window_.setTitle("zemu: " + text);
    refresh();
}

void WindowDisplay::setVisible(bool visible) {
    visible_ = visible;
    if (visible) {
        refresh();  // the blink starts again where it would be by now
        // While hidden, changed cells were drawn into the picture but not copied, and update()
        // will not report them again, so the whole picture must go out.
        presentAll();
    } else {
        window_.setTimer(0);  // nothing blinks where nobody looks
        // Forgetting the old moment makes the next visible refresh set the timer, even if it
        // computes the same moment again.
        blinkChange_ = 0;
    }
}

void WindowDisplay::setSelection(std::optional<Selection> selection) {
    frame_.setSelection(selection);
    refresh();
}

const Picture& WindowDisplay::settledPicture() {
    // This changes the frame itself: notice and selection are gone afterwards, and the spans from
    // update() are not copied to the window.
    frame_.setPhase(BlinkPhase{});
    frame_.setSelection(std::nullopt);
    frame_.setNotice({});
    frame_.update();
    return frame_.picture();
}

WindowDisplay::Placement WindowDisplay::placement() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.sdl(), &w, &h);  // SDL's own record: no X request
    const Picture& p = frame_.picture();
    Placement at;
    // A 720 x 400 picture in a 1500 x 900 window gets scale 2, with borders of 30 and 50 pixels. A
    // window smaller than the picture gets scale 1 at the top left corner, and the rest is cut
    // off.
    at.scale = std::max(1, std::min(w / p.width, h / p.height));
    at.x = std::max(0, (w - p.width * at.scale) / 2);
    at.y = std::max(0, (h - p.height * at.scale) / 2);
    return at;
}

int WindowDisplay::cellAt(int x, int y) const {
    const Placement at = placement();
    const BitmapFont& f = frame_.font();
    // With a border of 30, scale 2 and cells 9 pixels wide, x = 50 is 20 / 18, column 1. Points in
    // the border clamp to the edge cells.
    const int col = std::clamp((x - at.x) / (f.width * at.scale), 0, 79);
    const int row = std::clamp((y - at.y) / (f.height * at.scale), 0, 24);
    return row * 80 + col;
}

void WindowDisplay::refresh() {
    // Read once, so that the phase drawn and the next change belong to the same moment.
    const uint64_t elapsed = steadyMs() - startMs_;
    frame_.setPhase(blinkPhaseAt(elapsed));
    const auto& spans = frame_.update();
    if (visible_) present(spans);
    const bool cursor = frame_.cursorShown();
    // The cursor counts here in its dark phase too, or it would never come back. At 100 ms (frame
    // 7) with a cursor the next change is frame 8, at 115 ms, so the timer gets 15.
    const uint64_t change = visible_ && (cursor || frame_.textBlinks()) ? nextBlinkChange(elapsed, cursor) : 0;
    // The moment is absolute: refreshes between two changes compute the same one and leave the
    // running timer alone.
    if (change != blinkChange_) {
        blinkChange_ = change;
        window_.setTimer(change ? change - elapsed : 0);
    }
    window_.settle();
}

std::vector<SDL_Rect> WindowDisplay::copySpans(SDL_Surface* surface, const std::vector<WindowFrame::Span>& spans) const {
    const Placement at = placement();
    const Picture& p = frame_.picture();
    const BitmapFont& f = frame_.font();
    const int bytes = surface->format->BytesPerPixel;
    std::vector<SDL_Rect> rects;
    // The pixels of such a surface may be touched only between lock and unlock.
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Neighbouring pixels mostly share a colour, so the last mapping is kept to spare calls to
    // SDL_MapRGB.
    uint32_t lastColour = ~0u, lastPixel = 0;
    for (const auto& span : spans) {
        // span.last is inclusive: columns 2 to 4 of a 9-pixel font are pixels 18 up to, but not
        // including, 45.
        const int x0 = span.first * f.width, x1 = (span.last + 1) * f.width;
        const int y0 = span.row * f.height, y1 = y0 + f.height;
        for (int y = y0; y < y1; ++y) {
            for (int sy = 0; sy < at.scale; ++sy) {
                const int wy = at.y + y * at.scale + sy;
                // Placement offsets are never negative, so only the bottom edge here and the right
                // edge below need a check.
                if (wy >= surface->h) break;
                // pitch is in bytes and can be more than the width needs.
                auto* line = static_cast<uint8_t*>(surface->pixels) + size_t(wy) * size_t(surface->pitch);
                for (int x = x0; x < x1; ++x) {
                    const uint32_t c = p.at(x, y);
                    if (c != lastColour) {
                        lastColour = c;
                        lastPixel = SDL_MapRGB(surface->format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
                    }
                    for (int sx = 0; sx < at.scale; ++sx) {
                        const int wx = at.x + x * at.scale + sx;
                        if (wx < surface->w) storePixel(line + size_t(wx) * size_t(bytes), bytes, lastPixel);
                    }
                }
            }
        }
        rects.push_back({at.x + x0 * at.scale, at.y + y0 * at.scale, (x1 - x0) * at.scale, (y1 - y0) * at.scale});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return rects;
}

void WindowDisplay::present(const std::vector<WindowFrame::Span>& spans) {
    if (spans.empty() || window_.lost()) return;
    // Fetched anew each time, since resizing the window invalidates the surface SDL gave before.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.sdl());
    if (!surface) return;
    const std::vector<SDL_Rect> rects = copySpans(surface, spans);
    SDL_UpdateWindowSurfaceRects(window_.sdl(), rects.data(), int(rects.size()));
}

void WindowDisplay::presentAll() {
    if (!visible_ || window_.lost()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_.sdl());
    if (!surface) return;
    // The border round the screen, when the window is not a whole multiple.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    std::vector<WindowFrame::Span> all;
    for (int row = 0; row < 25; ++row) all.push_back({row, 0, 79});
    // The rectangles are not needed: the border changed as well, so the whole surface is sent.
    copySpans(surface, all);
    SDL_UpdateWindowSurface(window_.sdl());
    window_.settle();
}

}  // namespace zemu::host::window
