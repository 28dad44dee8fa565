/*
 * Shows a PC text page in the user's terminal through curses. The constructor only reads what the
 * terminal can do; the first render starts curses, and later ones compare each cell with shown_
 * and draw those that differ. Whatever disturbs the screen marks cells kStale, so the next render
 * draws them again. leaveFullScreen gives the terminal back for suspend, pause and end, while
 * resume and repaint go through resized, which draws the last view again. That view keeps its page
 * pointer, so the page must stay readable between calls.
 */
#include "host/display/curses_display.h"

// Both macros must come before the curses header: the first exposes wide-character calls such as
// setcchar, the second keeps curses from defining its functions as macros.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <stdexcept>

#include "host/display/user_terminal.h"
#include "host/os/terminal_rescue.h"
#include "host/text/cp437.h"

namespace zemu::host {

namespace {
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMinimumRows = 24;
constexpr long kBellGapMs = 100;  // a host that rings without pause rings once per gap

// PC colour (low 3 bits) to curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

SCREEN* screenOf(void* p) { return static_cast<SCREEN*>(p); }

// The monotonic clock does not jump when the system time is set, so the gap between bells stays
// right.
long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Line drawing in the alternate character set, for a locale without
// Unicode: code page 437 B0h..DFh (single and double lines drawn alike).
enum Line : char { N = 0, V, H, UL, UR, LL, LR, LT, RT, TT, BT, PL, CK, BK };
// Indexed by code - 0xB0: code 0xC4 is entry 20, the fifth of the second row, which is H and
// becomes ACS_HLINE.
constexpr Line kLineShapes[0xE0 - 0xB0] = {
    CK, CK, CK, V,  RT, RT, RT, UR, UR, RT, V,  UR, LR, LR, LR, UR,  // B0..BF
    LL, BT, TT, LT, H,  PL, LT, LT, LL, UL, BT, TT, LT, H,  PL, BT,  // C0..CF
    BT, TT, TT, LL, LL, UL, UL, PL, PL, LR, UL, BK, BK, BK, BK, BK,  // D0..DF
};

// The ACS_ values come from a table that curses fills when the terminal is opened, so this must
// run after newterm. A result of 0 means there is no line-drawing character for the code.
chtype acsFor(uint8_t code) {
    if (code >= 0xB0 && code < 0xE0) {
        switch (kLineShapes[code - 0xB0]) {
        case V: return ACS_VLINE;
        case H: return ACS_HLINE;
        case UL: return ACS_ULCORNER;
        case UR: return ACS_URCORNER;
        case LL: return ACS_LLCORNER;
        case LR: return ACS_LRCORNER;
        case LT: return ACS_LTEE;
        case RT: return ACS_RTEE;
        case TT: return ACS_TTEE;
        case BT: return ACS_BTEE;
        case PL: return ACS_PLUS;
        case CK: return ACS_CKBOARD;
        case BK: return ACS_BLOCK;
        case N: return 0;
        }
    }
    switch (code) {
    case 0x04: return ACS_DIAMOND;
    case 0x07:
    case 0xF9:
    case 0xFA: return ACS_BULLET;
    case 0x10:
    case 0x1A: return ACS_RARROW;
    case 0x11:
    case 0x1B: return ACS_LARROW;
    case 0x18:
    case 0x1E: return ACS_UARROW;
    case 0x19:
    case 0x1F: return ACS_DARROW;
    case 0x9C: return ACS_STERLING;
    case 0xE3: return ACS_PI;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xF8: return ACS_DEGREE;
    case 0xFE: return ACS_BLOCK;
    default: return 0;
    }
}

// A write may take only part of the string, so the loop goes on from where it stopped, and an
// interrupted call is tried again. Any other failure returns false with part of the string
// possibly sent.
bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
}  // namespace

CursorLook cursorLook(uint16_t shape, bool monochrome) {
    int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    // Bit 5 of the start line turns the cursor off; so does a start below
    // the end, as on a VGA.
    if ((shape & 0x2000) || start > end) return CursorLook::Hidden;
    // Shapes that end above line 8 are for 8-line cells (the BIOS scales
    // them); others for the adapter's own 16 or 14 lines. More than a third
    // of the cell is a block.
    int cellHeight = end < 8 ? 8 : monochrome ? 14 : 16;
    // Shape 0x0607 covers 2 lines of an 8-line cell, and 6 is not above 8, so it is an underline;
    // 0x0007 covers 8 lines, and 24 is above 8, so it is a block.
    return (end - start + 1) * 3 > cellHeight ? CursorLook::Block : CursorLook::Underline;
}

CursesDisplay::CursesDisplay(int inFd, int outFd, bool forceMonochrome) : inFd_(inFd), outFd_(outFd) {
    // The locale must be set before nl_langinfo is asked, or the answer would be the character set
    // of the default C locale.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    UserTerminal d = readUserTerminal(outFd_);
    if (!d.canPlaceCursor)
        throw std::runtime_error("the terminal type '" + d.name +
                                 "' cannot place the cursor, so the screen cannot be drawn (use --headless)");
    colours_ = d.colours;
    pairs_ = d.pairs;
    // Eight foregrounds on eight backgrounds make 64 combinations; with fewer pairs the display
    // falls back to the monochrome rules.
    mono_ = forceMonochrome || colours_ < 8 || pairs_ < 64;
    keys_ = std::move(d.keys);
    cursorStyle_ = d.cursorStyle;
    cursorReset_ = d.cursorReset;
    mouseOn_ = d.mouseOn;
    mouseOff_ = d.mouseOff;
    // Saved before curses changes the modes. If it fails, haveOriginal_ stays false and start arms
    // no rescue.
    haveOriginal_ = tcgetattr(inFd_, &original_) == 0;
    shown_.fill(kStale);
}

CursesDisplay::~CursesDisplay() { end(); }

// Called by the first render, so the terminal is left as it was until there is a page to show.
// Throws if curses cannot open the terminal, with screen_ still null.
void CursesDisplay::start() {
    use_tioctl(TRUE);  // the window's real size wins over LINES and COLUMNS
    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (!s) throw std::runtime_error("cannot start curses on this terminal");
    screen_ = s;
    set_term(s);
    raw();  // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys for the host
    noecho();
    nonl();
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keyboard decodes the bytes itself
    typeahead(-1);          // never cut a frame short to look at input
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (!mono_ && has_colors()) {
        start_color();
        setUpColours();
    } else {
        mono_ = true;
    }
    // Needs the open screen, because acsFor reads the line-drawing table that newterm has filled.
    buildGlyphs();
    active_ = true;
    shown_.fill(kStale);
    lastRows_ = LINES;
    lastCols_ = COLS;
    // Collects what undoes the display's changes: attributes, cursor, mouse reports, and last the
    // return from the alternate screen. tigetstr gives null or -1 for a capability it cannot
    // supply, so both are skipped.
    std::string reset;
    if (char* s0 = tigetstr("sgr0"); s0 && s0 != reinterpret_cast<char*>(-1)) reset += s0;
    if (char* s1 = tigetstr("cnorm"); s1 && s1 != reinterpret_cast<char*>(-1)) reset += s1;
    reset += cursorReset_;
    reset += mouseOff_;
    if (char* s2 = tigetstr("rmcup"); s2 && s2 != reinterpret_cast<char*>(-1)) reset += s2;
    if (haveOriginal_) armTerminalRescue(outFd_, original_, reset);
}

void CursesDisplay::setUpColours() {
    // Sixteen foregrounds on eight backgrounds where the terminal has them;
    // else eight, with bright shown as bold.
    sixteen_ = COLORS >= 16 && COLOR_PAIRS > 8 * 16;
    // Pair 0 cannot be set up freely, so 64 combinations normally need 65 pairs. With no more than
    // 64, the numbering starts at 0 instead and black on black falls on pair 0.
    limitedPairs_ = !sixteen_ && COLOR_PAIRS <= 8 * 8;
    int fgCount = sixteen_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < fgCount; ++fg) {
            short f = short(kCursesColour[fg & 7] + ((fg & 8) ? 8 : 0));
            short b = kCursesColour[bg];
            // White (7) on blue (1) is pair 24 with sixteen foregrounds, 16 with eight, and 15
            // when pairs are limited. drawCell must use the same formula.
            int pair = bg * fgCount + fg + (limitedPairs_ ? 0 : 1);
            if (pair == 0) continue;  // black on black: drawn as blanks in pair 0
            init_pair(short(pair), f, b);
        }
    }
}

