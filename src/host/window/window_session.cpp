/*
 * Ties an SDL window, its display and its keyboard together for the machine. The keyboard and the
 * host call back into takeEvents, which passes the window's events one by one to handle. Key
 * events become actions in a shared list that deliver empties after each event, while mouse and
 * window events go straight to the display or the keyboard. Until keyboard() has been called there
 * is nowhere to send keys, so they are dropped.
 */
#include "host/window/window_session.h"

#include <SDL_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/keyboard/key_names.h"
#include "host/snapshot/screenshot_font.h"
#include "host/snapshot/screenshot_png.h"
#include "host/window/clipboard.h"
#include "host/window/desktop_window.h"
#include "host/window/terminal_window_shell.h"
#include "host/window/window_display.h"
#include "host/window/window_keyboard.h"
#include "host/window/window_keys.h"

namespace zemu::host::window {

namespace {

BitmapFont loadFont() {
    std::string why;
    auto font = loadPsfFont(kDefaultScreenshotFont, why);
    if (!font) throw std::runtime_error("--window needs a console font: " + why + " (Debian package console-data)");
    return std::move(*font);
}

class SdlWindowSession : public WindowSession {
public:
    // Members are built in the order they are declared: the window's size needs font_, and the
    // display needs both. An 8 by 16 font asks for 80 * 8 by 25 * 16, or 640 by 400 pixels, before
    // scaling.
    explicit SdlWindowSession(const WindowRequest& r)
        : font_(loadFont()),
          window_(80 * font_.width, 25 * font_.height, r.scale),
          display_(window_, font_),
          lineBreak_(r.lineBreak) {}

    pc::Display& display() override { return display_; }
    pc::Keyboard& keyboard(pc::Keyboard& also) override {
        // Only the first call makes the keyboard; a later call returns the same one and ignores
        // its also.
        if (!keyboard_) keyboard_.emplace(also, window_.pollFd(), [this] { takeEvents(); });
        return *keyboard_;
    }
    std::unique_ptr<PosixHost> makeHost() override {
        // Both callbacks hold this, so the host must not use them once the session is gone.
        return std::make_unique<TerminalWindowHost>([this] { takeEvents(); },
                                                    [this](const std::string& text) { display_.notice(text); });
    }
    std::string lastFramePng() override { return pngImage(display_.settledPicture()); }

private:
    void takeEvents();
    void handle(const SDL_Event& e);
    void handleWindowEvent(const SDL_WindowEvent& e);
    void handleMouse(const SDL_Event& e);
    void handleWheel(const SDL_MouseWheelEvent& e);
    void deliver();

    BitmapFont font_;
    DesktopWindow window_;
    WindowDisplay display_;
    std::optional<WindowKeyboard> keyboard_;
    std::function<void()> lineBreak_;
    WindowKeys keys_;
    std::vector<KeyAction> actions_;
    bool selecting_ = false;
    // Set once a drag has reached another cell and kept if it comes back, which tells such a drag
    // from a click.
    bool moved_ = false;
    bool toldLost_ = false;
    std::optional<Selection> selection_;
};

void SdlWindowSession::takeEvents() {
    if (!window_.pending()) return;
    if (window_.takeEvents([this](const SDL_Event& e) { handle(e); })) display_.blinkTimer();
    window_.settle();
    // The loss is reported once, however often events are taken afterwards, and reaches the
    // machine as a break.
    if (window_.lost() && !toldLost_) {
        toldLost_ = true;
        std::fprintf(stderr, "zemu: the window's X display has gone away\n");
        if (keyboard_) keyboard_->pressBreak();
    }
}

void SdlWindowSession::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        keys_.keyDown({e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0}, actions_);
        break;
    case SDL_KEYUP: keys_.keyUp(e.key.keysym.scancode, actions_); break;
    case SDL_TEXTINPUT: keys_.text(e.text.text, actions_); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: handleMouse(e); break;
    case SDL_MOUSEWHEEL: handleWheel(e.wheel); break;
    case SDL_WINDOWEVENT: handleWindowEvent(e.window); break;
    case SDL_QUIT:
        if (keyboard_) keyboard_->pressBreak();
        break;
    default: break;
    }
    // Delivered after each event, so typed keys keep their order with middle-button pastes, which
    // go to the keyboard directly.
    deliver();
}

void SdlWindowSession::deliver() {
    for (const KeyAction& a : actions_) {
        if (!keyboard_) break;
        // While the shell's terminal window has the keyboard, only the
        // break gets through.
        if (a.kind == KeyAction::Kind::Break) keyboard_->pressBreak();
        else if (display_.suspended()) continue;
        else if (a.kind == KeyAction::Kind::LineBreak) {
            if (lineBreak_) lineBreak_();
        }
        else if (a.kind == KeyAction::Kind::Paste) keyboard_->type(pasteCodes(desktopText(false)));
        else keyboard_->press(a.key);
    }
    // Cleared even when the loop stopped early, so keys from before the keyboard existed do not
    // turn up later.
    actions_.clear();
}

void SdlWindowSession::handleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: display_.exposed(); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: display_.setVisible(true); break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: display_.setVisible(false); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: keys_.reset(); break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing the window ends zemu, as a hang-up does.
        if (keyboard_) keyboard_->pressBreak();
        break;
    default: break;
    }
}

void SdlWindowSession::handleMouse(const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_MIDDLE) {
        if (keyboard_ && !display_.suspended()) keyboard_->type(pasteCodes(desktopText(true)));
        return;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        const int cell = display_.cellAt(e.button.x, e.button.y);
        selecting_ = true;
        moved_ = false;
        selection_ = Selection{cell, cell};
        display_.setSelection(std::nullopt);  // a click alone selects nothing
        return;
    }
    // Motion and releases count only during a drag that began with the left button.
    if (!selecting_ || !selection_) return;
    if (e.type == SDL_MOUSEMOTION) {
        const int cell = display_.cellAt(e.motion.x, e.motion.y);
        if (cell == selection_->end) return;
        selection_->end = cell;
        moved_ = true;
        display_.setSelection(selection_);
        return;
    }
    if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
        selecting_ = false;
        selection_->end = display_.cellAt(e.button.x, e.button.y);
        // A plain click leaves the clipboard alone. A drag from cell 5 to 6 and back to 5 has
        // moved_ set, so it goes on to the copy.
        if (!moved_ && selection_->end == selection_->anchor) return;
        display_.setSelection(selection_);
        // The text comes from the cells last shown, not from the program's present screen, so it
        // matches what the user marked.
        copyToDesktop(selectionText(display_.frame().page(), *selection_));
    }
}

void SdlWindowSession::handleWheel(const SDL_MouseWheelEvent& e) {
    if (!keyboard_ || display_.suspended()) return;
    // A flipped wheel reports the opposite sign: y = -3 then counts as 3 and gives three
    // OlderLines keys. With y = 0 the loop below presses nothing.
    int y = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    // Each notch is a turn of the wheel; a flick of a touchpad is a few at most.
    const uint8_t code = y > 0 ? view::OlderLines : view::NewerLines;
    // With the cap, y = -12 gives eight NewerLines keys, not twelve.
    for (int i = 0; i < std::min(std::abs(y), 8); ++i) keyboard_->press({0, code});
}

}  // namespace

std::unique_ptr<WindowSession> openWindowSession(const WindowRequest& request) {
    return std::make_unique<SdlWindowSession>(request);
}

}  // namespace zemu::host::window
