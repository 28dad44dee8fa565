// Set-up mode driven through the whole program with scripted keys: the
// frame, every command and its answers, and what the terminal does after.
#include <gtest/gtest.h>

#include <functional>

#include "run_binary.h"
#include "support.h"
#include "terminal/main_loop.h"
#include "terminal/print/print_output.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

// The extended code of Alt-0 (81h). It goes through keyboard.press, which takes key codes, while
// keyboard.type takes characters.
constexpr uint8_t kAlt0 = 129;

// A rig that enters set-up at once and then types the given keys. The end
// of the program gives the UART back, so the line is looked at before that.
struct SetupRig : Rig {
    // The keys are only queued here, so a test can still change rig.t, attach lines or press
    // further keys before run(). Alt-0 comes first, which makes the first typed character a set-up
    // command.
    explicit SetupRig(std::string_view keys = {}) {
        keyboard.press(kAlt0);
        keyboard.type(keys);
    }
    // Takes the pc.onEnding hook for itself and overwrites one set earlier. A test that needs its
    // own hook uses a plain Rig and calls pc.run directly, as the port-moving and file-closing
    // tests do.
    int run() {
        pc.onEnding = [this] {
            // The page is copied because the screen may be gone once run() returns: after a quit,
            // row(2) is empty.
            endScreen.assign(pc.textPage(), pc.textPage() + pc::kPageBytes);
            lineAtEnd = line.settings;
            printOpenAtEnd = t.printFile.open;
            printDeviceAtEnd = t.printFile.device;
        };
        return pc.run([this] { runProgram(t); });
    }
    // These three hold their initial values until the ending hook has run, so they mean something
    // only after run().
    pc::LineSettings lineAtEnd{};
    bool printOpenAtEnd = false, printDeviceAtEnd = false;
};

// CDh is the horizontal double line of code page 437; C9h, BBh, C8h and BCh are the corners, and
// BAh the upright.
std::string h(int n) { return std::string(size_t(n), '\xCD'); }
// Builds a full frame row of 59 cells: 57 of text between two uprights. resize also cuts, so an
// expectation longer than 57 characters would lose its tail without a word.
std::string inside(std::string_view text) {
    std::string s(text);
    s.resize(57, ' ');
    return "\xBA" + s + "\xBA";
}

// The script has no carriage return after "b", so the question is still open when the keys run
// out. The run must then end with 0 rather than wait, with the question left on row 9.
TEST(SetupFrame, KeysEndingInTheMiddleOfAnAnswerEndTheRunAsItStands) {
    SetupRig rig("b");  // the baud question waits for a line that never comes
    EXPECT_EQ(rig.run(), 0);
    EXPECT_NE(rig.endRow(9).find("BaudRate?"), std::string::npos) << rig.endRow(9);
}

// With no keys after Alt-0, this is the first drawing with default settings. Row 7 is kept for
// notices and row 9 for questions, so both must be blank here; later tests rely on that.
TEST(SetupFrame, IsDrawnRowByRowWithThePanelAndPrompt) {
    SetupRig rig;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.endRow(1), "");
    EXPECT_EQ(rig.endRow(2), "\xC9" + h(3) + " SET-UP MODE " + h(4) + "   D460 " + h(2) + "Ver 3.92 by Q. Varnholtz" +
                                 h(3) + "\xBB");
    EXPECT_EQ(rig.endRow(3), inside("Q=Quit, L=Local, F=FullDuplex, H=Halfduplex, R=Resume"));
    EXPECT_EQ(rig.endRow(4), inside("B=Baud, P=Parity,S=Stopbits,   D=Databits,   C=Comms Port"));
    EXPECT_EQ(rig.endRow(5), inside("K=Keys, W=Write, X=Xon/xoff,   N=Newline,    O=Output to?"));
    EXPECT_EQ(rig.endRow(6), inside("T=Terminal type"));
    EXPECT_EQ(rig.endRow(7), inside(""));
    EXPECT_EQ(rig.endRow(8), inside("  option?"));
    EXPECT_EQ(rig.endRow(9), inside(""));
    EXPECT_EQ(rig.endRow(10), inside("  Full Duplex,  Handshaking: XON/XOFF DTR"));
    EXPECT_EQ(rig.endRow(11), inside("  COM1: Baudrate= 9600, Parity:N, Stopbits=1, Databits=8"));
    EXPECT_EQ(rig.endRow(12), inside("  Output to LPT1   DSR 0110000000110000@350"));
    std::string bottom = rig.endRow(13);
    // An assertion, not an expectation, because substr(56) below throws on a row shorter than
    // that.
    ASSERT_EQ(bottom.size(), 59u);
    // A notice is set into the bottom border: the corner and 20 bars make 21 cells, the notice
    // takes 35, and two bars with the corner complete 21 + 35 + 3 = 59.
    EXPECT_EQ(bottom.substr(0, 21), "\xC8" + h(20));
    EXPECT_EQ(bottom.substr(56), h(2) + "\xBC");
    std::string notice = bottom.substr(21, 35);
    EXPECT_NE(notice.find("R resumes, Q quits"), std::string::npos) << notice;
    EXPECT_EQ(rig.endRow(14), "");
    EXPECT_EQ(rig.endRow(25), std::string(49, ' ') + "[press ALT 0 for SETUP/QUIT]");
}