void CursesDisplay::buildGlyphs() {
    for (int code = 0; code < 256; ++code) {
        Glyph& g = glyphs_[size_t(code)];
        wchar_t wc = wchar_t(kCp437[size_t(code)]);
        g.wide = wc;
        g.acs = 0;
        if (wc < 0x80) continue;
        // A character must take exactly one column, or the rest of the row would shift.
        bool usable = utf8_ && wcwidth(wc) == 1;
        // In another character set the character must also be encodable, which wcrtomb tests.
        if (!utf8_) {
            char mb[MB_LEN_MAX];
            std::mbstate_t st{};
            usable = wcrtomb(mb, wc, &st) != size_t(-1) && wcwidth(wc) == 1;
        }
        if (usable) continue;
        // drawCell prefers acs when it is not 0, so the question mark shows only for codes that
        // acsFor does not know either.
        g.acs = acsFor(uint8_t(code));
        g.wide = L'?';
    }
}

int CursesDisplay::visibleRows() const { return LINES >= kRows ? kRows : kMinimumRows; }

// The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
// For 0x1F, bright white on blue, the pair is 32 with sixteen foregrounds; with eight it is bold
// with pair 16, or 15 when pairs are limited.
void CursesDisplay::drawCell(int row, int col, uint8_t ch, uint8_t attr) {
    attr_t a = A_NORMAL;
    short pair = 0;
    bool blank = false;
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    if (attr & 0x80) a |= A_BLINK;
    if (mono_) {
        // The monochrome adapter's rules: 00h/08h/80h/88h show nothing, 70h
        // is reverse, foreground 1 underlines, the intensity bit is bold.
        int f = fg & 7;
        if (f == 0 && bg == 0) blank = true;
        else if (f == 0 && bg == 7) a |= A_REVERSE;
        else if (f == 1) a |= A_UNDERLINE;
        if (fg & 8) a |= A_BOLD;
    } else if (sixteen_) {
        pair = short(1 + bg * 16 + fg);
    } else {
        if (fg & 8) a |= A_BOLD;
        int index = bg * 8 + (fg & 7);
        // Pair 0 has the terminal's own colours, so text in it would be visible; black on black is
        // drawn as a space instead.
        if (limitedPairs_ && index == 0) blank = true;
        else pair = short(index + (limitedPairs_ ? 0 : 1));
    }
    const Glyph& g = glyphs_[blank ? 0x20 : ch];
    if (g.acs) {
        mvwaddch(stdscr, row, col, chtype(g.acs) | a | COLOR_PAIR(pair));
        return;
    }
    wchar_t text[2] = {g.wide, 0};
    cchar_t cc;
    setcchar(&cc, text, a, pair, nullptr);
    // The bottom-right cell cannot advance the cursor: curses still draws it.
    mvwadd_wch(stdscr, row, col, &cc);
}

