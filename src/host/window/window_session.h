// zemu in a desktop window of its own: the window's display and keyboard,
// the host whose shell escape opens a terminal window, and the last frame
// for a screenshot. Free of SDL, so that the binding can name it in every
// build; a build without SDL2 says so when a window is asked for.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host/os/posix_host.h"
#include "pc/peripherals.h"

namespace zemu::host::window {

struct WindowRequest {
    int scale = 0;  // whole pixels per font pixel; 0: the largest up to 2 that fits the desktop
    std::function<void()> lineBreak;  // Ctrl-Alt-B: send a BREAK on the line
};

class WindowSession {
public:
    virtual ~WindowSession() = default;
    virtual pc::Display& display() = 0;
    // The window's keyboard; the keys of also (a key script, or none)
    // follow the window's own. Made once.
    virtual pc::Keyboard& keyboard(pc::Keyboard& also) = 0;
    virtual std::unique_ptr<PosixHost> makeHost() = 0;
    // The window's last frame at scale 1 as a PNG image, blinking text and
    // the cursor in their visible phase.
    virtual std::string lastFramePng() = 0;
};

// Throws std::runtime_error (one line) when no window can be opened.
std::unique_ptr<WindowSession> openWindowSession(const WindowRequest& request);

}  // namespace zemu::host::window