// Each press steps to the next type in either letter case. One press from D460 gives ANSI, two
// give D2, seven give D410 and the eighth returns to D460, so the cycle has eight types.
TEST(SetupFrame, TitleFollowsTheTerminalTypeAndEightPressesComeBack) {
    struct Case {
        std::string keys;
        TerminalType type;
        std::string title;
    } cases[] = {
        {"", TerminalType::D460, "  D460"}, {"t", TerminalType::Ansi, "  ANSI"}, {"tt", TerminalType::D2, "    D2"},
        {"ttttttt", TerminalType::D410, "  D410"}, {"tTtTtTtT", TerminalType::D460, "  D460"},
    };
    for (const auto& c : cases) {
        SetupRig rig(c.keys);
        rig.run();
        EXPECT_EQ(rig.t.terminalType, c.type) << c.keys;
        // The corner, 3 bars, the 13 characters of the heading, 4 bars and one blank fill columns
        // 0 to 21. The six from column 22 are the type's name, set to the right: "    D2".
        EXPECT_EQ(rig.endRow(2).substr(22, 6), c.title) << c.keys;
    }
}

// The set includes keys the panel does not list, "?" and "z". They too are stored in setupCommand
// in upper case, and like the others they must leave row 9 blank once the screen is drawn again.
TEST(SetupFrame, QuestionsAreOverwrittenByTheNextDrawing) {
    for (std::string keys : {"n", "k", "?", "z"}) {
        SetupRig rig(keys);
        rig.run();
        EXPECT_EQ(rig.endRow(9), inside("")) << keys;
        EXPECT_EQ(rig.t.setupCommand, uint8_t(std::toupper(keys[0])));
    }
}

// Local mode and half duplex exclude each other in these sequences: "lf" clears local mode, and
// "lh" clears it while setting half duplex. The starting state is neither.
TEST(SetupCommands, DuplexAndLocalMode) {
    struct Case {
        std::string keys;
        uint8_t local, half;
    } cases[] = {{"l", 1, 0}, {"h", 0, 1}, {"lf", 0, 0}, {"lh", 0, 1}, {"hF", 0, 0}};
    for (const auto& c : cases) {
        SetupRig rig(c.keys);
        rig.run();
        EXPECT_EQ(rig.t.localMode, c.local) << c.keys;
        EXPECT_EQ(rig.t.halfDuplex, c.half) << c.keys;
    }
    SetupRig rig("l");
    rig.run();
    // Column 3 skips the upright and two blanks. The 27 characters stop before the handshake list,
    // which is not what this test is about.
    EXPECT_EQ(rig.endRow(10).substr(3, 27), "Local mode,   Handshaking: ");
}

// Choosing local mode resets parser state 92 to 0 but leaves another state, here 5, alone. The
// print pass-through is cleared in both cases.
TEST(SetupCommands, LocalModeEndsADiscardAndThePassThrough) {
    for (uint8_t state : {uint8_t(92), uint8_t(5)}) {
        SetupRig rig("l");
        // Set before the run, so start-up must leave it alone. The case with state 5 proves that:
        // were the state reset at start-up, 92 would end as 0 without the command doing anything.
        rig.t.parserState = state;
        rig.t.printPassThrough = 1;
        rig.run();
        EXPECT_EQ(rig.t.parserState, state == 92 ? 0 : state);
        EXPECT_EQ(rig.t.printPassThrough, 0);
    }
}

