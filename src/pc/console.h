// The console facility: key waiting and reading (0 then the extended code),
// clear screen, cursor position, text output at the BIOS cursor with line
// ends and BEL, line input with echo, and Ctrl-Break ending the program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zemu::pc {

class Machine;

class Console {
public:
    explicit Console(Machine& m) : m_(m) {}

    void initialise();
    bool keyWaiting();
    uint8_t readKey();
    void clearScreen();
    uint8_t whereX();  // 1-based
    uint8_t whereY();
    void write(std::string_view text);
    void writeLine(std::string_view text) {
        write(text);
        write("\r\n");
    }
    // Echoes, honours Backspace, ends at Enter with the cursor on the next line.
    std::string readLine(size_t maxLength = 127);

    // Ends the program with code 255 when Ctrl-Break was pressed.
    void checkBreak();

    uint8_t textAttribute = 0x07;

private:
    void writeText(std::string_view text);
    void putGlyph(uint8_t ch);
    void lineFeed();
    void setCursor(uint8_t col, uint8_t row);

    Machine& m_;
    bool extendedPending_ = false;
    uint8_t extended_ = 0;
};

}  // namespace zemu::pc
