// zemu's window on the X display, through SDL: the window itself, and one
// descriptor that is ready when the window has events, when the blink
// timer runs out, or when events already read wait in a queue, so that the
// machine's poll() wakes for all of them and sleeps otherwise.
#pragma once
#include <SDL_events.h>
#include <SDL_video.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <string>

namespace zemu::host::window {

class DesktopWindow {
public:
    // Opens a resizable window that shows a picture of width x height
    // pixels at a whole scale, and is never smaller than the picture.
    // Scale 0 chooses the largest up to 2 that fits the desktop. Throws
    // std::runtime_error saying why when there is no X display to open it on.
    DesktopWindow(int width, int height, int scale);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Window* sdl() const { return window_; }
    int pollFd() const { return epoll_; }

    // Whether anything waits, without taking it (no X round trip).
    bool pending() const;
    // Hands every waiting event to handle; returns whether the timer ran out.
    bool takeEvents(const std::function<void(const SDL_Event&)>& handle);
    // Runs out once, ms from now; 0 stops it.
    void setTimer(uint64_t ms);
    // After drawing (which talks to the X server): events read meanwhile
    // make the descriptor ready, so no wait sleeps on them.
    void settle();
    void bell();
    void setTitle(const std::string& title);
    // The X server went away (it ended, the connection broke): nothing is
    // drawn or read any more, and zemu ends as after Ctrl-Break.
    bool lost() const { return lost_; }

private:
    void close();
    // One event from SDL; false when none waits or the server went away.
    bool pollEvent(SDL_Event& e);
    static void connectionLost(void* display, void* self);

    SDL_Window* window_ = nullptr;
    void* xDisplay_ = nullptr;  // Display*, kept out of this header (Xlib's macros)
    int epoll_ = -1, timer_ = -1, wake_ = -1;
    bool timerSet_ = false;
    bool lost_ = false;
    // While SDL pumps events, a lost connection jumps back out of it: SDL
    // goes on with the failed round trip's empty answer and crashes.
    bool pumping_ = false;
    sigjmp_buf pumpExit_;
};

}  // namespace zemu::host::window