// The "t" after the quit is a tell-tale: carried out, it would turn D460 into ANSI. In "\x1bt" the
// hex escape ends before the t, which is no hex digit; a letter from a to f there would be taken
// into the number.
TEST(SetupCommands, QuitAndEscEndTheProgramAtOnce) {
    for (std::string keys : {"qt", "Qt", "\x1bt"}) {
        SetupRig rig(keys);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.t.terminalType, TerminalType::D460) << "the key after the quit was carried out";
        // 0Ch is the vector of COM1's IRQ 4; it must point at the BIOS again once the program has
        // quit.
        EXPECT_EQ(rig.pc.vector(0x0C), pc::Machine::kBiosIret);
        EXPECT_EQ(rig.row(2), "");  // the screen was cleared
    }
}

// The divisor is 115200 divided by the rate, with the fraction dropped: 110 gives 1047.27, so
// 1047, and 49000 gives 2.35, so 2.
struct BaudCase {
    std::string answer;
    double baud;
    uint16_t divisor;
};

// An answer below 50 counts as thousands: "19.2" is 19200 and "49" is 49000, while "50" is 50.
// Text after a blank is ignored, but "12x" is no number. "0.001" means 1 baud, whose divisor
// 115200 exceeds 65535; "300000" would give 0. Both leave the rate as it was.
TEST(SetupBaud, AnswersSetTheRateAndTheDivisorOfTheUartInUse) {
    BaudCase cases[] = {
        {"9600", 9600, 12},   {"19.2", 19200, 6},   {"110", 110, 1047},   {"49", 49000, 2},
        {"50", 50, 2304},     {"1.2", 1200, 96},    {"  300", 300, 384},  {"115200", 115200, 1},
        {"2400 baud", 2400, 48}, {"1e3", 1000, 115}, {"+600", 600, 192},
        // Nothing changes:
        {"0", 9600, 12},      {"-300", 9600, 12},   {"abc", 9600, 12},    {"inf", 9600, 12},
        {"12x", 9600, 12},
        // The divisor would not fit the latch (0 or above 65535):
        {"0.001", 9600, 12},  {"300000", 9600, 12},
    };
    for (const auto& c : cases) {
        SetupRig rig("b" + c.answer + "\r");
        rig.run();
        // The rate is checked in two places: in the port table and, as a divisor, on the line. An
        // answer that is refused must alter neither, which leaves 9600 and 12.
        EXPECT_EQ(rig.t.portTable[1].baud, c.baud) << c.answer;
        EXPECT_EQ(rig.lineAtEnd.divisor, c.divisor) << c.answer;
        // The line format stays as it was.
        EXPECT_EQ(rig.lineAtEnd.dataBits, 8);
        EXPECT_EQ(rig.lineAtEnd.parity, 'N');
    }
}

TEST(SetupBaud, EmptyLinesKeepTheQuestionOpenAndARefusalIsShown) {
    // An empty line, one of two blanks and another empty one are passed over, and the fourth is
    // the answer: 115200 / 300 = 384. The key after a lone return is still part of the answer, not
    // a command.
    SetupRig rig("B\r  \r\r300\r");
    rig.run();
    EXPECT_EQ(rig.lineAtEnd.divisor, 384);
    // The rate is printed in five columns, so 300 has two blanks before it where 9600 has one.
    EXPECT_EQ(rig.endRow(11).substr(3, 21), "COM1: Baudrate=  300,");

    // 0.001 is taken as 1 baud and needs divisor 115200, more than the 16-bit latch holds. The
    // refusal appears on row 7.
    SetupRig refused("b0.001\r");
    refused.run();
    EXPECT_NE(refused.endRow(7).find("line not changed"), std::string::npos) << refused.endRow(7);
    // Only until the next command.
    SetupRig later("b0.001\rt");
    // The "t" has nothing to do with the baud rate; any drawing for a new command must clear the
    // old notice.
    later.run();
    EXPECT_EQ(later.endRow(7), inside(""));
}

