// The print output: the three kinds of destination, the append rules of
// the named file, its buffering, failures reported once, and what is kept
// on each way the program ends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/os/posix_host.h"
#include "run_binary.h"
#include "support.h"
#include "terminal/main_loop.h"
#include "terminal/print/print_output.h"
#include "terminal/screen/hardware_cursor.h"
#include "terminal/screen/text_page.h"
#include "terminal/serial/driver.h"
#include "terminal/session/session.h"

namespace zemu::test {
namespace {

// The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop. The
// result holds a NUL and the end-of-file mark 1Ah among its 256 bytes, so comparing whole strings
// shows that no value is dropped, changed or taken as an end.
std::string everyByte() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += char(b);
    return s;
}

// The cast keeps bytes from 80h up positive where char is signed.
void printAll(Terminal& t, std::string_view s) {
    for (char c : s) printByte(t, static_cast<uint8_t>(c));
}

// Only chooses the destination: selector 0 means that the name decides. Nothing is opened until
// the test calls openPrintFile.
void useFile(Rig& rig, const std::string& name) {
    rig.t.outputSelector = 0;
    rig.t.outputName.assign(name);
}

// --- destinations ---------------------------------------------------------

TEST(PrintByte, DeliversTheSameByteOnEveryKindOfDestination) {
    // A positive selector is an LPT number, a negative one a COM number (-2 is COM2), and 0 goes
    // by the name, which may be a disk file or a DOS device. With lpt and com both 0 the bytes are
    // expected in PRINT.TXT.
    struct Case {
        const char* name;
        int16_t selector;
        const char* outputName;
        int lpt, com;  // where a model printer or line is attached
    } cases[] = {
        {"Lpt1ByDefault", 1, "LPT1", 1, 0},
        {"Lpt3", 3, "LPT3", 3, 0},
        {"Com2", -2, "COM2", 0, 2},
        {"DiskFile", 0, "PRINT.TXT", 0, 0},
        {"DosPrinterDevice", 0, "LPT2", 2, 0},
        {"DosSerialDevice", 0, "COM3", 0, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        RecordingPrinter printer, other;
        MemoryLine line, otherLine;
        // Every port but the expected one shares a single catch-all recorder, so a byte sent to a
        // wrong port is caught whichever port it was. The lines start at COM2 because COM1 already
        // carries the rig's own line, which is checked along with them.
        for (int n = 1; n <= 4; ++n) rig.pc.attachPrinter(n, n == k.lpt ? &printer : &other);
        for (int n = 2; n <= 4; ++n) rig.pc.attachLine(n, n == k.com ? &line : &otherLine);
        rig.host.files["PRINT.TXT"] = "";
        rig.t.outputSelector = k.selector;
        rig.t.outputName.assign(k.outputName);
        // Only selector 0 needs an open file; the numbered ports take bytes without one.
        if (k.selector == 0) {
            ASSERT_TRUE(openPrintFile(rig.t));
        }

        printAll(rig.t, everyByte());
        closePrintFile(rig.t);
        rig.pc.int28();  // the model hands its printer and wire buffers on

        std::string delivered = k.lpt ? printer.got : k.com ? line.sent : rig.host.files["PRINT.TXT"];
        EXPECT_EQ(delivered, everyByte());
        EXPECT_EQ(other.got + otherLine.sent + rig.line.sent, "");
        if (k.lpt || k.com) {
            EXPECT_EQ(rig.host.files["PRINT.TXT"], "");
        }
    }
}

TEST(PrintByte, WithoutAFileDestinationTheFileIsNeverOpened) {
    Rig rig;
    rig.host.files["LPT1"] = "";  // a host file of that name must stay untouched
    printAll(rig.t, "abc");
    EXPECT_FALSE(rig.t.printFile.open);
    EXPECT_EQ(rig.host.files["LPT1"], "");
}

// The buffer is followed byte by byte: 127 bytes leave the file empty, 'b' is the 128th and sends
// the whole block, and 'c' waits alone until the flush. A flush must leave the file open for
// further printing.
TEST(PrintByte, ADiskFileIsWrittenIn128ByteBlocksAndADeviceAtOnce) {
    Rig rig;
    rig.host.files["OUT.TXT"] = "";
    useFile(rig, "OUT.TXT");
    ASSERT_TRUE(openPrintFile(rig.t));
    printAll(rig.t, std::string(127, 'a'));
    EXPECT_EQ(rig.host.files["OUT.TXT"], "");
    printAll(rig.t, "bc");
    EXPECT_EQ(rig.host.files["OUT.TXT"], std::string(127, 'a') + "b");
    flushPrintFile(rig.t);
    EXPECT_EQ(rig.host.files["OUT.TXT"], std::string(127, 'a') + "bc");
    EXPECT_TRUE(rig.t.printFile.open);

    // Listing the name among the host's devices is what makes it unbuffered here: one byte arrives
    // without a flush or a close.
    rig.host.devices.push_back("/dev/ttyPRN");
    useFile(rig, "/dev/ttyPRN");
    ASSERT_TRUE(openPrintFile(rig.t));  // the disk file is closed first
    printByte(rig.t, 'x');
    EXPECT_EQ(rig.host.files["/dev/ttyPRN"], "x");
}

// --- appending --------------------------------------------------------------

TEST(OpenPrintFile, AppendsAtTheEndOrAtAnEndOfFileMarkNearIt) {
    // The search covers the last 128 bytes, and the first mark found there is where printing
    // continues, dropping all that followed. In 72 + 1 + 127 = 200 bytes the tail starts at offset
    // 72, right on the mark, so the 127 z's go. In 71 + 1 + 128 = 200 the mark at offset 71 is one
    // byte too early and everything stays. The literal "abc\x1A" "def" is split because d, e and f
    // would otherwise be read as more hex digits of the escape.
    std::string x200(200, 'x');
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"Empty", "", "PQ"},
        {"NoMark", "abc\r\n", "abc\r\nPQ"},
        {"MarkAtTheEnd", "abc\x1A", "abcPQ"},
        {"FirstOfTwoMarks", "abc\x1A" "def\x1A", "abcPQ"},
        {"OnlyMarks", "\x1A\x1A\x1A", "PQ"},
        {"MarkFirstOfTheLast128", std::string(72, 'y') + "\x1A" + std::string(127, 'z'), std::string(72, 'y') + "PQ"},
        {"MarkJustBeforeTheLast128", std::string(71, 'y') + "\x1A" + std::string(128, 'z'),
         std::string(71, 'y') + "\x1A" + std::string(128, 'z') + "PQ"},
        {"MarkDeepInALongFile", x200 + "\x1A" + x200, x200 + "\x1A" + x200 + "PQ"},
        {"MarkNearTheEndOfALongFile", x200 + x200 + "\x1A" + "junk", x200 + x200 + "PQ"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        rig.host.files["LOG.TXT"] = k.before;
        useFile(rig, "LOG.TXT");
        ASSERT_TRUE(openPrintFile(rig.t));
        printAll(rig.t, "PQ");
        // Two bytes do not fill a block, so they reach the file only through this close.
        closePrintFile(rig.t);
        EXPECT_EQ(rig.host.files["LOG.TXT"], k.after);
    }
}

// The same rule on a file of the real file system: the mark at the end must be overwritten by the
// new text, with none left behind or in between.
TEST(OpenPrintFile, ARealFileEndingInAMarkContinuesAtTheMark) {
    std::string path = tempFile("capture.prn", "first line\r\n\x1A");
    host::PosixHost host;
    TestDisplay display;
    TestKeyboard keyboard;
    pc::Machine machine(host, host.events, display, keyboard);
    Terminal t(machine);
    t.outputSelector = 0;
    t.outputName.assign("P.PRN");
    // The alias leads the DOS name to the temporary file's real path, so it has to be in place
    // before the open.
    machine.setFileAlias("P.PRN", path);
    ASSERT_TRUE(openPrintFile(t));
    printAll(t, "second\r\n");
    closePrintFile(t);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first line\r\nsecond\r\n");
}

TEST(OpenPrintFile, TakesTheNameWithoutTheBlanksAroundIt) {
    Rig rig;
    rig.host.files["OUT.TXT"] = "";
    useFile(rig, " OUT.TXT ");  // as a definition file's value arrives
    ASSERT_TRUE(openPrintFile(rig.t));
    printByte(rig.t, 'k');
    closePrintFile(rig.t);
    EXPECT_EQ(rig.host.files["OUT.TXT"], "k");
    // The blanks are dropped for the open alone; the stored setting keeps them.
    EXPECT_EQ(rig.t.outputName.str(), " OUT.TXT ");
}

// --- failures -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* outputName;
    const char* message;
};