void CursesDisplay::drawTooSmall() {
    werase(stdscr);
    char size[64];
    std::snprintf(size, sizeof size, "(this window is %d x %d)", COLS, LINES);
    const std::string lines[2] = {"zemu needs a window of at least 80 x 24", size};
    for (int i = 0; i < 2; ++i) {
        // The two lines sit around the middle: rows 4 and 5 of a 10-row window. In a 1-row window
        // the first would be row -1 and is skipped.
        int row = LINES / 2 - 1 + i;
        if (row < 0 || row >= LINES) continue;
        int len = std::min(int(lines[i].size()), COLS);
        int col = std::max(0, (COLS - len) / 2);
        mvwaddnstr(stdscr, row, col, lines[i].c_str(), len);
    }
    curs_set(0);
    cursorVisibility_ = 0;
    tooSmallShown_ = true;
    // The message has overwritten the page, so all of it must be drawn again once the window is
    // large enough.
    shown_.fill(kStale);
}

void CursesDisplay::drawNotice() {
    if (notice_.empty()) return;
    // Below the page when the window has a row for it, else over its last row.
    int row = LINES > kRows ? kRows : visibleRows() - 1;
    int width = LINES > kRows ? COLS : kColumns;
    std::string text = " " + notice_ + " ";
    if (int(text.size()) > width) text.resize(size_t(width));
    // Padding to the full width wipes the end of a longer notice shown before.
    text.resize(size_t(width), ' ');
    wattr_set(stdscr, A_REVERSE, 0, nullptr);
    mvwaddnstr(stdscr, row, 0, text.c_str(), width);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    // The covered cells no longer show what shown_ says, so they are marked for the next render to
    // restore.
    if (row < kRows)
        for (int c = 0; c < kColumns; ++c) shown_[size_t(row * kColumns + c)] = kStale;
}

