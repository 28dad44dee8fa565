/*
 * Runs two kinds of child process for the tests, an X server and zemu, and plays the user between
 * them. The server reports its display number through a pipe, and a client connection to that
 * display then carries the fake input, window look-ups and selection requests. Requests that act
 * on a window end in a sync, so the server has handled them on return, though zemu may not have
 * reacted yet; tests therefore poll with deadlines. Both classes keep the process id of their
 * child and reap it when they end.
 */
#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "run_binary.h"

namespace zemu::test {

namespace {
Display* dpy(void* p) { return static_cast<Display*>(p); }

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Runs once even for an empty PATH. After the last entry end is the string's length, so start
    // moves past it and the loop stops.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string p = dirs.substr(start, end - start) + "/" + program;
        if (access(p.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

using Clock = std::chrono::steady_clock;
bool before(Clock::time_point deadline) { return Clock::now() < deadline; }
Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The longer form needs the colon and space, so a title such as "zemux" does not match.
bool isZemuTitle(const std::string& name) { return name == "zemu" || name.rfind("zemu: ", 0) == 0; }
}  // namespace

bool XDesktop::available() { return onPath("Xvfb"); }

// Any early return leaves display_ null, which is how ok() reports failure. The server's id is
// kept even then, so the destructor still ends a server that started but could not be used.
XDesktop::XDesktop() {
    if (!available()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The write end stays open across exec, and Xvfb is told its number to write the display
        // number to.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached if exec fails. _exit keeps the child from running the test program's exit
        // handlers.
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would not see end of file when the
    // child dies early and would wait out the 10 seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
}

XDesktop::~XDesktop() { endServer(); }

// The connection closes first, because Xlib ends the whole process when it finds its server gone.
// Clearing both fields makes a second call harmless, as when the destructor follows an explicit
// call.
void XDesktop::endServer() {
    if (display_) XCloseDisplay(dpy(display_));
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    server_ = -1;
}

void XDesktop::sync() { XSync(dpy(display_), False); }

unsigned long XDesktop::findWindow(int timeoutMs) {
    Display* d = dpy(display_);
    // A failed query or a pass without a match goes through pause(20) and looks again. Just the
    // root's direct children are searched, which is where a window sits when no window manager
    // wraps it.
    for (auto deadline = after(timeoutMs); before(deadline); pause(20)) {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) continue;
        Window found = 0;
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            // The window must be viewable as well as titled, since focusing one that is not is an
            // X error.
            if (isZemuTitle(title(children[i])) && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }
        if (children) XFree(children);
        if (found) return found;
    }
    return 0;
}

void XDesktop::focus(unsigned long window) {
    XSetInputFocus(dpy(display_), window, RevertToPointerRoot, CurrentTime);
    sync();
}

void XDesktop::key(const std::vector<unsigned long>& modifiers, unsigned long keysym) {
    for (unsigned long m : modifiers) keyEvent(m, true);
    keyEvent(keysym, true);
    keyEvent(keysym, false);
    // Modifiers come up in reverse order: Ctrl, Alt, S down, then S, Alt, Ctrl up.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) keyEvent(*m, false);
}

void XDesktop::keyEvent(unsigned long keysym, bool down) {
    Display* d = dpy(display_);
    // A keycode names a key and not its shift level, so 'A' presses the same key as 'a'. Callers
    // who want the capital must pass Shift as a modifier.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down ? True : False, 0);
    sync();
}

void XDesktop::resize(unsigned long window, int width, int height) {
    XResizeWindow(dpy(display_), window, unsigned(width), unsigned(height));
    sync();
}

void XDesktop::moveTo(unsigned long window, int x, int y) {
    Display* d = dpy(display_);
    int rx = 0, ry = 0;
    Window child;
    // XTest moves the pointer in screen coordinates, so the point in the window is translated
    // first.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, 0);
    sync();
}

void XDesktop::button(int number, bool down) {
    XTestFakeButtonEvent(dpy(display_), unsigned(number), down ? True : False, 0);
    sync();
}

std::vector<uint32_t> XDesktop::pixels(unsigned long window, int& width, int& height) {
    Display* d = dpy(display_);
    XWindowAttributes a;
    XGetWindowAttributes(d, window, &a);
    width = a.width;
    height = a.height;
    std::vector<uint32_t> out;
    // On failure the result is empty although width and height are already set.
    XImage* img = XGetImage(d, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return out;
    out.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
}

// Asks the selection's owner to convert it to UTF-8 into a property of a small window made for
// this call, then waits for the owner's notice. Time-out, refusal and no owner all give an empty
// string.
std::string XDesktop::selectionText(const char* selection, int timeoutMs) {
    Display* d = dpy(display_);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(d, "ZEMU_TEST_SELECTION", False);
    XConvertSelection(d, XInternAtom(d, selection, False), XInternAtom(d, "UTF8_STRING", False), property, w,
                      CurrentTime);
    XFlush(d);
    std::string text;
    for (auto deadline = after(timeoutMs); before(deadline);) {
        // Waits at most 50 ms at a time, so the deadline is still checked when no event comes.
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionNotify) continue;
        if (e.xselection.property != None) {
            Atom type;
            int format;
            unsigned long count, rest;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 20 allows 4 MiB. True deletes the property
            // once it has been read to its end.
            XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &rest, &data);
            if (data) {
                text.assign(reinterpret_cast<char*>(data), count);
                XFree(data);
            }
        }
        break;
    }
    XDestroyWindow(d, w);
    sync();
    return text;
}

std::string XDesktop::title(unsigned long window) {
    XTextProperty p{};
    std::string t;
    // Any encoding: SDL writes it as UTF8_STRING, which XFetchName refuses.
    if (XGetWMName(dpy(display_), window, &p) && p.value) t.assign(reinterpret_cast<char*>(p.value), p.nitems);
    if (p.value) XFree(p.value);
    return t;
}

void XDesktop::closeWindow(unsigned long window) {
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &e);
    sync();
}

BackgroundZemu::BackgroundZemu(const std::string& display, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
    // The process id and the object's address keep the files of runs that exist at the same time
    // apart.
    errPath_ = tempFile("zemu-stderr-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)), "");
    pid_ = fork();
    if (pid_ == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int err = open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(err, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // putenv keeps the pointer and does not copy; the strings last until exec replaces the
        // process. These entries come after DISPLAY and can override it.
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        static std::string binary = ZEMU_BINARY;
        std::vector<char*> argv = {binary.data()};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
}

// The zero time-out reaps a zemu that has already ended. Otherwise it gets SIGTERM and five
// seconds, then SIGKILL.
BackgroundZemu::~BackgroundZemu() {
    if (waitForExit(0) != -1 || pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (waitForExit(5000) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int BackgroundZemu::waitForExit(int timeoutMs) {
    // A process can be reaped once, so the status is remembered and later calls return it.
    if (status_ != -1 || pid_ <= 0) return status_;
    for (auto deadline = after(timeoutMs);; pause(10)) {
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        // Checked after waitpid, so even a time-out of 0 looks once.
        if (!before(deadline)) return -1;
    }
}

void BackgroundZemu::signal(int signo) {
    // Once reaped, the id may belong to another process, so nothing is sent.
    if (status_ == -1 && pid_ > 0) kill(pid_, signo);
}

std::string BackgroundZemu::errors() const {
    std::ifstream in(errPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> windowTestEnvironment() {
    return {"LSAN_OPTIONS=suppressions=" ZEMU_SOURCE_DIR "/tests/window/lsan.supp"};
}

std::string waitForFileSize(const std::string& path, size_t n, int timeoutMs) {
    std::string contents;
    for (auto deadline = after(timeoutMs); before(deadline); pause(10)) {
        std::ifstream in(path, std::ios::binary);
        contents.assign(std::istreambuf_iterator<char>(in), {});
        // On time-out the shorter contents are returned, so callers must check what they got.
        if (contents.size() >= n) break;
    }
    return contents;
}

}  // namespace zemu::test