// In the last row three commands follow each other and their effects add up to E, 7 and 2, so each
// must keep what the others set. Data bits 9 and 4 and stop bits 3 and 0 are outside the range and
// end as 8 and 1.
TEST(SetupLineFormat, ParityDataAndStopBitsReinitialiseTheLineAlways) {
    struct Case {
        std::string keys;
        char parity;
        char lineParity;  // what the BIOS makes of it: its code for M is no parity
        uint8_t data, stop;
    } cases[] = {
        {"pe\r", 'E', 'E', 8, 1}, {"PO\r", 'O', 'O', 8, 1}, {"pm\r", 'M', 'N', 8, 1},
        {"p \r", 'N', 'N', 8, 1}, {"p\r", 'N', 'N', 8, 1},
        {"d7\r", 'N', 'N', 7, 1}, {"d5\r", 'N', 'N', 5, 1}, {"d9\r", 'N', 'N', 8, 1}, {"d4\r", 'N', 'N', 8, 1},
        {"s2\r", 'N', 'N', 8, 2}, {"s3\r", 'N', 'N', 8, 1}, {"s0\r", 'N', 'N', 8, 1},
        {"pe\rd7\rs2\r", 'E', 'E', 7, 2},
    };
    for (const auto& c : cases) {
        // 19200 is set through the divisor; a re-initialisation keeps it,
        // although the BIOS cannot name it.
        SetupRig rig("b19.2\r" + c.keys);
        rig.run();
        // The table keeps the user's choice while the line shows what was programmed. They differ
        // for "pm": the table says M, the line N.
        const PortSettings& p = rig.t.portTable[1];
        EXPECT_EQ(p.parity, c.parity) << c.keys;
        EXPECT_EQ(p.dataBits, c.data) << c.keys;
        EXPECT_EQ(p.stopBits, c.stop) << c.keys;
        EXPECT_EQ(rig.lineAtEnd.parity, c.lineParity) << c.keys;
        EXPECT_EQ(rig.lineAtEnd.dataBits, c.data) << c.keys;
        EXPECT_EQ(rig.lineAtEnd.stopBits, c.stop) << c.keys;
        // 115200 / 19200 = 6. Initialising through the BIOS alone could not give this, so the
        // divisor has to be written again after each format command.
        EXPECT_EQ(rig.lineAtEnd.divisor, 6) << c.keys;
    }
}

