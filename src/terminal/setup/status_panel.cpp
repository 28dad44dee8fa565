/*
 * Builds the three status lines of the set-up screen as strings and writes them at fixed rows, and
 * answers the Write command. runSetupMode calls drawSetupStatus on every pass, right after
 * drawSetupFrame has blanked these rows, so a line shorter than the last one needs no padding. The
 * settings come from the Terminal, while the status bits are asked of the BIOS on each draw.
 */
#include "terminal/setup/status_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "terminal/screen/hardware_cursor.h"

namespace zemu {

namespace {
constexpr uint8_t kPanelColumn = 4;
constexpr uint8_t kDuplexRow = 10, kPortRow = 11, kOutputRow = 12;
constexpr uint16_t kStatusDsr = 0x0020;  // modem status: data set ready
constexpr uint8_t kReadWrite = 2;
constexpr uint8_t kSeekSet = 0;
constexpr int32_t kSavePosition = 606;

// A real rounded to a whole number, right-aligned in five places; a longer
// number takes the room it needs.
std::string baudText(double baud) {
    double whole = std::round(baud);
    // The first snprintf only measures, so a six-digit rate such as 115200 gets its room. The
    // second is given one byte more for the terminator, which lands on the string's own closing
    // null.
    std::string text(size_t(std::snprintf(nullptr, 0, "%5.0f", whole)), ' ');
    std::snprintf(text.data(), text.size() + 1, "%5.0f", whole);
    return text;
}

std::string duplexLine(const Terminal& t) {
    // Local mode hides the duplex setting: the L command sets localMode and leaves halfDuplex as
    // it was.
    std::string s = t.localMode ? "Local mode,  " : t.halfDuplex ? "Half Duplex, " : "Full Duplex, ";
    s += " Handshaking: ";
    uint8_t h = currentSettings(t).handshake;
    if (h & HandshakeXonXoff) s += "XON/XOFF ";
    if (h & HandshakeDtr) s += "DTR ";
    if (h & HandshakeRts) s += "RTS ";
    return s;
}

std::string portLine(const Terminal& t) {
    const PortSettings& p = currentSettings(t);
    return "COM" + std::to_string(t.currentPort) + ": Baudrate=" + baudText(p.baud) + ", Parity:" + p.parity +
           ", Stopbits=" + std::to_string(p.stopBits) + ", Databits=" + std::to_string(p.dataBits);
}

std::string outputLine(const Terminal& t, uint16_t status) {
    std::string s = "Output to ";
    if (t.outputSelector > 0) s += "LPT" + std::to_string(t.outputSelector);
    else if (t.outputSelector < 0) s += "COM" + std::to_string(-t.outputSelector);
    else s += t.outputName.view();
    s += (status & kStatusDsr) ? "   DSR " : "   DSU ";
    // Bit 15 comes first, so the eight line status bits stand to the left of the eight modem
    // status bits.
    for (int bit = 15; bit >= 0; --bit) s += ((status >> bit) & 1) ? '1' : '0';
    s += "@350";
    return s;
}

void writeAt(Terminal& t, uint8_t row, const std::string& text) {
    placeHardwareCursor(t.pc, kPanelColumn, row);
    t.pc.console().write(text);
}
}  // namespace

void drawSetupStatus(Terminal& t) {
    writeAt(t, kDuplexRow, duplexLine(t));
    writeAt(t, kPortRow, portLine(t));
    // Line status in the high byte, modem status in the low byte.
    pc::Regs r;
    r.ax = 0x0300;
    // AH = 3 asks INT 14h for the port status, and DX counts ports from 0, so COM1 is passed as 0.
    // The answer replaces the request in AX.
    r.dx = uint16_t(t.currentPort - 1);
    t.pc.int14(r);
    writeAt(t, kOutputRow, outputLine(t, r.ax));
}

void saveConfiguration(Terminal& t, SaveSelection) {
    pc::Console& con = t.pc.console();
    con.writeLine("** NOT IMPLEMENTED IN THIS VERSION **");
    // Opened for reading and writing, positioned and closed: never read
    // from or written to.
    std::string name = t.programFileName.str();
    uint16_t handle = 0;
    // The root of C: is tried only when the plain name fails. If both fail there is no handle, so
    // the return must come before the seek and the close.
    if (t.pc.dosOpen(name, kReadWrite, handle) != pc::DosOk &&
        t.pc.dosOpen("C:\\" + name, kReadWrite, handle) != pc::DosOk) {
        con.write("Sorry, cannot find " + name);
        return;
    }
    uint32_t position = 0;
    t.pc.dosSeek(handle, kSeekSet, kSavePosition, position);
    t.pc.dosClose(handle);
}

}  // namespace zemu
