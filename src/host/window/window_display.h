// The text page in the desktop window: the frame drawn at scale 1 and
// copied to the window at the largest whole scale that fits, where it
// changed; the adapter's blink driven by the window's timer; the bell.
#pragma once
#include <SDL_surface.h>

#include <optional>
#include <string>

#include "host/window/desktop_window.h"
#include "host/window/window_frame.h"
#include "pc/peripherals.h"

namespace zemu::host::window {

class WindowDisplay : public pc::Display {
public:
    WindowDisplay(DesktopWindow& window, const BitmapFont& font);

    void render(const pc::ScreenView& view) override;
    void bell() override;
    void suspend() override { suspended_ = true; }
    void resume() override;
    void notice(const std::string& text) override;

    // While a program has the keyboard (the shell escape).
    bool suspended() const { return suspended_; }
    // Events of the window.
    void blinkTimer() { refresh(); }
    void exposed() { presentAll(); }
    void setVisible(bool visible);
    void setSelection(std::optional<Selection> selection);
    // The cell under a point of the window, the nearest one when outside.
    int cellAt(int x, int y) const;
    const WindowFrame& frame() const { return frame_; }

    // The last frame, with blinking text and the cursor in their visible
    // phase and neither selection nor notice: what a screenshot shows.
    const Picture& settledPicture();

private:
    struct Placement {
        int scale = 1, x = 0, y = 0;
    };
    Placement placement() const;
    void refresh();
    std::vector<SDL_Rect> copySpans(SDL_Surface* surface, const std::vector<WindowFrame::Span>& spans) const;
    void present(const std::vector<WindowFrame::Span>& spans);
    void presentAll();

    DesktopWindow& window_;
    WindowFrame frame_;
    uint64_t startMs_;
    bool visible_ = true;
    bool suspended_ = false;
    uint64_t lastBellMs_ = 0;
    uint64_t blinkChange_ = 0;  // when the timer runs out (ms since the start); 0: not set
};

}  // namespace zemu::host::window