// XON/XOFF is bit 04h of the handshake byte: "y" turns 03h into 07h, and "N" turns 07h into 03h.
// The first character decides, in either case: Y, 1, E, X or T set it, N, 0, D or F clear it.
// Another character, a leading blank or an empty answer keeps the byte.
TEST(SetupXonXoff, AnswersSetClearOrKeepOnlyThatBit) {
    struct Case {
        std::string answer;
        uint8_t before, after;
    } cases[] = {
        {"Y", 0x01, 0x05}, {"y", 0x03, 0x07}, {"1", 0x00, 0x04}, {"e", 0x00, 0x04}, {"X", 0x00, 0x04},
        {"t", 0x00, 0x04}, {"yes", 0x00, 0x04},
        {"N", 0x07, 0x03}, {"n", 0x05, 0x01}, {"0", 0x04, 0x00}, {"d", 0x04, 0x00}, {"F", 0x06, 0x02},
        {"q", 0x05, 0x05}, {"", 0x05, 0x05}, {"q", 0x00, 0x00}, {" y", 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SetupRig rig("x" + c.answer + "\r");
        rig.t.portTable[1].handshake = c.before;
        rig.run();
        EXPECT_EQ(rig.t.portTable[1].handshake, c.after) << c.answer;
    }
}

// The answer alone changes currentPort and the panel. The driver stays on COM1, base 3F8h, and
// COM2 is not configured until a later command programs the line or set-up is left.
TEST(SetupPort, AnswerTwoShowsCom2WithoutReinitialisingAnything) {
    SetupRig rig("c2\r");
    MemoryLine com2;
    // A line must be attached to port 2 before the run, since a port without a connection is
    // refused.
    rig.pc.attachLine(2, &com2);
    rig.t.portTable[2].baud = 1200;
    rig.t.portTable[2].parity = 'E';
    rig.t.portTable[2].dataBits = 7;
    rig.run();
    EXPECT_EQ(rig.t.currentPort, 2);
    EXPECT_EQ(rig.endRow(11).substr(3, 54), "COM2: Baudrate= 1200, Parity:E, Stopbits=1, Databits=7");
    EXPECT_EQ(com2.configureCount, 0);
    EXPECT_EQ(rig.t.uartBase, 0x3F8);
}

// Answers that name no port from 1 to 4 are dropped without a notice. Port 3 is a valid number but
// has no line attached here, so it gets a notice that says why the port stayed at 1.
TEST(SetupPort, AnswersOutsideOneToFourOrWithoutAConnectionChangeNothing) {
    for (std::string answer : {"5", "0", "x", ""}) {
        SetupRig rig("c" + answer + "\r");
        rig.run();
        EXPECT_EQ(rig.t.currentPort, 1) << answer;
        EXPECT_EQ(rig.endRow(7), inside("")) << answer;
    }
    SetupRig rig("c3\r");
    rig.run();
    EXPECT_EQ(rig.t.currentPort, 1);
    EXPECT_NE(rig.endRow(7).find("COM3 has no connection"), std::string::npos) << rig.endRow(7);
}

// With another port chosen, the first command that programs the line (or
// leaving set-up) moves the driver: COM1 is given back as it was found.
TEST(SetupPort, TheDriverMovesToTheChosenPortAndGivesTheFirstBack) {
    // The divisors follow from 115200: COM2's 1200 baud gives 96, and the answer 300 gives 384.
    struct Case {
        std::string keys;
        uint16_t divisor2;  // what COM2 is programmed with
        uint8_t data2;
    } cases[] = {
        {"c2\rr", 96, 8},          // on resume
        {"c2\rd7\r", 96, 7},       // with the next line-format command
        {"c2\rb300\r", 384, 8},    // the divisor goes to the new port
    };
    for (const auto& c : cases) {
        // A plain Rig, because this test needs the onEnding hook for itself.
        Rig rig;
        MemoryLine com2;
        rig.pc.attachLine(2, &com2);
        rig.t.portTable[2].baud = 1200;
        rig.keyboard.press(kAlt0);
        rig.keyboard.type(c.keys);
        // Guards the expectations inside the hook: if it were never called they would be skipped
        // and the test would pass without having looked.
        bool checked = false;
        // Seen from the end of the key script, before the program ends.
        rig.pc.onEnding = [&] {
            checked = true;
            EXPECT_EQ(rig.t.uartBase, 0x2F8) << c.keys;
            // COM2 interrupts through IRQ 3, vector 0Bh, and COM1 through IRQ 4, vector 0Ch. The
            // handler must be on the first and gone from the second.
            EXPECT_EQ(rig.pc.vector(0x0B), rig.t.receiveHandler) << c.keys;
            EXPECT_EQ(rig.pc.vector(0x0C), pc::Machine::kBiosIret) << c.keys;
            EXPECT_EQ(rig.pc.inb(0x21) & 0x18, 0x10) << c.keys;  // IRQ3 on, IRQ4 back off
            EXPECT_EQ(rig.pc.inb(0x3F9), 0x00) << c.keys;         // COM1's IER as found
            EXPECT_EQ(com2.settings.divisor, c.divisor2) << c.keys;
            EXPECT_EQ(com2.settings.dataBits, c.data2) << c.keys;
        };
        rig.pc.run([&] { runProgram(rig.t); });
        EXPECT_TRUE(checked);
        // 12 is 9600 baud, COM1's own rate. In the "b300" case a 384 here would mean that the new
        // rate went to the port being left.
        EXPECT_EQ(rig.line.settings.divisor, 12) << c.keys << ": COM1 was programmed";
        EXPECT_EQ(rig.pc.vector(0x0B), pc::Machine::kBiosIret) << c.keys;
        EXPECT_EQ(rig.pc.inb(0x2F9), 0x00) << c.keys;
    }
}

struct OutputCase {
    std::string answer;
    // The sign tells the kind of destination: positive for LPT, negative for COM, and 0 for a file
    // or device known by its name. So 2 is LPT2 and -4 is COM4.
    int16_t selector;
    std::string name;
    std::string notice;  // part of the notice on row 7, "" for none
};

// The prefix may be in either case, a bare digit means LPT and a minus sign means COM. One digit
// is read and the rest ignored: "LPT12" is LPT1 and "Com2x" is COM2. A COM number outside 1 to 4
// is refused with a notice.
TEST(SetupOutput, AnswersForPortsAndTheAnswersThatKeepTheDestination) {
    OutputCase cases[] = {
        {"lpt2", 2, "LPT2", ""},  {"3", 3, "LPT3", ""},   {"com1", -1, "COM1", ""}, {"-4", -4, "COM4", ""},
        {"LPT12", 1, "LPT1", ""}, {"Com2x", -2, "COM2", ""},
        // Kept as it was (LPT3):
        {"", 3, "LPT3", ""},      {"LPT", 3, "LPT3", "needs a port number"},
        {"com", 3, "LPT3", "needs a port number"}, {"-", 3, "LPT3", "needs a port number"},
        {"COM5", 3, "LPT3", "There is no COM5"},   {"-0", 3, "LPT3", "There is no COM0"},
        {"--", 3, "LPT3", "There is no COM-"},
    };
    for (const auto& c : cases) {
        SetupRig rig("o" + c.answer + "\r");
        // The start is LPT3 rather than the default LPT1, so that a destination that was kept can
        // be told from one that was reset.
        rig.t.outputSelector = 3;
        rig.t.outputName.assign("LPT3");
        rig.run();
        EXPECT_EQ(rig.t.outputSelector, c.selector) << c.answer;
        EXPECT_EQ(rig.t.outputName.str(), c.name) << c.answer;
        if (c.notice.empty()) EXPECT_EQ(rig.endRow(7), inside("")) << c.answer;
        else EXPECT_NE(rig.endRow(7).find(c.notice), std::string::npos) << c.answer << ": " << rig.endRow(7);
        EXPECT_EQ(rig.endRow(12).substr(3, 14), "Output to " + c.name) << c.answer;
    }
}

// What is no LPT port is taken as a file name after the prefix is dropped: "LPT5" opens "5" and
// "lptx" opens "x". If the open fails, the earlier destination returns, and an earlier file is
// open again with selector 0.
TEST(SetupOutput, FileAndDeviceAnswersOpenTheDestinationOrKeepTheOldOne) {
    struct Case {
        std::string answer;
        bool fromFile;  // the destination before is the file "old.txt"
        int16_t selector;
        std::string name;
        bool device;
        std::string notice;
    } cases[] = {
        {"LPT5", false, 0, "5", false, ""},
        {"0", false, 0, "0", false, ""},
        {"prn", false, 0, "prn", true, ""},
        {"Print.Log", false, 0, "Print.Log", false, ""},  // host names keep their case
        {"lptx", false, 0, "x", false, ""},
        {"nosuch.txt", false, 3, "LPT3", false, "Cannot open nosuch.txt"},
        {"nosuch.txt", true, 0, "old.txt", false, "Cannot open nosuch.txt"},
        {"old.txt", true, 0, "old.txt", false, ""},
        {"", true, 0, "old.txt", false, ""},
        {"LPT", true, 0, "old.txt", false, "needs a port number"},
    };
    for (const auto& c : cases) {
        SetupRig rig("o" + c.answer + "\r");
        // Files that exist on the fake host before the run. "nosuch.txt" is left out so that
        // opening it fails; "prn" is also absent, yet opens because it is a device.
        for (std::string f : {"5", "0", "Print.Log", "x", "old.txt"}) rig.host.files[f] = "";
        if (c.fromFile) {
            // Selector and name belong together: 0 makes the name a file to open, while 3 must go
            // with "LPT3".
            rig.t.outputSelector = 0;
            rig.t.outputName.assign("old.txt");
        } else {
            rig.t.outputSelector = 3;
            rig.t.outputName.assign("LPT3");
        }
        rig.run();
        EXPECT_EQ(rig.t.outputSelector, c.selector) << c.answer;
        EXPECT_EQ(rig.t.outputName.str(), c.name) << c.answer;
        EXPECT_EQ(rig.endRow(12).substr(3, 10 + c.name.size()), "Output to " + c.name) << c.answer;
        // A file or device is open exactly when the selector is 0. The flags come from the ending
        // hook, before the program closes its output.
        EXPECT_EQ(rig.printOpenAtEnd, c.selector == 0) << c.answer;
        EXPECT_EQ(rig.printDeviceAtEnd, c.device) << c.answer;
        if (c.notice.empty()) EXPECT_EQ(rig.endRow(7), inside("")) << c.answer;
        else EXPECT_NE(rig.endRow(7).find(c.notice), std::string::npos) << c.answer << ": " << rig.endRow(7);
    }
}

// Bytes still buffered for old.txt must reach it whatever the answer is. Naming the same file
// again must not lose them either: it still holds "ab" afterwards.
TEST(SetupOutput, LeavingAFileDestinationClosesItFirst) {
    struct Case {
        std::string answer;
        std::string oldFile;  // what old.txt holds after the command
    } cases[] = {
        {"lpt2", "ab"}, {"com1", "ab"}, {"new.txt", "ab"}, {"old.txt", "ab"},
        {"nosuch.txt", "ab"},  // and opened again
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.host.files["old.txt"] = "";
        rig.host.files["new.txt"] = "";
        rig.t.outputSelector = 0;
        rig.t.outputName.assign("old.txt");
        rig.keyboard.press(kAlt0);
        rig.keyboard.type("o" + c.answer + "\r");
        // Key 1 is Alt-0 and key 2 the "o", so the bytes are printed inside set-up, just before
        // the command that changes the destination.
        int keys = 0;
        rig.keyboard.beforeKey = [&](const pc::KeyCode&) {
            // Two bytes wait in the file's buffer when the command runs.
            if (++keys == 2) {
                printByte(rig.t, 'a');
                printByte(rig.t, 'b');
                // Shows that the bytes are still in the buffer. Without this, finding "ab" later
                // would not prove that the command wrote them out.
                EXPECT_EQ(rig.host.files["old.txt"], "") << c.answer;
            }
        };
        bool openWhenEnding = false;
        std::string oldWhenEnding;
        // Before the quit closes what is open.
        rig.pc.onEnding = [&] {
            openWhenEnding = rig.t.printFile.open;
            oldWhenEnding = rig.host.files["old.txt"];
        };
        rig.pc.run([&] { runProgram(rig.t); });
        EXPECT_EQ(oldWhenEnding, c.oldFile) << c.answer;
        // "nosuch.txt" leaves the selector at 0, so old.txt must be open again; "lpt2" and "com1"
        // leave no file open.
        EXPECT_EQ(openWhenEnding, rig.t.outputSelector == 0) << c.answer;
    }
}

// A cursor key pressed in the menu must not be taken for the letter its
// scan code spells: PgDn is 81 ("Q"), Up 72 ("H"), End 79 ("O").
TEST(SetupExtendedKeys, NoExtendedKeyIsACommand) {
    // Compared field by field below, so that a key which altered just one line setting is caught.
    const PortSettings defaults{};
    for (int k = 1; k <= 255; ++k) {
        SetupRig rig;
        rig.keyboard.press(uint8_t(k));
        rig.keyboard.type("t");  // carried out only if the key did not quit
        EXPECT_EQ(rig.run(), 0) << k;
        // One result rules out several errors. A key that quit, or opened a question that
        // swallowed the "t", would leave D460; a key taken for "T" itself, as code 84 might be,
        // would step twice and give D2.
        EXPECT_EQ(rig.t.terminalType, TerminalType::Ansi) << k;
        EXPECT_EQ(rig.t.setupCommand, 'T') << k;
        EXPECT_EQ(rig.t.localMode, 0) << k;
        EXPECT_EQ(rig.t.halfDuplex, 0) << k;
        EXPECT_EQ(rig.t.currentPort, 1) << k;
        EXPECT_EQ(rig.t.outputSelector, 1) << k;
        const PortSettings& p = rig.t.portTable[1];
        EXPECT_TRUE(p.baud == defaults.baud && p.parity == defaults.parity && p.dataBits == defaults.dataBits &&
                    p.stopBits == defaults.stopBits && p.handshake == defaults.handshake)
            << k;
        EXPECT_EQ(rig.endRow(9), inside("")) << "a question was asked for " << k;
    }
}

// Each key is pressed between the command and its answer. If Up put its letter "H" into the line,
// the parity answer would read "He" and E would not be set.
TEST(SetupExtendedKeys, InsideAnAnswerTheyTypeNothing) {
    struct Case {
        std::string command;
        uint8_t key;
        std::function<void(SetupRig&)> check;
    } cases[] = {
        {"p", 72, [](SetupRig& r) { EXPECT_EQ(r.t.portTable[1].parity, 'E'); }},        // Up
        {"d", 81, [](SetupRig& r) { EXPECT_EQ(r.t.portTable[1].dataBits, 7); }},        // PgDn
        {"b", 79, [](SetupRig& r) { EXPECT_EQ(r.lineAtEnd.divisor, 96); }},             // End
        {"x", 16, [](SetupRig& r) { EXPECT_EQ(r.t.portTable[1].handshake, 0x01); }},    // Alt-Q
    };
    // Paired with cases by index, so both lists must keep the same length and order.
    const char* answers[] = {"e\r", "7\r", "1200\r", "n\r"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SetupRig rig(cases[i].command);
        rig.keyboard.press(cases[i].key);
        rig.keyboard.type(answers[i]);
        // Carried out as a command only if the return closed the question, which the terminal type
        // below confirms.
        rig.keyboard.type("t");
        EXPECT_EQ(rig.run(), 0) << cases[i].command;
        cases[i].check(rig);
        EXPECT_EQ(rig.t.terminalType, TerminalType::Ansi) << cases[i].command;
    }
}

// Four lines of 60 characters with CR and LF make 248 bytes: past the 200 at which XOFF goes out,
// yet within the ring, so nothing has to wait on the line.
TEST(SetupResume, BytesReceivedMeanwhileWaitAndAreEmulatedInOrderAfter) {
    Rig rig;
    std::string lines;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 60; ++c) lines += char('A' + (r * 60 + c) % 26);
        lines += "\r\n";
    }
    // 255 is the most the ring can hold, as its fill is the 8-bit difference of head and tail.
    // Longer text would break the count checked before Resume.
    ASSERT_LT(lines.size(), 255u);  // the ring holds them all
    rig.keyboard.press(kAlt0);
    // Eight presses of T bring the type back to D460, so the text is emulated as usual after R.
    // With Alt-0 that makes ten keys.
    rig.keyboard.type("tTtTtTtTR");
    int keysSeen = 0;
    rig.keyboard.beforeKey = [&](const pc::KeyCode&) {
        ++keysSeen;
        if (keysSeen == 2) rig.line.hostSends(lines);  // with the first set-up command
        if (keysSeen == 10) {
            // Just before Resume: everything waits in the ring, the
            // emulated screen is untouched, XOFF went out at 200 bytes.
            EXPECT_EQ(uint8_t(rig.t.ring.head - rig.t.ring.tail), lines.size());
            // The comma is the start-up string; 13h is XOFF. No XON may follow while set-up leaves
            // the ring undrained.
            EXPECT_EQ(rig.line.sent, ",\x13");
        }
    };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(keysSeen, 10);
    // Each line takes 62 bytes with its CR and LF, so row r + 1 starts at offset r * 62.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rig.endRow(r + 1), lines.substr(size_t(r) * 62, 60));
    // 11h is XON, sent after Resume has let the ring run empty.
    EXPECT_EQ(rig.line.sent, ",\x13\x11");
}