// The first three messages come from opening and the last two from writing, so both ways into the
// report are covered. NEW.TXT and the D: name fail because prepare makes no such files, and LPT4
// because no printer is attached to it.
const FailureCase kFailures[] = {
    {"MissingFileIsNotCreated", "NEW.TXT", "Print file not found: NEW.TXT"},
    {"ReadOnlyFile", "RO.TXT", "Cannot open print file: RO.TXT"},
    {"UnknownDrive", "D:\\OUT.TXT", "Print file not found: D:\\OUT.TXT"},
    {"WriteFailsOnDisk", "FULL.TXT", "Cannot write print file: FULL.TXT"},
    {"DeviceWithoutPrinter", "LPT4", "Cannot write print file: LPT4"},
};

class PrintFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    void prepare(Rig& rig) {
        rig.host.files["RO.TXT"] = "keep";
        rig.host.readOnly.push_back("RO.TXT");
        rig.host.files["FULL.TXT"] = "old";
        rig.host.failingWrites.push_back("FULL.TXT");
        useFile(rig, GetParam().outputName);
    }
    // The result of the open is ignored on purpose, since printing has to be harmless after a
    // failed one. The 300 bytes make two full blocks of 128 and a rest of 44 for the close, so a
    // failing disk file has several chances to report twice.
    void openAndPrint(Rig& rig) {
        openPrintFile(rig.t);
        printAll(rig.t, std::string(300, 'p'));
        closePrintFile(rig.t);
    }
};

