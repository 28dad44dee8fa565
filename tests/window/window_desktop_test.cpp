// The real zemu in a window on a private X display: what the window shows
// against --dump=png of the same replay, keys injected through XTest against
// what the key tables send, the clipboard, the shell escape in a terminal
// window, the ways the window ends zemu, and a machine without a display.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/window/terminal_window_shell.h"
#include "loopback_host.h"
#include "png_image.h"
#include "run_binary.h"
#include "tmux_session.h"
#include "window/x_desktop.h"

namespace zemu::test {
namespace {

constexpr char kRs = 0x1E;

std::string at(int col, int row) { return {char(0x10), char(col), char(row)}; }  // DG cursor address, 0-based
std::string cursorShape(int selector) { return std::string{kRs, 'F', 'Q', char('0' + selector)}; }

// Every glyph (each drawn by the erase character, so control codes too),
// every attribute (16 foregrounds, 8 backgrounds, blink on and off) and a
// cursor of the given shape over text.
std::string everyCellStream(int shape) {
    std::string s;
    for (int c = 0; c < 256; ++c) {
        s += at(c % 64, c / 64);
        s += {kRs, 'A', char('0' + c % 8), kRs, 'B', char('0' + c / 8 % 8)};
        s += {kRs, 'e', char(c), char(013)};  // erase character c, erase to the line end
    }
    for (int a = 0; a < 256; ++a) {
        s += at(a % 64, 5 + a / 64);
        s += {kRs, 'A', char('0' + (a & 7)), kRs, 'B', char('0' + (a >> 4 & 7))};
        s += (a & 0x08) ? char(035) : char(034);  // dim off (bright) or on
        s += (a & 0x80) ? char(016) : char(017);  // blink on or off
        s += char(0xB1);                          // a shade: foreground and background pixels
    }
    s += {char(017), char(035), kRs, 'A', '7', kRs, 'B', '0'};
    s += at(0, 11) + "every glyph, colour pair, blink and cursor shape";
    s += cursorShape(shape) + at(6, 11);
    return s;
}

// Text without anything that blinks: the window's pixels are the same at
// every moment.
std::string steadyStream(const std::string& text) { return cursorShape(2) + "\x0c" + text; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> withDisplay(const XDesktop& x) {
    std::vector<std::string> env = windowTestEnvironment();
    env.push_back("DISPLAY=" + x.name());
    return env;
}

Image dumpOf(const std::string& capture) {
    auto r = runZemuBinary({"--headless", "--com1=file:" + capture, "--exit-on-eof", "--dump=png"});
    EXPECT_EQ(r.status, 0) << r.err;
    return decodePng(r.out);
}

// Whether the window shows the picture at the scale, centred in it (its
// first rows of cells only, when rows is less than 25).
bool showsPicture(XDesktop& x, unsigned long window, const Image& picture, int scale, int rows = 25) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = x.pixels(window, w, h);
    const int ox = (w - int(picture.width) * scale) / 2, oy = (h - int(picture.height) * scale) / 2;
    if (px.empty() || ox < 0 || oy < 0) return false;
    for (int y = 0; y < h; ++y) {
        for (int xx = 0; xx < w; ++xx) {
            const int px0 = (xx - ox) / scale, py0 = (y - oy) / scale;
            const bool inside = xx >= ox && y >= oy && px0 < int(picture.width) && py0 < int(picture.height);
            if (inside && py0 >= rows * int(picture.height) / 25) continue;
            const uint32_t want = inside ? picture.at(uint32_t(px0), uint32_t(py0)) : 0;
            if (px[size_t(y) * size_t(w) + size_t(xx)] != want) return false;
        }
    }
    return true;
}

bool waitShowing(XDesktop& x, unsigned long window, const Image& picture, int scale, int rows = 25) {
    for (int waited = 0; waited < 10000; waited += 50) {
        if (showsPicture(x, window, picture, scale, rows)) return true;
        usleep(50000);
    }
    return false;
}

#define NEED_DESKTOP(x)                                                  \
    if (!XDesktop::available()) GTEST_SKIP() << "Xvfb is not installed"; \
    XDesktop x;                                                          \
    ASSERT_TRUE(x.ok()) << "Xvfb did not start"

TEST(WindowDesktop, ReplayShotIsPixelIdenticalToTheDumpForEveryGlyphColourBlinkAndShape) {
    NEED_DESKTOP(x);
    std::string previous;
    for (int shape = 0; shape <= 6; ++shape) {
        const bool mono = shape == 6;  // the monochrome adapter, with the underline cursor
        SCOPED_TRACE(mono ? "monochrome" : "cursor shape " + std::to_string(shape));
        const std::string cap = tempFile("every-cell.cap", everyCellStream(mono ? 3 : shape));
        const std::string shot = tempFile("window-shot.png", ""), dump = tempFile("dump.png", "");
        std::vector<std::string> args = {"--window", "--scale=1", "--com1=file:" + cap, "--exit-on-eof",
                                         "--window-shot=" + shot, "--dump=png", "--dump-file=" + dump};
        if (mono) args.push_back("--mono");
        auto r = runZemuBinary(args, withDisplay(x));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string png = readFile(shot);
        const Image window = decodePng(png), dumped = decodePng(readFile(dump));
        ASSERT_EQ(window.width, 640u);
        ASSERT_EQ(window.height, 400u);
        EXPECT_TRUE(window.rgb == dumped.rgb);
        EXPECT_NE(png, previous);  // each shape is a picture of its own
        previous = png;
    }
}

TEST(WindowDesktop, TheWindowShowsTheScreenAtWholeScalesAsItIsResized) {
    NEED_DESKTOP(x);
    const std::string cap = tempFile("steady.cap", steadyStream("A steady screen \xC9\xCD\xBB in the window"));
    const Image picture = dumpOf(cap);
    BackgroundZemu zemu(x.name(), {"--window", "--scale=2", "--com1=file:" + cap}, windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    EXPECT_TRUE(waitShowing(x, w, picture, 2));
    x.resize(w, 1000, 700);  // too small for scale 2: scale 1, centred
    EXPECT_TRUE(waitShowing(x, w, picture, 1));
    zemu.signal(SIGTERM);
    EXPECT_EQ(zemu.waitForExit(), 255);
}

TEST(WindowDesktop, BlinkingTextAndTheCursorBlinkInTheWindow) {
    NEED_DESKTOP(x);
    // A solid block that blinks at the top left, a steady one beside it, the
    // block cursor (shape 1) further on.
    const std::string cap = tempFile("blink.cap", std::string("\x0c\x0e\xDB\x0f\xDB") + cursorShape(1) + at(10, 0));
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=file:" + cap}, windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    bool text[2] = {}, cursor[2] = {}, drawn = false, steadyOff = false;
    for (int i = 0; i < 400 && !(text[0] && text[1] && cursor[0] && cursor[1]); ++i, usleep(20000)) {
        int width = 0, height = 0;
        const std::vector<uint32_t> px = x.pixels(w, width, height);
        if (px.size() < 640 * 16) continue;
        auto lit = [&](int col) { return px[size_t(8 * width + col * 8 + 4)] != 0; };  // the middle of the cell
        drawn |= lit(1);  // from the first frame of the replay on
        if (!drawn) continue;
        text[lit(0)] = true;
        cursor[lit(10)] = true;
        steadyOff |= !lit(1);
    }
    EXPECT_TRUE(text[0] && text[1]) << "the blinking cell showed both phases";
    EXPECT_TRUE(cursor[0] && cursor[1]) << "the cursor showed both phases";
    EXPECT_FALSE(steadyOff) << "the steady cell never went dark";
}

// A key typed into the window, and what the DG key tables send for it.
struct KeyRow {
    const char* name;
    std::vector<unsigned long> modifiers;
    unsigned long keysym;
    std::string sent;
};

TEST(WindowDesktop, InjectedKeysSendWhatTheKeyTablesSay) {
    NEED_DESKTOP(x);
    const unsigned long Shift = XK_Shift_L, Ctrl = XK_Control_L, Alt = XK_Alt_L;
    const KeyRow rows[] = {
        {"a", {}, XK_a, "a"},
        {"Shift-a", {Shift}, XK_a, "A"},
        {"Shift-1", {Shift}, XK_1, "!"},
        {"Enter", {}, XK_Return, "\r"},
        {"Backspace", {}, XK_BackSpace, "\x7F"},
        {"Esc", {}, XK_Escape, "\x1B"},
        {"Ctrl-A", {Ctrl}, XK_a, "\x01"},
        {"Ctrl-Enter", {Ctrl}, XK_Return, "\n"},
        {"Ctrl-2 (0;3)", {Ctrl}, XK_2, "\x1E\x01"},
        {"F1", {}, XK_F1, "\x1Eq"},
        {"F11", {}, XK_F11, "\x1E{"},
        {"Shift-F1", {Shift}, XK_F1, "\x1E" "a"},
        {"Ctrl-F1", {Ctrl}, XK_F1, "\x1E" "1"},
        {"Ctrl-F10", {Ctrl}, XK_F10, "\x1E:"},
        {"Ctrl-F12", {Ctrl}, XK_F12, "\x1E<"},
        {"Alt-F7", {Alt}, XK_F7, "\x01P"},
        {"Alt-F11", {Alt}, XK_F11, "\x1E+"},
        {"Up", {}, XK_Up, "\x17"},
        {"Home", {}, XK_Home, "\x08"},
        {"Ctrl-Home (119)", {Ctrl}, XK_Home, "\x1E\x77"},
        {"Ctrl-PgUp", {Ctrl}, XK_Prior, "\x1E" "4"},
        {"Alt-Up (152)", {Alt}, XK_Up, "\x1E\x98"},
        {"Shift-Tab", {Shift}, XK_Tab, "\x1EI"},
        {"Ctrl-Tab (148)", {Ctrl}, XK_Tab, "\x1E\x94"},
        {"Alt-Esc (1)", {Alt}, XK_Escape, "\x1E\x01"},
        {"Alt-Enter (28)", {Alt}, XK_Return, "\x1E\x1C"},
        {"Alt-A", {Alt}, XK_a, "\x01" "A\n"},
        {"Alt-1, the first macro", {Alt}, XK_1, "++++\rATDT"},
        {"keypad 5 (76)", {}, XK_KP_5, "\x1EL"},
        {"Ctrl-keypad 5 (143)", {Ctrl}, XK_KP_5, "\x1E\x8F"},
        {"keypad 7 is Home", {}, XK_KP_7, "\x08"},
        {"Ctrl-keypad / (149)", {Ctrl}, XK_KP_Divide, "\x1E\x95"},
        {"Alt-keypad * (55)", {Alt}, XK_KP_Multiply, "\x1E\x0F"},
        {"Alt-keypad Enter (166)", {Alt}, XK_KP_Enter, "\x1ER"},
        {"Ctrl-PrtSc (114)", {Ctrl}, XK_Print, "\x1E\x01"},
    };
    const std::string sent = tempFile("window-keys.sent", "");
    BackgroundZemu zemu(x.name(), {"--window", "--com1=file:/dev/null", "--sent=" + sent}, windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    x.focus(w);
    std::string expected = ",";  // the start-up string
    ASSERT_EQ(waitForFileSize(sent, expected.size()), expected);
    auto check = [&](const char* name, const std::string& bytes) {
        expected += bytes;
        EXPECT_EQ(waitForFileSize(sent, expected.size()), expected) << name;
        expected = readFile(sent);  // a wrong key must not spoil the next rows
    };
    for (const KeyRow& row : rows) {
        x.key(row.modifiers, row.keysym);
        check(row.name, row.sent);
    }
    // Alt held while the keypad types a character code.
    x.keyEvent(Alt, true);
    for (unsigned long k : {XK_KP_1, XK_KP_3, XK_KP_0}) x.key({}, k);
    x.keyEvent(Alt, false);
    check("Alt-keypad 130 is e acute", "\x82");
    // With Num Lock the keypad types digits.
    x.key({}, XK_Num_Lock);
    x.key({}, XK_KP_7);
    x.key({}, XK_Num_Lock);
    check("Num Lock keypad 7", "7");

    x.key({Ctrl, Alt}, XK_c);
    EXPECT_EQ(zemu.waitForExit(), 255) << "Ctrl-Alt-C ends zemu";
}

TEST(WindowDesktop, CtrlBreakClosingTheWindowAndSignalsEndZemuInOrder) {
    NEED_DESKTOP(x);
    struct Ending {
        const char* name;
        int how;  // 0 Ctrl-Break, 1 close button, 2 SIGTERM
    } endings[] = {{"Ctrl-Break", 0}, {"closing the window", 1}, {"SIGTERM", 2}};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        const std::string shot = tempFile("ending.png", "");
        BackgroundZemu zemu(x.name(), {"--window", "--com1=file:/dev/null", "--window-shot=" + shot},
                            windowTestEnvironment());
        const unsigned long w = x.findWindow();
        ASSERT_NE(w, 0u) << zemu.errors();
        x.focus(w);
        if (e.how == 0) x.key({XK_Control_L}, XK_Pause);
        if (e.how == 1) x.closeWindow(w);
        if (e.how == 2) zemu.signal(SIGTERM);
        EXPECT_EQ(zemu.waitForExit(), 255) << zemu.errors();
        EXPECT_EQ(decodePng(readFile(shot)).width, 640u);  // the end path still wrote the shot
    }
}

TEST(WindowDesktop, AnXServerThatGoesAwayEndsZemuInOrder) {
    NEED_DESKTOP(x);
    // A serial device (a pseudo-terminal) whose settings must come back.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    const std::string settings = runProgram({"/bin/stty", "-g", "-F", device});
    const std::string shot = tempFile("lost.png", "");
    BackgroundZemu zemu(x.name(), {"--window", "--com1=" + device, "--window-shot=" + shot}, windowTestEnvironment());
    ASSERT_NE(x.findWindow(), 0u) << zemu.errors();
    x.endServer();
    EXPECT_EQ(zemu.waitForExit(), 255);
    // Xlib may have its own word first ("ignoring invalid extension event"),
    // the sanitizer build its summary after.
    EXPECT_NE(zemu.errors().find("zemu: the window's X display has gone away\n"), std::string::npos) << zemu.errors();
    EXPECT_EQ(runProgram({"/bin/stty", "-g", "-F", device}), settings);
    EXPECT_EQ(decodePng(readFile(shot)).width, 640u);
    close(master);
}

// Whether row r's first cells come to show text, as a drag over them
// copies it. The window may not have the pointer yet, or the view that
// page keys bring may still be on its way (the program's loop takes keys
// in turn): the drag is made again until then.
bool rowShows(XDesktop& x, unsigned long w, int row, int cells, const std::string& text) {
    std::string copied;
    for (int i = 0; i < 50 && copied != text; ++i) {
        x.moveTo(w, 3, (row - 1) * 16 + 8);
        x.button(1, true);
        x.moveTo(w, 40, (row - 1) * 16 + 9);
        x.moveTo(w, (cells - 1) * 8 + 4, (row - 1) * 16 + 8);
        x.button(1, false);
        usleep(100000);
        copied = x.selectionText("CLIPBOARD");
    }
    EXPECT_EQ(copied, text) << "row " << row;
    return copied == text;
}

TEST(WindowDesktop, MouseSelectionCopiesUtf8AndShiftInsAndTheMiddleButtonPasteIt) {
    NEED_DESKTOP(x);
    const std::string cap = tempFile("copy.cap", steadyStream("caf\x82 \xCD\xCD ok, the rest"));
    const std::string sent = tempFile("paste.sent", "");
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=file:" + cap, "--sent=" + sent},
                        windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    ASSERT_TRUE(waitShowing(x, w, dumpOf(cap), 1));
    x.focus(w);
    // A drag from the first cell to the tenth.
    const std::string text = "caf\u00E9 \u2550\u2550 ok";
    ASSERT_TRUE(rowShows(x, w, 1, 10, text));
    EXPECT_EQ(x.selectionText("PRIMARY"), text);

    std::string expected = ",";
    x.key({XK_Shift_L}, XK_Insert);
    expected += "caf\x82 \xCD\xCD ok";
    EXPECT_EQ(waitForFileSize(sent, expected.size()), expected);
    x.moveTo(w, 300, 200);
    x.button(2, true);
    x.button(2, false);
    expected += "caf\x82 \xCD\xCD ok";
    EXPECT_EQ(waitForFileSize(sent, expected.size()), expected);
}

TEST(WindowDesktop, TheWheelAndCtrlAltPgUpPageThroughTheScrollback) {
    NEED_DESKTOP(x);
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string cap = tempFile("scroll.cap", steadyStream(lines));
    const std::string sent = tempFile("scroll.sent", "");
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--no-user-config", "--com1=file:" + cap, "--sent=" + sent},
                        windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    ASSERT_TRUE(waitShowing(x, w, dumpOf(cap), 1));
    x.focus(w);
    EXPECT_TRUE(rowShows(x, w, 1, 10, "line 38"));
    // 37 rows scrolled off; two turns of the wheel, three rows each.
    x.moveTo(w, 300, 200);
    for (int i = 0; i < 2; ++i) {
        x.button(4, true);
        x.button(4, false);
    }
    EXPECT_TRUE(rowShows(x, w, 1, 10, "line 32"));
    x.key({XK_Control_L, XK_Alt_L}, XK_Page_Up);
    EXPECT_TRUE(rowShows(x, w, 1, 10, "line 8"));
    EXPECT_TRUE(rowShows(x, w, 25, 18, " SCROLLBACK -30/37"));
    x.moveTo(w, 300, 200);
    x.button(5, true);
    x.button(5, false);
    EXPECT_TRUE(rowShows(x, w, 1, 10, "line 11"));
    // Another key goes back to the live screen, and to the host; the page
    // keys and the wheel never reached it.
    const std::string before = readFile(sent);
    EXPECT_EQ(before.find_first_not_of(",\x11\x13"), std::string::npos) << "only the start-up string and flow control";
    x.key({}, XK_x);
    EXPECT_EQ(waitForFileSize(sent, before.size() + 1), before + "x");
    EXPECT_TRUE(rowShows(x, w, 1, 10, "line 38"));
}

TEST(WindowDesktop, ShellEscapeRunsInATerminalWindowAndTheScreenComesBack) {
    NEED_DESKTOP(x);
    char tmpl[] = "/tmp/zemu-shell-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    // A terminal program of the test's own: notes its arguments, runs what follows -e.
    const std::string terminal = dir + "/x-terminal-emulator";
    std::ofstream(terminal) << "#!/bin/sh\n"
                               "echo \"$@\" > " << dir << "/args\n"
                               "while [ \"$1\" != -e ]; do shift; done; shift\n"
                               "exec \"$@\"\n";
    chmod(terminal.c_str(), 0755);
    const std::string cap = tempFile("shell.cap", steadyStream("The screen before the shell"));
    const Image before = dumpOf(cap);
    const std::string command = "echo ran > " + dir + "/ran; while [ ! -e " + dir + "/go ]; do sleep 0.05; done";
    std::vector<std::string> env = windowTestEnvironment();
    env.push_back("PATH=" + dir + ":" + std::getenv("PATH"));
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=file:" + cap, "--shell=" + command}, env);
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    ASSERT_TRUE(waitShowing(x, w, before, 1));
    x.focus(w);
    x.key({XK_Control_L, XK_Alt_L}, XK_z);
    EXPECT_EQ(waitForFileSize(dir + "/ran", 4), "ran\n");
    EXPECT_EQ(readFile(dir + "/args"), "-T zemu shell -e /bin/sh -c " + command + "\n");
    EXPECT_FALSE(showsPicture(x, w, before, 1, 24));  // the program's notice meanwhile
    std::ofstream(dir + "/go") << "";
    // The emulated screen comes back; row 25 was the shell's, as on the PC.
    EXPECT_TRUE(waitShowing(x, w, before, 1, 24));
    x.key({XK_Control_L, XK_Alt_L}, XK_c);
    EXPECT_EQ(zemu.waitForExit(), 255);
    for (const char* f : {"x-terminal-emulator", "args", "ran", "go"}) unlink((dir + "/" + f).c_str());
    rmdir(dir.c_str());
}

TEST(WindowDesktop, CtrlAltBSendsABreakToTheTelnetHost) {
    NEED_DESKTOP(x);
    const std::string got = tempFile("break-seen", "");
    LoopbackHost host([&](int fd) {
        std::string in;
        const std::string brk = "\xFF\xF3";  // IAC BREAK
        for (int i = 0; i < 200 && in.find(brk) == std::string::npos; ++i) in += receiveFor(fd, 100);
        if (in.find(brk) != std::string::npos) std::ofstream(got) << "break";
        receiveFor(fd, 20000);
    });
    BackgroundZemu zemu(x.name(), {"--window", "--scale=1", "--com1=telnet:" + host.address()},
                        windowTestEnvironment());
    const unsigned long w = x.findWindow();
    ASSERT_NE(w, 0u) << zemu.errors();
    x.focus(w);
    x.key({XK_Control_L, XK_Alt_L}, XK_b);
    EXPECT_EQ(waitForFileSize(got, 5), "break");
    x.key({XK_Control_L, XK_Alt_L}, XK_c);
    EXPECT_EQ(zemu.waitForExit(), 255);
}

TEST(WindowDesktop, ShellEscapeOpensTheDesktopsTerminalProgram) {
    NEED_DESKTOP(x);
    const std::string ran = tempFile("terminal-window-id", "");
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"the desktop's terminal program", std::getenv("PATH")},
        {"no terminal program at all", "/nonexistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool found = !host::window::findTerminalProgram(c.path.c_str()).empty();
        if (c.path != "/nonexistent" && !found) continue;  // neither x-terminal-emulator nor xterm installed
        std::vector<std::string> env = windowTestEnvironment();
        env.push_back("PATH=" + c.path);
        // Terminal programs give their shell the number of their window.
        BackgroundZemu zemu(x.name(), {"--window", "--com1=file:/dev/null", "--shell=echo $WINDOWID > " + ran}, env);
        const unsigned long w = x.findWindow();
        ASSERT_NE(w, 0u) << zemu.errors();
        x.focus(w);
        x.key({XK_Control_L, XK_Alt_L}, XK_z);
        if (found) {
            const std::string id = waitForFileSize(ran, 2);
            EXPECT_GT(std::atol(id.c_str()), 0) << id;
        } else {
            std::string title = x.title(w);
            for (int i = 0; i < 200 && title == "zemu"; ++i, usleep(50000)) title = x.title(w);
            EXPECT_EQ(title, "zemu: the shell escape needs a terminal program: x-terminal-emulator or xterm "
                             "(Debian package xterm)");
        }
        x.key({XK_Control_L, XK_Alt_L}, XK_c);
        EXPECT_EQ(zemu.waitForExit(), 255);
    }
}

TEST(WindowDesktop, WithoutADisplayZemuSaysSoInOneLine) {
    auto r = runZemuBinary({"--window", "--com1=file:/dev/null"}, {"DISPLAY="});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("zemu: cannot open a window: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("DISPLAY is not set"), std::string::npos) << r.err;
}

TEST(WindowDesktop, WindowOptionsThatCannotWorkAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--window", "--scale=0"}, "--scale takes a whole number from 1 to 16"},
        {{"--window", "--scale=17"}, "--scale takes a whole number from 1 to 16"},
        {{"--window", "--scale=2x"}, "--scale takes a whole number from 1 to 16"},
        {{"--scale=2"}, "--scale=2: needs --window"},
        {{"--window-shot=x.png"}, "--window-shot=x.png: needs --window"},
        {{"--window", "--window-shot="}, "a file name is missing"},
        {{"--window", "--headless"}, "--window and --headless cannot be used together"},
    };
    for (const Case& c : cases) {
        auto r = runZemuBinary(c.args, {"DISPLAY="});
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace
}  // namespace zemu::test