// A style equal to the last one sent is not repeated; -1 in cursorStyleSent_ means that none is in
// force.
void CursesDisplay::sendCursorStyle(int style) {
    if (style == cursorStyleSent_ || cursorStyle_.empty()) return;
    // Straight to the terminal: putp would go through stdio's buffer, out
    // of order with curses' own output.
    if (const char* s = tiparm(cursorStyle_.c_str(), style)) writeAll(outFd_, s);
    cursorStyleSent_ = style;
}

void CursesDisplay::sendWheel(bool on) {
    if (on == wheelSent_ || mouseOn_.empty()) return;
    writeAll(outFd_, on ? mouseOn_ : mouseOff_);
    wheelSent_ = on;
}

// The wish is kept even while the display is not active, and resized sends it when the display
// comes back.
void CursesDisplay::reportWheel(bool on) {
    wheelWanted_ = on;
    if (active_) sendWheel(on);
}

void CursesDisplay::placeCursor(const pc::ScreenView& v, int rows) {
    CursorLook look = cursorLook(v.cursorShape, v.monochrome);
    bool hidden = look == CursorLook::Hidden || v.cursorRow >= rows || v.cursorCol >= kColumns;
    int visibility = 0;
    if (!hidden) {
        bool block = look == CursorLook::Block;
        // The drawing before this moved the curses cursor, so it is set last, just before the
        // refresh that leaves it there.
        wmove(stdscr, v.cursorRow, v.cursorCol);
        if (!cursorStyle_.empty()) {
            sendCursorStyle(block ? 1 : 3);  // blinking, as the PC's cursor
            visibility = 1;
        } else {
            visibility = block ? 2 : 1;
        }
    }
    // Only a change reaches curs_set. leaveFullScreen and resized store -1, which no visibility
    // equals, to force the next call.
    if (visibility != cursorVisibility_) {
        curs_set(visibility);
        cursorVisibility_ = visibility;
    }
}

void CursesDisplay::render(const pc::ScreenView& v) {
    if (ended_ || !v.page) return;
    // Stored before the active_ test, so a page that arrives during a suspension is the one drawn
    // on return.
    last_ = v;
    haveView_ = true;
    if (!screen_) start();
    if (!active_) return;  // suspended: drawn again on resume
    if (LINES != lastRows_ || COLS != lastCols_) {
        werase(stdscr);
        shown_.fill(kStale);
        lastRows_ = LINES;
        lastCols_ = COLS;
        tooSmallShown_ = false;
    }
    if (COLS < kColumns || LINES < kMinimumRows) {
        if (!tooSmallShown_) drawTooSmall();
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    if (tooSmallShown_) {
        werase(stdscr);
        tooSmallShown_ = false;
    }
    int rows = visibleRows();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            size_t i = size_t(r * kColumns + c);
            // The character is the low byte and the attribute the high one: A (0x41) in attribute
            // 0x07 gives 0x0741. A change in either one redraws the cell.
            uint32_t word = uint32_t(v.page[2 * i] | (v.page[2 * i + 1] << 8));
            if (shown_[i] == word) continue;
            shown_[i] = word;
            drawCell(r, c, v.page[2 * i], v.page[2 * i + 1]);
        }
    }
    // The order matters: the notice must lie over the cells, and the cursor must be placed after
    // both.
    drawNotice();
    placeCursor(v, rows);
    wnoutrefresh(stdscr);
    doupdate();
}