// Comparing the whole of standard error, not searching it, is what proves that there is one
// warning and no more.
TEST_P(PrintFailure, AtStartUpIsOneWarningOnStandardError) {
    Rig rig;
    prepare(rig);
    openAndPrint(rig);
    EXPECT_EQ(rig.host.standardError, std::string("\t --> Warning: ") + GetParam().message + "\r\n");
    EXPECT_FALSE(rig.host.files.count("NEW.TXT"));
    EXPECT_EQ(rig.host.files["RO.TXT"], "keep");
    EXPECT_EQ(rig.t.exitStatus, 0);  // the terminal goes on
}

TEST_P(PrintFailure, WhileRunningIsShownOnceOnRow25) {
    Rig rig;
    prepare(rig);
    // This flag moves the reports from standard error to the screen.
    rig.t.printReportsOnScreen = true;
    // The prompt starts in column 50, so the report has columns 1 to 49: it must be padded with
    // blanks to that width and leave the prompt intact.
    placeHardwareCursor(rig.pc, 50, 25);
    rig.pc.console().write("[press ALT 0 for SETUP/QUIT]");
    openAndPrint(rig);
    std::string shown = GetParam().message;
    EXPECT_EQ(rig.row(25), shown + std::string(49 - shown.size(), ' ') + "[press ALT 0 for SETUP/QUIT]");
    // A cell holds its attribute in the high byte and its character in the low one; 70h is reverse
    // video.
    EXPECT_EQ(rig.cell(1, 25), 0x7000 | uint8_t(shown[0]));
    EXPECT_EQ(rig.host.standardError, "");
    // Cleared by the host, it does not come back for later bytes.
    for (int c = 1; c <= 49; ++c) writeCell(rig.t, cellOffset(unsigned(c), 25), 0x0720);
    printAll(rig.t, "more");
    EXPECT_EQ(rig.row(25).substr(0, 49), std::string(49, ' '));
}

// Opening again counts as a new destination even under the same name, so two rounds give two
// warnings, while the many bytes within a round add none.
TEST_P(PrintFailure, IsReportedAgainForANewDestinationOnly) {
    Rig rig;
    prepare(rig);
    openAndPrint(rig);
    openAndPrint(rig);
    std::string line = std::string("\t --> Warning: ") + GetParam().message + "\r\n";
    EXPECT_EQ(rig.host.standardError, line + line);
}

