// The set-up status panel's three lines and the save command.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/text_page.h"
#include "terminal/setup/status_panel.h"

namespace zemu::test {
namespace {

// n characters of row r from column c (both 1-based), blanks included.
std::string text(const Rig& rig, int c, int r, size_t n) {
    // Stops at column 80, so a request that runs past the right edge returns fewer than n
    // characters: c = 70 with n = 20 gives 11. Only the low byte of each cell is kept, and blanks
    // are not trimmed, so callers can check the spacing.
    std::string s;
    for (size_t i = 0; i < n && c + int(i) <= 80; ++i) s += char(rig.cell(c + int(i), r) & 0xFF);
    return s;
}

// Each case changes settings on a fresh Rig, draws the panel once and checks one row. The rate is
// right-aligned in five places, so 300 gets two leading blanks, while 115200 takes six and pushes
// the rest of the line right.
TEST(SetupStatus, LinesForTheSettings) {
    struct Case {
        std::string name;
        std::function<void(Rig&)> set;
        int row;
        std::string expected;  // from column 4; the cell after it is blank
    } cases[] = {
        {"defaults", [](Rig&) {}, 10, "Full Duplex,  Handshaking: XON/XOFF DTR "},
        {"defaults", [](Rig&) {}, 11, "COM1: Baudrate= 9600, Parity:N, Stopbits=1, Databits=8"},
        {"defaults", [](Rig&) {}, 12, "Output to LPT1   DSR 0110000000110000@350"},
        {"19200", [](Rig& r) { r.t.portTable[1].baud = 19200; }, 11,
         "COM1: Baudrate=19200, Parity:N, Stopbits=1, Databits=8"},
        {"300", [](Rig& r) { r.t.portTable[1].baud = 300; }, 11,
         "COM1: Baudrate=  300, Parity:N, Stopbits=1, Databits=8"},
        {"115200", [](Rig& r) { r.t.portTable[1].baud = 115200; }, 11,
         "COM1: Baudrate=115200, Parity:N, Stopbits=1, Databits=8"},
        {"rounded", [](Rig& r) { r.t.portTable[1].baud = 1199.5; }, 11,
         "COM1: Baudrate= 1200, Parity:N, Stopbits=1, Databits=8"},
        {"format", [](Rig& r) { r.t.portTable[1] = PortSettings{2400, 'E', 7, 2, 0}; }, 11,
         "COM1: Baudrate= 2400, Parity:E, Stopbits=2, Databits=7"},
        {"COM3", [](Rig& r) { r.t.currentPort = 3; r.t.portTable[3].baud = 110; }, 11,
         "COM3: Baudrate=  110, Parity:N, Stopbits=1, Databits=8"},
        {"no handshake", [](Rig& r) { r.t.portTable[1].handshake = 0; }, 10, "Full Duplex,  Handshaking: "},
        {"all handshakes", [](Rig& r) { r.t.portTable[1].handshake = 7; }, 10,
         "Full Duplex,  Handshaking: XON/XOFF DTR RTS "},
        {"RTS only", [](Rig& r) { r.t.portTable[1].handshake = 2; }, 10, "Full Duplex,  Handshaking: RTS "},
        {"local", [](Rig& r) { r.t.localMode = 1; r.t.halfDuplex = 1; }, 10, "Local mode,   Handshaking: XON/XOFF DTR "},
        {"half", [](Rig& r) { r.t.halfDuplex = 1; }, 10, "Half Duplex,  Handshaking: XON/XOFF DTR "},
        {"COM2 out", [](Rig& r) { r.t.outputSelector = -2; }, 12, "Output to COM2   DSR 0110000000110000@350"},
        {"LPT3 out", [](Rig& r) { r.t.outputSelector = 3; r.t.outputName.assign("ignored"); }, 12, "Output to LPT3   DSR 0110000000110000@350"},
        {"PRN", [](Rig& r) { r.t.outputSelector = 0; r.t.outputName.assign("PRN"); }, 12, "Output to PRN   DSR 0110000000110000@350"},
        // The modem has dropped DSR since the UART last looked: delta bit too.
        {"no DSR", [](Rig& r) { r.line.msr = pc::ModemCts; }, 12, "Output to LPT1   DSU 0110000000010010@350"},
    };
    for (const auto& c : cases) {
        Rig rig;
        c.set(rig);
        drawSetupStatus(rig.t);
        // Reading one cell more than expected catches a line that continues too far, such as a
        // handshake name that should not be listed.
        EXPECT_EQ(text(rig, 4, c.row, c.expected.size() + 1), c.expected + " ") << c.name;
        // The panel text starts at column 4, so the margin before it must stay blank.
        EXPECT_EQ(text(rig, 1, c.row, 3), "   ") << c.name;
    }
}

TEST(SetupStatus, StatusWordIsTheLineAndModemStatusOfTheCurrentPort) {
    Rig rig;
    MemoryLine com2;
    // DCD is added to CTS and DSR so that this port's word differs from the default one: the low
    // half becomes 10110000 (bits 7, 5 and 4) instead of 00110000. Reading COM1 by mistake would
    // therefore show.
    com2.msr = pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
    rig.pc.attachLine(2, &com2);
    rig.t.currentPort = 2;
    rig.install();  // the driver stays on COM1
    drawSetupStatus(rig.t);
    EXPECT_EQ(text(rig, 4, 12, 42), "Output to LPT1   DSR 0110000010110000@350 ");

    // A port without a UART: the BIOS answers with its time-out bit.
    rig.t.currentPort = 4;
    // Drawn over the previous panel on the same Rig. With only the top bit set, the DSR bit is
    // clear, so the label changes to DSU as well.
    drawSetupStatus(rig.t);
    EXPECT_EQ(text(rig, 4, 12, 41), "Output to LPT1   DSU 1000000000000000@350");
}

TEST(SetupSave, SaysItIsNotImplementedAndOnlyOpensTheProgramFile) {
    // The length 4 is needed because the literal contains a zero byte, at which a plain C string
    // conversion would stop.
    const std::string program = std::string("MZ\x90\x00", 4) + std::string(2000, '\x5A');
    struct Case {
        std::string name;
        std::function<void(Rig&)> set;
        // True when the "cannot find" line must stay away.
        bool found;
    } cases[] = {
        {"own file", [&](Rig& r) { r.pc.setFileAlias("ZEMU.EXE", "/usr/bin/zemu"); r.host.files["/usr/bin/zemu"] = program; }, true},
        {"drive C", [&](Rig& r) { r.pc.setDriveC("/dos/c"); r.host.files["/dos/c/ZEMU.EXE"] = program; }, true},
        {"read-only", [&](Rig& r) {
             r.pc.setFileAlias("ZEMU.EXE", "/usr/bin/zemu");
             r.host.files["/usr/bin/zemu"] = program;
             // A file that exists but is read-only is expected to give the same message as a
             // missing one.
             r.host.readOnly.push_back("/usr/bin/zemu");
         }, false},
        {"missing", [](Rig&) {}, false},
        {"no drive C", [&](Rig& r) { r.host.files["/dos/c/ZEMU.EXE"] = program; }, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        c.set(rig);
        // Copied after the case's set-up, so that later differences come from the save calls
        // alone.
        std::map<std::string, std::string> before = rig.host.files;
        // Again and again: a handle left open would run out.
        for (int i = 0; i < 25; ++i) {
            // Putting the cursor back on row 10 makes every pass write its messages on the same
            // rows, whatever the previous pass left.
            placeHardwareCursor(rig.pc, 1, 10);
            // The index cycles through C, S and B; the 25th pass has i = 24 and uses C again.
            saveConfiguration(rig.t, SaveSelection(std::string("CSB")[size_t(i % 3)]));
        }
        EXPECT_EQ(rig.row(10), "** NOT IMPLEMENTED IN THIS VERSION **") << c.name;
        EXPECT_EQ(rig.row(11), c.found ? "" : "Sorry, cannot find ZEMU.EXE") << c.name;
        // Comparing the whole map catches a new or removed file as well as changed contents.
        EXPECT_EQ(rig.host.files, before) << c.name;
    }
}

TEST(SetupSave, WriteAnswersLeaveTheProgramFileUnchanged) {
    const std::string program = std::string("MZ\x90\x00\x03", 5) + std::string(700, '\x01');
    // Both letter cases are tried, along with n, an unlisted letter and the empty answer, which
    // sends Enter alone.
    for (std::string answer : {"c", "S", "b", "n", "", "x"}) {
        Rig rig;
        rig.pc.setFileAlias("ZEMU.EXE", "/usr/bin/zemu");
        rig.host.files["/usr/bin/zemu"] = program;
        rig.keyboard.press(129);
        rig.keyboard.type("w" + answer + "\r");
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.host.files["/usr/bin/zemu"], program) << answer;
        // The program file must still be the only entry, so no answer may create another file.
        EXPECT_EQ(rig.host.files.size(), 1u) << answer;
        // Offset 3 is column 4, where the panel's first line starts; its return shows that the
        // messages on row 10 were replaced.
        EXPECT_EQ(rig.endRow(10).substr(3, 12), "Full Duplex,") << answer;  // drawn over
    }
}

}  // namespace
}  // namespace zemu::test
