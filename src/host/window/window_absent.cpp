// Built in place of the window when SDL2 was not found.
#include <stdexcept>

#include "host/window/window_session.h"

namespace zemu::host::window {

std::unique_ptr<WindowSession> openWindowSession(const WindowRequest&) {
    throw std::runtime_error("--window is not available: this zemu was built without SDL2 (Debian package libsdl2-dev)");
}

}  // namespace zemu::host::window