// The suffix of a test's name may hold only letters, digits and underscores, which is why the
// table's names are written as single words.
INSTANTIATE_TEST_SUITE_P(Print, PrintFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Both levels must end with code 7, which shows that the program got past the failed open and the
// printed byte to its own exit. Level 1 leaves standard error empty; level 4 still writes the
// warning but does not act on it by ending.
TEST(PrintFailureReport, IsSilentWhenReportsAreSuppressedAndNeverEndsTheProgram) {
    for (uint8_t level : {1, 4}) {
        Rig rig;
        rig.t.messageClass2 = level;  // "I", then "A", which would end the program
        useFile(rig, "NONE.TXT");
        int code = rig.pc.run([&] {
            EXPECT_FALSE(openPrintFile(rig.t));
            printByte(rig.t, 'a');
            rig.pc.dosExit(7);
        });
        EXPECT_EQ(code, 7) << int(level);
        EXPECT_EQ(rig.host.standardError.empty(), level == 1) << rig.host.standardError;
    }
}

// --- ends of the program ------------------------------------------------------

TEST(PrintEnd, BufferedBytesReachTheFileOnEveryEndPath) {
    enum class End { Quit, CtrlBreak, Exit, Halt };
    struct Case {
        const char* name;
        End end;
        int code;
    } cases[] = {
        {"Quit", End::Quit, 0},
        {"CtrlBreak", End::CtrlBreak, 255},
        {"ExitWithoutQuit", End::Exit, 3},
        {"HaltThenReset", End::Halt, 255},
    };
    for (const auto& k : cases) {
        // The print file and the serial driver both have work to do at the end, so each path is
        // tried with either one set up first. Neither order may lose the bytes or leave the
        // interrupt vector changed.
        for (bool openedFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << k.name << (openedFirst ? " opened before" : " opened after")
                                              << " the serial driver");
            Rig rig;
            rig.host.files["OUT.TXT"] = "old\x1A";
            useFile(rig, "OUT.TXT");
            pc::FarPtr vector = rig.pc.vector(0x0C);
            int code = rig.pc.run([&] {
                if (openedFirst) openPrintFile(rig.t);
                rig.install();
                if (!openedFirst) openPrintFile(rig.t);
                // Three bytes are far less than a block, so they are still in the buffer when the
                // program ends and only the end handling can save them.
                printAll(rig.t, "new");
                // Quit and Exit have no break because their calls are not expected to return. The
                // two break cases differ in where the key is noticed: in a console poll or in a
                // halted machine.
                switch (k.end) {
                case End::Quit: quitProgram(rig.t);
                case End::CtrlBreak:
                    rig.keyboard.breakNow = true;
                    rig.pc.console().keyWaiting();
                    break;
                case End::Exit: rig.pc.dosExit(3);
                case End::Halt:
                    rig.keyboard.breakNow = true;
                    rig.pc.halt();
                }
                ADD_FAILURE() << "the program did not end";
            });
            EXPECT_EQ(code, k.code);
            EXPECT_EQ(rig.host.files["OUT.TXT"], "oldnew");
            EXPECT_EQ(rig.pc.vector(0x0C), vector);  // the serial port was given back too
            // A null handler shows that both parts have taken themselves off the end chain.
            EXPECT_EQ(rig.pc.endHandler(), pc::FarPtr{});
        }
    }
}

// Nothing is printed here, yet both marks are gone afterwards: opening alone cuts the file back to
// "kept".
TEST(PrintEnd, WholeProgramOpensAtStartUpAndClosesAtTheEnd) {
    Rig rig;
    rig.host.files["CAPTURE.TXT"] = "kept\x1A\x1A";
    useFile(rig, "CAPTURE.TXT");
    rig.line.hostSends("hello");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.host.files["CAPTURE.TXT"], "kept");
    EXPECT_EQ(rig.host.standardError, "");
    EXPECT_EQ(rig.endRow(1), "hello");
}

TEST(PrintEnd, WholeProgramWithAMissingFileWarnsOnceAndRuns) {
    Rig rig;
    useFile(rig, "NOFILE.TXT");
    rig.line.hostSends("hello");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.host.standardError, "\t --> Warning: Print file not found: NOFILE.TXT\r\n");
    EXPECT_EQ(rig.line.sent, ",");
    EXPECT_EQ(rig.endRow(1), "hello");
}

// --- no printer ------------------------------------------------------------

// A port with nothing attached: each print still ends with its ACK, the
// BIOS reports a time-out, and the binding hears of it once per port,
// whether the default LPT1 or a port chosen in set-up is printed to.
TEST(NoPrinter, PrintsGoNowhereAndAreToldOncePerPort) {
    // Three prints in one go: 1Eh 'L' twice, then 01h. Each is answered by one 06h, though the
    // missing printer is told of only once.
    const std::string kPrints = bytes({0x1E, 'L', 0x1E, 'L', 0x01});
    for (bool viaSetUp : {false, true}) {
        SCOPED_TRACE(viaSetUp ? "LPT2 chosen in set-up" : "the default LPT1");
        Rig rig;
        std::vector<int> told;
        rig.pc.onNoPrinter = [&](int lpt) { told.push_back(lpt); };
        if (viaSetUp) {
            rig.keyboard.press(129);  // Alt-0
            rig.keyboard.type("OLPT2\rR");
            // The host's prints are held back until R is about to be read, after LPT2 has been
            // entered; sent earlier, they could go to LPT1.
            rig.keyboard.beforeKey = [&](const pc::KeyCode& k) {
                if (k.ch == 'R') rig.line.hostSends(kPrints);
            };
        } else {
            rig.line.hostSends(kPrints);
        }
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(told, std::vector<int>{viaSetUp ? 2 : 1});
        EXPECT_EQ(rig.line.sent, ",\x06\x06\x06");
        pc::Regs r;
        // Function 0 in AH prints the character in AL, here 'A'. DX counts ports from 0, so LPT2
        // is 1.
        r.ax = 0x0041;
        r.dx = viaSetUp ? 1 : 0;
        rig.pc.int17(r);
        EXPECT_TRUE(r.ah() & 0x01) << "time-out";
    }
}

}  // namespace
}  // namespace zemu::test
