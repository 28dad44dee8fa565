// The text page drawn in the user's terminal with ncursesw: code page 437
// glyphs as Unicode, PC attributes as colours (or, for a monochrome
// adapter, as bold, underline, reverse and blink), the BIOS cursor with its
// shape, the bell. Only cells that changed since the last frame are drawn.
#pragma once
#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/keyboard/key_decoder.h"
#include "pc/peripherals.h"

namespace zemu::host {

// How the BIOS cursor shape (start line high byte, end line low byte) is
// shown in a terminal, which has only these three.
enum class CursorLook : uint8_t { Hidden, Underline, Block };
CursorLook cursorLook(uint16_t shape, bool monochrome);

class CursesDisplay : public pc::Display {
public:
    // Reads the description of the user's terminal (TERM) on the terminal
    // at inFd/outFd; throws std::runtime_error when it cannot be used.
    // Curses itself starts with the first frame, so that a start that
    // fails leaves its message on the ordinary screen.
    CursesDisplay(int inFd, int outFd, bool forceMonochrome);
    ~CursesDisplay() override;
    CursesDisplay(const CursesDisplay&) = delete;
    CursesDisplay& operator=(const CursesDisplay&) = delete;

    // The adapter the machine should report: monochrome when asked for or
    // when the terminal has fewer than 8 colours.
    bool monochrome() const { return mono_; }
    bool utf8() const { return utf8_; }
    // Key sequences the terminal description names (F1, Home, ...).
    std::vector<KeyDecoder::Sequence> keySequences() const { return keys_; }

    void render(const pc::ScreenView& view) override;
    void bell() override;
    void suspend() override;
    void resume() override;
    void notice(const std::string& text) override;

    // The terminal's mouse reports, on only while the scrollback is shown:
    // they take the terminal's own selection away, and the wheel is all
    // zemu wants of them.
    void reportWheel(bool on);

    // The window changed size (SIGWINCH).
    void resized();
    // Around a stop of the whole process (SIGTSTP, SIGCONT).
    void pause();
    void repaint();
    // Gives the terminal back now (also done by the destructor).
    void end();

private:
    struct Glyph {
        wchar_t wide = L' ';
        unsigned long acs = 0;  // a line-drawing character when the locale has no Unicode
    };
    void start();
    void buildGlyphs();
    void setUpColours();
    void drawCell(int row, int col, uint8_t ch, uint8_t attr);
    void drawTooSmall();
    void drawNotice();
    void placeCursor(const pc::ScreenView& view, int visibleRows);
    int visibleRows() const;
    void sendCursorStyle(int style);
    void sendWheel(bool on);
    void leaveFullScreen();
    void writePageText(const uint8_t* page);

    int inFd_, outFd_;
    bool mono_ = false;
    bool utf8_ = true;
    int colours_ = 0;
    int pairs_ = 0;
    bool sixteen_ = false;     // 16 colours: bright foregrounds as colours, not bold
    bool limitedPairs_ = false;
    termios original_{};
    bool haveOriginal_ = false;
    std::vector<KeyDecoder::Sequence> keys_;
    std::string cursorStyle_;  // Ss: set the cursor style, empty when absent
    std::string cursorReset_;  // Se
    std::string mouseOn_, mouseOff_;
    bool wheelWanted_ = false;  // asked for
    bool wheelSent_ = false;    // the terminal reports now
    void* screen_ = nullptr;   // SCREEN*, once started
    bool active_ = false;      // in full-screen mode now
    bool ended_ = false;
    std::array<Glyph, 256> glyphs_{};
    // What the terminal shows now; kStale for a cell that must be drawn.
    static constexpr uint32_t kStale = 0xFFFFFFFF;
    std::array<uint32_t, 80 * 25> shown_{};
    pc::ScreenView last_{};
    bool haveView_ = false;
    int lastRows_ = -1, lastCols_ = -1;
    bool tooSmallShown_ = false;
    int cursorStyleSent_ = -1;  // -1 none yet
    int cursorVisibility_ = -1;
    std::string notice_;
    long lastBellMs_ = -1000000;
};

}  // namespace zemu::host
