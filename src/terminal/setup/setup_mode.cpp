// The SET-UP MODE menu: the frame, the command loop and every command.
#include "terminal/setup/setup_mode.h"

#include <array>
#include <string>
#include <string_view>

#include "pc/upper_case.h"
#include "terminal/emulation/dg_states.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/pages.h"
#include "terminal/serial/driver.h"
#include "terminal/session/session.h"
#include "terminal/setup/setup_answers.h"
#include "terminal/setup/status_panel.h"
#include "terminal/state/terminal_type.h"

namespace zemu {

namespace {
// Code page 437 double-line box characters.
constexpr char kTopLeft = char(0xC9), kTopRight = char(0xBB);
constexpr char kBottomLeft = char(0xC8), kBottomRight = char(0xBC);
constexpr char kHorizontal = char(0xCD), kVertical = char(0xBA);

constexpr size_t kFrameWidth = 59;
constexpr size_t kInsideWidth = kFrameWidth - 2;
constexpr size_t kNoticeWidth = 35;
constexpr size_t kTypeNameWidth = 6;

constexpr std::array<std::string_view, 4> kMenuLines = {
    "Q=Quit, L=Local, F=FullDuplex, H=Halfduplex, R=Resume    ",
    "B=Baud, P=Parity,S=Stopbits,   D=Databits,   C=Comms Port",
    "K=Keys, W=Write, X=Xon/xoff,   N=Newline,    O=Output to?",
    "T=Terminal type",
};
constexpr int kBlankLines = 6;

constexpr uint8_t kPromptColumn = 4, kPromptRow = 8;
constexpr uint8_t kQuestionColumn = 5, kQuestionRow = 9;
// A refused answer is explained on the frame's first free row, until the
// next command.
constexpr uint8_t kNoticeColumn = 4, kNoticeRow = 7;
constexpr size_t kNoticeLength = kInsideWidth - 3;

constexpr uint8_t kEsc = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kParityAbove = 32;
constexpr uint8_t kLcrDivisorLatch = 0x80;

std::string horizontal(size_t n) { return std::string(n, kHorizontal); }

// The bottom border's notice: how to leave set-up, and the version.
std::string bottomNotice() {
    std::string s = " R resumes, Q quits - zemu " ZEMU_VERSION " ";
    if (s.size() > kNoticeWidth) s.resize(kNoticeWidth);
    return s + horizontal(kNoticeWidth - s.size());
}

std::string titleLine(const Terminal& t) {
    std::string_view name = terminalTypeName(t.terminalType);
    std::string s = kTopLeft + horizontal(3) + " SET-UP MODE " + horizontal(4) + " ";
    s += std::string(kTypeNameWidth - name.size(), ' ');
    s += name;
    s += " " + horizontal(2) + "Ver 3.92 by Q. Varnholtz" + horizontal(3) + kTopRight;
    return s;
}

void drawSetupFrame(Terminal& t) {
    pc::Console& con = t.pc.console();
    placeHardwareCursor(t.pc, 1, 2);
    con.writeLine(titleLine(t));
    for (std::string_view menu : kMenuLines) {
        std::string inside(menu);
        inside.resize(kInsideWidth, ' ');
        con.writeLine(kVertical + inside + kVertical);
    }
    for (int i = 0; i < kBlankLines; ++i) con.writeLine(kVertical + std::string(kInsideWidth, ' ') + kVertical);
    con.write(kBottomLeft + horizontal(20) + bottomNotice() + horizontal(2) + kBottomRight);
}

void ask(Terminal& t, std::string_view question) {
    placeHardwareCursor(t.pc, kQuestionColumn, kQuestionRow);
    t.pc.console().write(question);
}

// The first character of the typed line; Enter alone gives 13.
uint8_t askForCharacter(Terminal& t, std::string_view question) {
    ask(t, question);
    std::string line = t.pc.console().readLine();
    return line.empty() ? kEnter : uint8_t(line[0]);
}

uint8_t upperCase(uint8_t c) { return uint8_t(pc::upper(char(c))); }

// The commands that program the line act on currentPort. When the port
// command has chosen another port, the driver moves there first: the old
// port, its vector and mask bit are given back as they were found.
void followCurrentPort(Terminal& t) {
    if (biosPortAddress(t.pc, t.currentPort) != t.uartBase) installSerialDriver(t, t.currentPort);
}

void reinitialiseLine(Terminal& t) {
    uint16_t before = t.uartBase;
    followCurrentPort(t);
    if (t.uartBase == before) initSerialPort(t, t.currentPort);
}

std::string portName(int port) { return "COM" + std::to_string(port); }

// Each command returns the notice to show until the next one (usually none).
using Notice = std::string;

Notice baudCommand(Terminal& t) {
    pc::Console& con = t.pc.console();
    ask(t, "BaudRate?");
    std::optional<double> number;
    for (;;) {
        std::string line = con.readLine();
        if (line.find_first_not_of(' ') != std::string::npos) {
            number = parseBaudAnswer(line);
            break;
        }
        // Still open: the answer is typed after the question again.
        placeHardwareCursor(t.pc, uint8_t(kQuestionColumn + 9), kQuestionRow);
    }
    if (!number || *number <= 0) return {};
    double baud = baudFromAnswer(*number);
    std::optional<uint16_t> divisor = baudDivisor(baud);
    if (!divisor) return "No divisor gives that rate: line not changed";
    followCurrentPort(t);
    currentSettings(t).baud = baud;
    uint16_t base = t.uartBase;
    t.pc.cli();
    uint8_t lcr = t.pc.inb(uint16_t(base + 3));
    t.pc.outb(uint16_t(base + 3), uint8_t(lcr | kLcrDivisorLatch));
    t.pc.outb(base, uint8_t(*divisor));
    t.pc.outb(uint16_t(base + 1), uint8_t(*divisor >> 8));
    lcr = t.pc.inb(uint16_t(base + 3));
    t.pc.outb(uint16_t(base + 3), uint8_t(lcr & ~kLcrDivisorLatch));
    t.pc.sti();
    return {};
}

void parityCommand(Terminal& t) {
    uint8_t a = askForCharacter(t, "Parity? ");
    if (a > kParityAbove) currentSettings(t).parity = char(upperCase(a));
    reinitialiseLine(t);
}

void digitCommand(Terminal& t, std::string_view question, char low, char high, uint8_t PortSettings::*field) {
    uint8_t a = askForCharacter(t, question);
    if (a >= low && a <= high) currentSettings(t).*field = uint8_t(a - '0');
    reinitialiseLine(t);
}

Notice portCommand(Terminal& t) {
    uint8_t a = askForCharacter(t, "Communications Port number? ");
    if (a < '1' || a > '4') return {};
    int port = a - '0';
    // A port without a UART is never taken.
    if (biosPortAddress(t.pc, port) == 0) return portName(port) + " has no connection: port not changed";
    t.currentPort = int16_t(port);
    return {};
}

void xonXoffCommand(Terminal& t) {
    std::optional<bool> on = xonXoffAnswer(askForCharacter(t, "Enable XON/XOFF handshaking? "));
    if (!on) return;
    uint8_t& h = currentSettings(t).handshake;
    h = *on ? uint8_t(h | HandshakeXonXoff) : uint8_t(h & ~HandshakeXonXoff);
}

void writeCommand(Terminal& t) {
    switch (upperCase(askForCharacter(t, "save C=Config,S=Screen,B=Both,N=Neither"))) {
    case 'C': saveConfiguration(t, SaveSelection::Config); break;
    case 'S': saveConfiguration(t, SaveSelection::Screen); break;
    case 'B': saveConfiguration(t, SaveSelection::Both); break;
    default: break;
    }
}

Notice outputCommand(Terminal& t) {
    ask(t, "Enter the name or number of the output file:");
    OutputChoice choice = parseOutputEntry(t.pc.console().readLine());
    switch (choice.kind) {
    case OutputChoice::Keep: return {};
    case OutputChoice::Incomplete: return choice.name + " needs a port number: output not changed";
    case OutputChoice::NoSuchPort: return "There is no " + choice.name + ": output not changed";
    case OutputChoice::Select: break;
    }
    int16_t oldSelector = t.outputSelector;
    PString<22> oldName = t.outputName;
    if (oldSelector == 0) closePrintFile(t);
    t.outputSelector = choice.selector;
    t.outputName.assign(choice.name);
    if (t.outputSelector != 0 || openPrintFile(t)) return {};
    // The destination that could not be opened is not taken.
    Notice notice = "Cannot open " + t.outputName.str() + ": output not changed";
    t.outputSelector = oldSelector;
    t.outputName = oldName;
    if (oldSelector == 0) openPrintFile(t);
    return notice;
}

// Carries out one command; returns what to show until the next one.
Notice carryOutCommand(Terminal& t, uint8_t command) {
    switch (command) {
    case 'Q':
    case kEsc: quitProgram(t);
    case 'L':
        t.localMode = 1;
        // The next byte, typed or received, is interpreted again.
        if (dgState(t) == DgState::DiscardOne) setDgState(t, DgState::Ground);
        t.printPassThrough = 0;
        return {};
    case 'F':
        t.localMode = 0;
        t.halfDuplex = 0;
        return {};
    case 'H':
        t.localMode = 0;
        t.halfDuplex = 1;
        return {};
    case 'B': return baudCommand(t);
    case 'P': parityCommand(t); return {};
    case 'D': digitCommand(t, "Databits?", '5', '8', &PortSettings::dataBits); return {};
    case 'S': digitCommand(t, "Stopbits?", '1', '2', &PortSettings::stopBits); return {};
    case 'C': return portCommand(t);
    case 'X': xonXoffCommand(t); return {};
    case 'W': writeCommand(t); return {};
    case 'T':
        t.terminalType = nextTerminalType(t.terminalType);
        return {};
    case 'N': ask(t, "New line (enter) key: "); return {};
    case 'K': ask(t, "Press the key to define (or Enter to exit): "); return {};
    case 'O': return outputCommand(t);
    default: return {};
    }
}
}  // namespace

void runSetupMode(Terminal& t) {
    pc::Console& con = t.pc.console();
    saveScreenPage(t);
    Notice notice;
    for (;;) {
        drawSetupFrame(t);
        drawSetupStatus(t);
        if (!notice.empty()) {
            placeHardwareCursor(t.pc, kNoticeColumn, kNoticeRow);
            con.write(std::string_view(notice).substr(0, kNoticeLength));
        }
        placeHardwareCursor(t.pc, kPromptColumn, kPromptRow);
        con.write("option? ");
        // Received bytes wait in the ring meanwhile.
        while (!con.keyWaiting()) idleStep(t);
        uint8_t key = con.readKey();
        // An extended key's second code is no command: taken as one, PgDn
        // (81, "Q") would end the session and Up (72, "H") switch duplex.
        if (key == 0) con.readKey();
        t.setupCommand = upperCase(key);
        if (t.setupCommand == 'R') break;
        notice = carryOutCommand(t, t.setupCommand);
    }
    // A port chosen with the port command is the one the terminal goes on with.
    followCurrentPort(t);
    restoreScreenPage(t);
}

}  // namespace zemu