void CursesDisplay::bell() {
    long now = monotonicMs();
    // Rung at 0, 60 and 120 ms, the bell sounds at 0 and 120: a dropped ring does not restart the
    // gap.
    if (now - lastBellMs_ < kBellGapMs) return;
    lastBellMs_ = now;
    if (active_) beep();
    else writeAll(outFd_, "\a");
}

// Undoes the cursor style and mouse reports before endwin hands the terminal over. wheelWanted_ is
// left alone so that resized can turn the reports on again; a second call does nothing.
void CursesDisplay::leaveFullScreen() {
    if (!active_) return;
    if (cursorStyleSent_ >= 0) writeAll(outFd_, cursorReset_);
    cursorStyleSent_ = -1;
    sendWheel(false);
    cursorVisibility_ = -1;
    endwin();
    active_ = false;
}

void CursesDisplay::writePageText(const uint8_t* page) {
    // What the program left on the page (the shell's notice) goes on the
    // ordinary screen, above what the shell prints.
    std::string out;
    // Finds the last row holding something other than spaces or zero bytes. Rows below it are left
    // out, and with -1 nothing is printed.
    int last = -1;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (page[2 * (r * kColumns + c)] != ' ' && page[2 * (r * kColumns + c)] != 0) last = r;
    for (int r = 0; r <= last; ++r) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            uint8_t ch = page[2 * (r * kColumns + c)];
            char32_t u = kCp437[ch];
            if (utf8_) line += host::utf8(u);
            else line += u < 0x80 ? char(u) : '?';
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    writeAll(outFd_, out);
}

// Unlike pause, this also copies the page to the ordinary screen. The copy must follow
// leaveFullScreen, or it would land on the curses screen.
void CursesDisplay::suspend() {
    if (!active_) return;
    leaveFullScreen();
    if (haveView_) writePageText(last_.page);
}

void CursesDisplay::resume() {
    if (ended_ || !screen_ || active_) return;
    // Must be set before resized, which returns without drawing while the display is inactive.
    active_ = true;
    resized();
}

void CursesDisplay::pause() { leaveFullScreen(); }

void CursesDisplay::repaint() {
    if (ended_ || !screen_) return;
    if (!active_) {
        active_ = true;
    } else {
        reset_prog_mode();  // whatever ran meanwhile may have changed the modes
    }
    resized();
}

// A new size is passed to curses even when the display is inactive, but drawing waits until it is
// active again. Sizes of 0 are ignored.
void CursesDisplay::resized() {
    if (ended_ || !screen_) return;
    winsize ws{};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    if (!active_) return;
    werase(stdscr);
    // Makes the next refresh repaint the whole physical screen, since other output may have
    // changed what curses believes is there.
    clearok(curscr, TRUE);
    shown_.fill(kStale);
    tooSmallShown_ = false;
    cursorVisibility_ = -1;
    cursorStyleSent_ = -1;
    sendWheel(wheelWanted_);
    if (haveView_) render(last_);
}

void CursesDisplay::notice(const std::string& text) {
    notice_ = text;
    if (active_ && haveView_) render(last_);
}

// Final: ended_ keeps render from starting curses again, and the destructor's call then does
// nothing. The rescue is disarmed last, so it still covers the steps that restore the terminal.
void CursesDisplay::end() {
    if (ended_) return;
    leaveFullScreen();
    if (screen_) delscreen(screenOf(screen_));
    screen_ = nullptr;
    ended_ = true;
    disarmTerminalRescue();
}

}  // namespace zemu::host