// The same screen through the real program: the key script is read from a file and the dump is
// UTF-8, so the frame is written here with box characters instead of code page bytes.
TEST(SetupBinary, AltZeroInAKeyScriptShowsTheSetUpScreen) {
    std::string keys = tempFile("setup-keys.txt", "Alt-0");
    BinaryResult r = runZemuBinary(
        {"--headless", "--com1=file:/dev/null", "--keys=" + keys, "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows;
    // A row counts only when its newline is found; text after the last newline would be left out.
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(r.out.substr(start, end - start));
    // Has to stop the test on a short dump, because rows is indexed up to 12 below. Index n is
    // screen row n + 1.
    ASSERT_EQ(rows.size(), 25u) << r.out;
    EXPECT_EQ(rows[1], "╔═══ SET-UP MODE ════   D460 ══Ver 3.92 by Q. Varnholtz═══╗");
    EXPECT_EQ(rows[2], "║Q=Quit, L=Local, F=FullDuplex, H=Halfduplex, R=Resume    ║");
    // The length is taken from the literal, not counted: the upright is one cell on the screen but
    // three bytes in UTF-8.
    EXPECT_EQ(rows[7].substr(0, std::string("║  option? ").size()), "║  option? ");
    EXPECT_EQ(rows[9].substr(0, std::string("║  Full Duplex,  Handshaking: XON/XOFF DTR ").size()),
              "║  Full Duplex,  Handshaking: XON/XOFF DTR ");
    EXPECT_NE(rows[10].find("COM1: Baudrate= 9600, Parity:N, Stopbits=1, Databits=8"), std::string::npos);
    EXPECT_NE(rows[11].find("Output to LPT1   DS"), std::string::npos);
    // rfind with position 0 can match only at the start of the row, so this is a test for the
    // prefix.
    EXPECT_EQ(rows[12].rfind("╚════════════════════", 0), 0u) << rows[12];
}

TEST(SetupBinary, CursorKeysNeitherQuitNorChangeASetting) {
    std::string keys = tempFile("setup-cursor-keys.txt", "Alt-0 PgDn Up End Down Ins Del Alt-F10 Alt-1 \"t\"");
    BinaryResult r = runZemuBinary(
        {"--headless", "--com1=file:/dev/null", "--keys=" + keys, "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The title says ANSI only if the final "t" ran as a command exactly once, after none of the
    // eight keys before it had quit or opened a question.
    EXPECT_NE(r.out.find("╔═══ SET-UP MODE ════   ANSI ══"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("║  Full Duplex,  Handshaking: XON/XOFF DTR "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COM1: Baudrate= 9600, Parity:N, Stopbits=1, Databits=8"), std::string::npos) << r.out;
    size_t row9 = 0;
    // Eight newlines are passed, which leaves row9 at the first byte of the ninth row, where
    // questions are asked.
    for (int n = 1; n < 9; ++n) row9 = r.out.find('\n', row9) + 1;
    EXPECT_EQ(r.out.substr(row9, r.out.find('\n', row9) - row9), "║" + std::string(57, ' ') + "║")
        << "a question is open:\n" << r.out;
}

}  // namespace
}  // namespace zemu::test
