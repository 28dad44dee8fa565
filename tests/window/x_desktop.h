// A private X display for the window tests: an Xvfb of the test's own (its
// number chosen by Xvfb, -displayfd), a client that finds zemu's window,
// types into it through XTest, reads its pixels and the clipboard, and the
// real zemu run in the background on that display. Everything started here
// is ended here, by its process id.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zemu::test {

class XDesktop {
public:
    XDesktop();  // starts Xvfb; ok() says whether it came up
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    static bool available();  // Xvfb is installed
    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N"

    // zemu's window (titled "zemu..."), once it is mapped; 0 on time-out.
    unsigned long findWindow(int timeoutMs = 20000);
    // Gives the window the keyboard, as a window manager would.
    void focus(unsigned long window);
    // Presses and releases the key of keysym with the modifier keysyms held.
    void key(const std::vector<unsigned long>& modifiers, unsigned long keysym);
    // One key going down or up.
    void keyEvent(unsigned long keysym, bool down);
    // Resizes the window, as a window manager would.
    void resize(unsigned long window, int width, int height);
    // Mouse: moves to a point of the window, presses or releases a button.
    void moveTo(unsigned long window, int x, int y);
    void button(int number, bool down);
    // The window's pixels, 0xRRGGBB, rows top to bottom.
    std::vector<uint32_t> pixels(unsigned long window, int& width, int& height);
    // What another program gets when it asks for the selection ("CLIPBOARD"
    // or "PRIMARY") as UTF-8; empty when nobody has it.
    std::string selectionText(const char* selection, int timeoutMs = 5000);
    std::string title(unsigned long window);
    // Asks the window to close, as its close button does.
    void closeWindow(unsigned long window);
    // Ends the X server (this client's connection first).
    void endServer();

private:
    void sync();
    pid_t server_ = -1;
    std::string name_;
    void* display_ = nullptr;  // Display*
};

// The real zemu on a display, its standard output and error in files.
class BackgroundZemu {
public:
    BackgroundZemu(const std::string& display, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});
    ~BackgroundZemu();  // ends it if it still runs
    BackgroundZemu(const BackgroundZemu&) = delete;
    BackgroundZemu& operator=(const BackgroundZemu&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code once it ended; -1 when it is still running at the time-out.
    int waitForExit(int timeoutMs = 20000);
    void signal(int signo);
    std::string errors() const;  // its standard error so far

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string errPath_;
};

// Environment for zemu runs of the sanitizer build: leaks inside libdbus
// (kept until dbus_shutdown(), which SDL 2.26 never calls) are not zemu's.
std::vector<std::string> windowTestEnvironment();

// Waits until the file holds at least n bytes; returns what it holds.
std::string waitForFileSize(const std::string& path, size_t n, int timeoutMs = 10000);

}  // namespace zemu::test
