// The scrollback shown in place of the screen: a display that draws older
// rows above the live ones while the user looks back, with a marker on
// row 25, and a keyboard that takes the keys that page through them. The
// text page itself never changes, so the host's view of the screen stays
// as it is; host bytes keep being drawn into it meanwhile.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "host/display/scrollback.h"
#include "pc/peripherals.h"
#include "pc/types.h"

namespace zemu::host {

class ScrollbackView : public pc::Display {
public:
    ScrollbackView(pc::Display& inner, const Scrollback& rows) : inner_(inner), rows_(rows) {}

    void render(const pc::ScreenView& view) override;
    void bell() override { inner_.bell(); }
    void suspend() override { inner_.suspend(); }
    void resume() override { inner_.resume(); }
    // Held back while old rows are shown, whose marker is on row 25.
    void notice(const std::string& text) override;

    // How many rows above the live screen's top the view starts; 0: live.
    size_t back() const { return back_; }
    void older(size_t rows) { moveTo(back_ + rows); }
    void newer(size_t rows) { moveTo(back_ > rows ? back_ - rows : 0); }
    void live() { moveTo(0); }

    // Told when old rows start or stop being shown (the terminal reports
    // the wheel only meanwhile).
    std::function<void(bool showing)> onShowing;

    // The rows a page key moves, and a turn of the wheel.
    static constexpr size_t kPageRows = 24;
    static constexpr size_t kWheelRows = 3;

private:
    void moveTo(size_t back);
    void compose();

    pc::Display& inner_;
    const Scrollback& rows_;
    size_t back_ = 0;
    uint64_t totalSeen_ = 0;  // rows_.total() when the view was last drawn
    pc::ScreenView live_{};
    bool haveLive_ = false;
    std::string notice_;
    std::array<uint8_t, pc::kPageBytes> page_{};
};

// The keys that page through the scrollback, taken before the machine
// sees them; any other key goes back to the live screen and is then
// handled as usual. Without a scrollback the page keys are Alt-PgUp and
// Alt-PgDn again, as the decoders gave them before.
class ScrollbackKeyboard : public pc::Keyboard {
public:
    ScrollbackKeyboard(pc::Keyboard& inner, ScrollbackView* view) : inner_(inner), view_(view) {}
    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override { return inner_.takeBreak(); }
    int pollFd() const override { return inner_.pollFd(); }
    bool finished() const override { return inner_.finished(); }
    void scan() override { inner_.scan(); }
    bool waitsForQuietLines() const override { return inner_.waitsForQuietLines(); }

private:
    pc::Keyboard& inner_;
    ScrollbackView* view_;
};

}  // namespace zemu::host
