/*
 * Writes text into the machine's video page and reads keys for a program, keeping no cursor of its
 * own: the position is read and set through int10. Positions are 0-based inside, while whereX and
 * whereY count from 1. Key tests, key reads and writes look for a pending break, which discards
 * waiting keys, prints ^C and exits.
 */
#include "pc/console.h"

#include <cstring>

#include "pc/machine.h"

namespace zemu::pc {

void Console::initialise() {
    // Text mode is all this adapter has; the attribute is the one under the cursor.
    Regs r;
    r.ax = 0x0300;
    m_.int10(r);
    uint8_t col = r.dl(), row = r.dh();
    // A cell is two bytes, attribute second: with 80 columns, row 2 and column 5 give (2 * 80 + 5)
    // * 2 + 1 = 331.
    textAttribute = m_.textPage()[(row * kColumns + col) * 2 + 1];
    extendedPending_ = false;
}

void Console::checkBreak() {
    if (!m_.breakPending()) return;
    m_.clearBreak();
    m_.flushKeyBuffer();
    extendedPending_ = false;
    m_.announceEnding();
    // Not through write(): a second Ctrl-Break must not start this again.
    writeText("^C\r\n");
    m_.dosExit(kBreakExitCode);
}

bool Console::keyWaiting() {
    checkBreak();
    // The second half of an extended key has already left the machine's buffer, so it has to be
    // counted here.
    if (extendedPending_) return true;
    m_.window();
    if (!m_.keyAvailable()) {
        // A key test costs the program nothing, but lets the machine look
        // at its inputs without blocking.
        return false;
    }
    return true;
}

// An extended key takes two calls: the first returns 0 and keeps the code in extended_, the second
// returns that code without waiting.
uint8_t Console::readKey() {
    m_.window();
    checkBreak();
    if (extendedPending_) {
        extendedPending_ = false;
        return extended_;
    }
    while (!m_.keyAvailable()) {
        m_.waitForKey();
        checkBreak();
    }
    KeyCode k = m_.takeKey();
    if (k.ch == 0) {
        extendedPending_ = true;
        extended_ = k.ext;
    }
    return k.ch;
}

void Console::setCursor(uint8_t col, uint8_t row) {
    Regs r;
    r.ax = 0x0200;
    r.dx = uint16_t((row << 8) | col);
    m_.int10(r);
}

void Console::clearScreen() {
    uint8_t* page = m_.textPage();
    for (int i = 0; i < kPageBytes; i += 2) {
        page[i] = 0x20;
        page[i + 1] = textAttribute;
    }
    setCursor(0, 0);
    m_.markDisplayDirty();
}

uint8_t Console::whereX() {
    Regs r;
    r.ax = 0x0300;
    m_.int10(r);
    return uint8_t(r.dl() + 1);
}

uint8_t Console::whereY() {
    Regs r;
    r.ax = 0x0300;
    m_.int10(r);
    return uint8_t(r.dh() + 1);
}

void Console::lineFeed() {
    Regs r;
    r.ax = 0x0300;
    m_.int10(r);
    uint8_t col = r.dl(), row = r.dh();
    if (row + 1 < kRows) {
        setCursor(col, uint8_t(row + 1));
        return;
    }
    // At the bottom the whole screen scrolls up one row.
    uint8_t* page = m_.textPage();
    // The two ranges overlap, which memcpy does not allow.
    std::memmove(page, page + kColumns * 2, (kRows - 1) * kColumns * 2);
    for (int c = 0; c < kColumns; ++c) {
        page[((kRows - 1) * kColumns + c) * 2] = 0x20;
        page[((kRows - 1) * kColumns + c) * 2 + 1] = textAttribute;
    }
    setCursor(col, row);
}

void Console::putGlyph(uint8_t ch) {
    Regs r;
    r.ax = 0x0300;
    m_.int10(r);
    uint8_t col = r.dl(), row = r.dh();
    uint8_t* cell = m_.textPage() + (row * kColumns + col) * 2;
    cell[0] = ch;
    cell[1] = textAttribute;
    // After the last column the cursor wraps at once, so a glyph in the bottom right corner
    // scrolls the screen.
    if (col + 1 < kColumns) {
        setCursor(uint8_t(col + 1), row);
    } else {
        setCursor(0, row);
        lineFeed();
    }
}

void Console::write(std::string_view text) {
    checkBreak();
    writeText(text);
}

void Console::writeText(std::string_view text) {
    for (char c : text) {
        uint8_t ch = static_cast<uint8_t>(c);
        switch (ch) {
        case 0x07: m_.ringBell(); break;
        case 0x08: {
            uint8_t x = whereX();
            // whereX counts from 1 and setCursor from 0: x = 5 is column 4, and x - 2 moves to
            // column 3. Nothing is erased.
            if (x > 1) setCursor(uint8_t(x - 2), uint8_t(whereY() - 1));
            break;
        }
        case 0x0A: lineFeed(); break;
        case 0x0D: setCursor(0, uint8_t(whereY() - 1)); break;
        default: putGlyph(ch); break;
        }
    }
    m_.markDisplayDirty();
}

std::string Console::readLine(size_t maxLength) {
    std::string line;
    for (;;) {
        uint8_t k = readKey();
        if (k == 0) {
            readKey();  // extended keys have no place in a line
            continue;
        }
        if (k == 0x0D) break;
        if (k == 0x08) {
            if (!line.empty()) {
                line.pop_back();
                // Steps back, blanks the cell and steps back again, as a backspace alone only
                // moves the cursor.
                write("\b \b");
            }
            continue;
        }
        // Enter and backspace were handled above, so they still work when the line is full; other
        // keys are then dropped without an echo.
        if (k < 0x20 || line.size() >= maxLength) continue;
        line += char(k);
        write(std::string_view(reinterpret_cast<const char*>(&k), 1));
    }
    write("\r\n");
    return line;
}

}  // namespace zemu::pc
