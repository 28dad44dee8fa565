#include "host/window/desktop_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "host/os/wake_counter.h"

namespace zemu::host::window {

namespace {
Display* xDisplay(void* p) { return static_cast<Display*>(p); }

std::string sdlError(const std::string& what) {
    std::string why = SDL_GetError();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) why += why.empty() ? "DISPLAY is not set" : " (DISPLAY is not set)";
    return what + ": " + why;
}

void watch(int epoll, int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
}

}  // namespace

DesktopWindow::DesktopWindow(int width, int height, int scale) {
    // zemu's own handlers stay in charge of the signals; the desktop's
    // screen saver is left alone; only X11 gives the descriptor to wait on
    // (Wayland desktops run X programs too).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is copied by the X server (shared memory), not by an
    // OpenGL texture: no GL driver and its threads for a text screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "zemu");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = sdlError("cannot open a window");
        SDL_Quit();
        throw std::runtime_error(why);
    }
    if (scale <= 0) {
        // Room for the window's frame and a panel.
        constexpr int kDecoration = 64;
        SDL_Rect desk{0, 0, width, height};
        SDL_GetDisplayUsableBounds(0, &desk);
        scale = 1;
        while (scale < 2 && width * (scale + 1) <= desk.w && height * (scale + 1) + kDecoration <= desk.h) ++scale;
    }
    window_ = SDL_CreateWindow("zemu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width * scale,
                               height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::string why = sdlError("cannot open a window");
        close();
        throw std::runtime_error(why);
    }
    xDisplay_ = info.info.x11.display;
    SDL_SetWindowMinimumSize(window_, width, height);
    SDL_StartTextInput();
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    wake_ = makeWakeCounter();
    if (epoll_ < 0 || timer_ < 0 || wake_ < 0) {
        std::string why = std::string("cannot watch the window: ") + std::strerror(errno);
        close();
        throw std::runtime_error(why);
    }
    // Xlib ends the process when the connection breaks, before zemu's end
    // handlers could give the serial devices back; this keeps it running.
    // (Xlib's own report would end it as well: the exit handler says it.)
    XSetIOErrorHandler([](Display*) { return 0; });
    XSetIOErrorExitHandler(
        xDisplay(xDisplay_), [](Display* d, void* self) { connectionLost(d, self); }, this);
    watch(epoll_, ConnectionNumber(xDisplay(xDisplay_)));
    watch(epoll_, timer_);
    watch(epoll_, wake_);
    // Shown only now: a server that goes away once the window is up finds
    // the handlers in place.
    SDL_ShowWindow(window_);
    settle();
}

DesktopWindow::~DesktopWindow() { close(); }

void DesktopWindow::close() {
    for (int* fd : {&epoll_, &timer_, &wake_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // A lost connection is left as it is: closing it would only fail again.
    if (lost_) return;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
}

void DesktopWindow::connectionLost(void* display, void* self) {
    auto* w = static_cast<DesktopWindow*>(self);
    w->lost_ = true;
    epoll_ctl(w->epoll_, EPOLL_CTL_DEL, ConnectionNumber(xDisplay(display)), nullptr);  // it stays readable for ever
    w->setTimer(0);
    raiseWakeCounter(w->wake_);
    if (w->pumping_) siglongjmp(w->pumpExit_, 1);
}

bool DesktopWindow::pending() const {
    epoll_event ev[3];
    return epoll_wait(epoll_, ev, 3, 0) > 0;
}

bool DesktopWindow::takeEvents(const std::function<void(const SDL_Event&)>& handle) {
    if (lost_) {
        takeWakeCounter(wake_);
        return false;
    }
    epoll_event ev[3];
    const int n = epoll_wait(epoll_, ev, 3, 0);
    bool expired = false, events = false;
    for (int i = 0; i < n; ++i) {
        if (ev[i].data.fd == timer_) {
            uint64_t expirations = 0;
            expired = ::read(timer_, &expirations, sizeof expirations) == sizeof expirations;
        } else {
            if (ev[i].data.fd == wake_) takeWakeCounter(wake_);
            events = true;
        }
    }
    // A blink alone leaves the X connection alone.
    if (events)
        while (!lost_) {
            SDL_Event e;
            if (!pollEvent(e)) break;
            handle(e);
        }
    return expired && !lost_;
}

// Only C frames (SDL's, Xlib's) lie between here and the exit handler that
// jumps back, and nothing of SDL or of that display is used after it.
bool DesktopWindow::pollEvent(SDL_Event& e) {
    if (sigsetjmp(pumpExit_, 0) != 0) {
        pumping_ = false;
        return false;
    }
    pumping_ = true;
    const bool got = SDL_PollEvent(&e) != 0;
    pumping_ = false;
    return got;
}

void DesktopWindow::setTimer(uint64_t ms) {
    if (ms == 0 && !timerSet_) return;
    timerSet_ = ms != 0;
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(ms / 1000);
    spec.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    timerfd_settime(timer_, 0, &spec, nullptr);
}

void DesktopWindow::settle() {
    if (lost_) return;
    // Drawing waits for the server's answer, and whatever events came with
    // it are now in Xlib's queue, out of the descriptor's sight.
    if (XEventsQueued(xDisplay(xDisplay_), QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        raiseWakeCounter(wake_);
    }
}

void DesktopWindow::bell() {
    if (lost_) return;
    XBell(xDisplay(xDisplay_), 0);
    XFlush(xDisplay(xDisplay_));
}

void DesktopWindow::setTitle(const std::string& title) {
    if (!lost_) SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace zemu::host::window
