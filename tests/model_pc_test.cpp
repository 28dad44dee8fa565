// The model PC on its own: memory, UART, PIC, interrupt windows, BIOS and
// DOS services, the end-of-program chain and the console facility.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/machine.h"
#include "support.h"

namespace zemu::test {
namespace {

// The machine comes last because it is built from the members above it, so it is also destroyed
// before them. The line answers as COM1, base 0x3F8.
struct Bench {
    FakeHost host;
    TestDisplay display;
    TestKeyboard keyboard;
    MemoryLine line;
    pc::Machine pc{host, host, display, keyboard};
    Bench() { pc.attachLine(1, &line); }
};

TEST(ModelPc, TextPageAnswersAtBothSegmentsAndStartsBlankIn07) {
    Bench b;
    EXPECT_EQ(b.pc.pointer(0xB000, 0), b.pc.pointer(0xB800, 0));
    EXPECT_EQ(b.pc.peekWord(0xB800, 0), 0x0720);
    // An 80 by 25 page has 2000 cells of two bytes, so offset 3998 is the last cell. 0x0720 is a
    // space in attribute 07.
    EXPECT_EQ(b.pc.peekWord(0xB800, 3998), 0x0720);
}

TEST(ModelPc, BiosTableListsOnlyConnectedPorts) {
    Bench b;
    MemoryLine l4;
    b.pc.attachLine(4, &l4);
    // One word for each port from 40:0 on, so COM4 is at offset 6. Ports without a line read 0.
    EXPECT_EQ(b.pc.peekWord(0x40, 0), 0x3F8);
    EXPECT_EQ(b.pc.peekWord(0x40, 2), 0);
    EXPECT_EQ(b.pc.peekWord(0x40, 4), 0);
    EXPECT_EQ(b.pc.peekWord(0x40, 6), 0x2E8);
    EXPECT_EQ(b.pc.inb(0x2FD), 0xFF);  // nothing answers at COM2
}

TEST(ModelPc, DivisorLatchAndLcrConfigureTheLine) {
    Bench b;
    // Bit 7 of the line control register turns 3F8 and 3F9 into the two halves of the divisor:
    // 115200 / 6 = 19200. The later write of 0x1A clears that bit again as it sets the format.
    b.pc.outb(0x3FB, 0x80);
    b.pc.outb(0x3F8, 6);
    b.pc.outb(0x3F9, 0);
    b.pc.outb(0x3FB, 0x1A);  // 7 data bits, even parity, 1 stop bit
    EXPECT_EQ(b.line.settings.bitsPerSecond(), 19200u);
    EXPECT_EQ(b.line.settings.dataBits, 7);
    EXPECT_EQ(b.line.settings.parity, 'E');
    EXPECT_EQ(b.line.settings.stopBits, 1);
    pc::Regs r;
    r.ax = 0x00E3;  // BIOS: 9600 N 8 1
    b.pc.int14(r);
    EXPECT_EQ(b.line.settings.bitsPerSecond(), 9600u);
    EXPECT_EQ(b.line.settings.parity, 'N');
    b.pc.outb(0x3FC, 0x01);
    EXPECT_TRUE(b.line.dtr);
    EXPECT_FALSE(b.line.rts);
}

TEST(ModelPc, SerialStatusReportsLineAndModemStatus) {
    Bench b;
    b.line.msr = pc::ModemCts | pc::ModemDsr;
    pc::Regs r;
    r.ax = 0x0300;
    b.pc.int14(r);
    // AH 0x60 says the transmitter is empty and no byte has come in; AL 0x30 is CTS (0x10) with
    // DSR (0x20).
    EXPECT_EQ(r.ax, 0x6030);
    r.ax = 0x0300;
    r.dx = 2;  // COM3: not there
    b.pc.int14(r);
    EXPECT_EQ(r.ah(), 0x80);
}

TEST(ModelPc, ReceiveBufferHoldsOneByteAndTheRestWaitsOnTheWire) {
    Bench b;
    b.line.hostSends("abc");
    b.pc.int28();
    EXPECT_EQ(b.pc.inb(0x3FD) & 1, 1);
    // No int28 comes between these reads: taking a byte out is enough for the next one to move in
    // from the wire.
    EXPECT_EQ(b.pc.inb(0x3F8), 'a');
    EXPECT_EQ(b.pc.inb(0x3F8), 'b');
    EXPECT_EQ(b.pc.inb(0x3F8), 'c');
    EXPECT_EQ(b.pc.inb(0x3FD) & 1, 0);
}

// A run gives what that many reads of the receive buffer (each after a
// look at data ready) give: the same bytes, and the UART left the same,
// with pieces, small reads from the line and the divisor latch in.
TEST(ModelPc, ReceiveRunReadsWhatThatManyReadsWould) {
    struct Case {
        size_t piece, chunk, run;
    };
    std::string data;
    // Neighbouring bytes differ by 7 or 8, so a lost, doubled or swapped byte shows up in the
    // comparison.
    for (int i = 0; i < 700; ++i) data += char(i * 7 + i / 13);
    for (Case c : {Case{0, SIZE_MAX, 128}, Case{0, 5, 40}, Case{128, SIZE_MAX, 100}, Case{7, 3, 128}, Case{1, 1, 2},
                   Case{300, 64, 255}}) {
        SCOPED_TRACE(testing::Message() << "piece " << c.piece << " chunk " << c.chunk << " run " << c.run);
        Bench runs, reads;
        std::string viaRuns, viaReads;
        for (Bench* b : {&runs, &reads}) {
            b->line.piece = c.piece;
            b->line.chunk = c.chunk;
            b->line.hostSends(data);
            b->pc.cli();  // nothing delivered: the test is the only reader
        }
        // The limit on passes ends the loop when bytes stop coming; the comparison with data after
        // it then fails.
        for (int pass = 0; pass < 2000 && viaReads.size() < data.size(); ++pass) {
            runs.pc.int28();
            reads.pc.int28();
            uint8_t buf[256];
            size_t n = runs.pc.readReceiveRun(0x3F8, buf, c.run);
            viaRuns.append(reinterpret_cast<char*>(buf), n);
            // Data ready is looked at before each byte, so this side stops at the run length or at
            // an empty buffer, whichever comes first, as the run has to.
            for (size_t k = 0; k < c.run && (reads.pc.inb(0x3FD) & 1); ++k) viaReads += char(reads.pc.inb(0x3F8));
            ASSERT_EQ(viaRuns, viaReads);
            ASSERT_EQ(runs.pc.inb(0x3FD), reads.pc.inb(0x3FD));
        }
        EXPECT_EQ(viaRuns, data);
        // With the divisor latch switched in the receive buffer is not there.
        runs.line.hostSends("z");
        runs.pc.int28();
        uint8_t one[1];
        // 0x83 is 8 data bits with the latch bit set, 0x03 the same without it. The z stays unread
        // through both checks, so neither 0 comes from a lack of data.
        runs.pc.outb(0x3FB, 0x83);
        EXPECT_EQ(runs.pc.readReceiveRun(0x3F8, one, 1), 0u);
        // The exact model has no runs.
        runs.pc.outb(0x3FB, 0x03);
        runs.pc.setExactReceive(true);
        EXPECT_EQ(runs.pc.readReceiveRun(0x3F8, one, 1), 0u);
    }
}

struct Counter {
    Bench* bench;
    int calls = 0;
    bool acknowledge = true;
};

// Reading 3F8 takes the byte that caused the interrupt. Writing 0x20 to port 0x20 is the end of
// interrupt; without it the controller keeps holding the line back.
void countingHandler(void* ctx) {
    auto* c = static_cast<Counter*>(ctx);
    ++c->calls;
    c->bench->pc.inb(0x3F8);
    if (c->acknowledge) c->bench->pc.outb(0x20, 0x20);
}

TEST(ModelPc, InterruptsArriveOnlyWhenEnabledUnmaskedAndNotInService) {
    Bench b;
    Counter c{&b};
    // IRQ4, the line of COM1, comes in at vector 8 + 4 = 0x0C.
    b.pc.setVector(0x0C, b.pc.registerRoutine(&countingHandler, &c));
    b.line.hostSends("xy");
    b.pc.int28();
    EXPECT_EQ(c.calls, 0);  // IER off
    b.pc.outb(0x3F9, 0x01);
    b.pc.outb(0x3FC, 0x08);  // OUT2
    EXPECT_EQ(c.calls, 0);   // still masked
    b.pc.cli();
    b.pc.outb(0x21, 0xA8);  // unmask IRQ4 with IF clear: nothing yet
    EXPECT_EQ(c.calls, 0);
    b.pc.sti();
    EXPECT_EQ(c.calls, 1);  // one interrupt per window
    // The value read does not matter: a port access is itself an interrupt window, and it lets in
    // the one for the second byte.
    b.pc.inb(0x21);
    EXPECT_EQ(c.calls, 2);
    // Without an end of interrupt the line stays in service.
    c.acknowledge = false;
    b.line.hostSends("pq");
    // The handler takes p in call 3 but leaves IRQ4 in service, so q has to wait however many
    // windows open, until the test sends the end of interrupt itself.
    for (int i = 0; i < 5; ++i) b.pc.int28();
    EXPECT_EQ(c.calls, 3);
    b.pc.outb(0x20, 0x20);
    b.pc.inb(0x21);
    EXPECT_EQ(c.calls, 4);
}

TEST(ModelPc, ConsoleServicesAreInterruptWindows) {
    // Two lines raise interrupts at once; each service entry lets one in.
    Bench b;
    MemoryLine com2;
    b.pc.attachLine(2, &com2);
    Counter c{&b};
    pc::FarPtr handler = b.pc.registerRoutine(&countingHandler, &c);
    b.pc.setVector(0x0B, handler);
    b.pc.setVector(0x0C, handler);
    // Base + 1 enables the receive interrupt and base + 4 sets OUT2, which connects the UART to
    // the controller. The mask 0xA0 below has bits 3 and 4 clear, so both IRQ3 and IRQ4 are open.
    for (uint16_t base : {uint16_t(0x3F8), uint16_t(0x2F8)}) {
        b.pc.outb(uint16_t(base + 1), 0x01);
        b.pc.outb(uint16_t(base + 4), 0x08);
    }
    b.keyboard.waitForQuiet = false;
    b.keyboard.type("k");
    b.line.hostSends("1");
    com2.hostSends("2");
    b.pc.cli();
    b.pc.outb(0x21, 0xA0);
    b.pc.int28();  // the key and both bytes arrive; nothing is delivered yet
    b.pc.sti();
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(b.pc.console().readKey(), 'k');
    EXPECT_EQ(c.calls, 2);
}

struct Order {
    pc::Machine* pc;
    std::string* log;
    char name;
    pc::FarPtr previous;
};

// Puts the handler it replaced back in place, which is how the chain goes on to the older one.
void endHandler(void* ctx) {
    auto* o = static_cast<Order*>(ctx);
    *o->log += o->name;
    o->pc->setEndHandler(o->previous);
}

TEST(ModelPc, EndHandlersRunNewestFirstOnEveryEnd) {
    for (int code : {0, 3, 255}) {
        Bench b;
        std::string log;
        Order first{&b.pc, &log, 'A', b.pc.endHandler()};
        b.pc.setEndHandler(b.pc.registerRoutine(&endHandler, &first));
        // The handler in place is read before the new one is set, so B remembers A, and A
        // remembers the machine's own. Both records must live until run has returned, as the
        // handlers get pointers to them.
        Order second{&b.pc, &log, 'B', b.pc.endHandler()};
        b.pc.setEndHandler(b.pc.registerRoutine(&endHandler, &second));
        EXPECT_EQ(b.pc.run([&] { b.pc.dosExit(code); }), code);
        EXPECT_EQ(log, "BA");
    }
    // A failure of the machine itself still runs them, then goes on.
    Bench b;
    std::string log;
    Order only{&b.pc, &log, 'A', b.pc.endHandler()};
    b.pc.setEndHandler(b.pc.registerRoutine(&endHandler, &only));
    EXPECT_THROW(b.pc.run([] { throw std::runtime_error("device gone"); }), std::runtime_error);
    EXPECT_EQ(log, "A");
}

TEST(ModelPc, DosFilesAndDevices) {
    Bench b;
    b.host.files["DATA.TXT"] = "hello";
    uint16_t h = 0;
    ASSERT_EQ(b.pc.dosOpen("DATA.TXT", 2, h), pc::DosOk);
    EXPECT_FALSE(b.pc.dosIsDevice(h));
    uint32_t pos = 0;
    // The arguments are handle, method, offset and the resulting position; method 2 counts from
    // the end, 0 from the start.
    ASSERT_EQ(b.pc.dosSeek(h, 2, 0, pos), pc::DosOk);  // from the end
    EXPECT_EQ(pos, 5u);
    uint16_t n = 0;
    ASSERT_EQ(b.pc.dosWrite(h, reinterpret_cast<const uint8_t*>("!"), 1, n), pc::DosOk);
    ASSERT_EQ(b.pc.dosSeek(h, 0, 2, pos), pc::DosOk);
    EXPECT_EQ(pos, 2u);
    // The file is "hello!" by now and the position 2, so a write of no bytes leaves "he".
    ASSERT_EQ(b.pc.dosWrite(h, nullptr, 0, n), pc::DosOk);  // cuts the file here
    EXPECT_EQ(b.pc.dosClose(h), pc::DosOk);
    EXPECT_EQ(b.host.files["DATA.TXT"], "he");
    EXPECT_EQ(b.pc.dosOpen("MISSING.TXT", 0, h), pc::DosFileNotFound);
    for (const char* dev : {"PRN", "lpt2", "NUL", "COM1", "AUX"}) {
        ASSERT_EQ(b.pc.dosOpen(dev, 1, h), pc::DosOk) << dev;
        EXPECT_TRUE(b.pc.dosIsDevice(h)) << dev;
        b.pc.dosClose(h);
    }
    EXPECT_EQ(b.pc.dosOpen("C:\\ZEMU.EXE", 2, h), pc::DosPathNotFound);  // no drive C here
    b.pc.setDriveC("/c");
    b.host.files["/c/ZEMU.EXE"] = "MZ";
    EXPECT_EQ(b.pc.dosOpen("C:\\ZEMU.EXE", 2, h), pc::DosOk);
}

TEST(Console, WritesAtTheCursorWithLineEndsScrollsAtTheBottomAndRingsTheBell) {
    Bench b;
    pc::Console& con = b.pc.console();
    con.initialise();
    con.clearScreen();
    con.write("ab\r\ncd\a");
    EXPECT_EQ(b.pc.peekWord(0xB800, 0), 0x0761);
    EXPECT_EQ(b.pc.peekWord(0xB800, 160), 0x0763);
    EXPECT_EQ(con.whereX(), 3);
    EXPECT_EQ(con.whereY(), 2);
    EXPECT_EQ(b.display.bells, 1);
    pc::Regs r;
    r.ax = 0x0200;
    r.dx = 0x1800;  // row 25
    b.pc.int10(r);
    con.write("z\r\n");
    // The z went to row 25, and the line feed there moved it to row 24, at 23 * 160. The "cd" of
    // row 2 is now at the top.
    EXPECT_EQ(b.pc.peekWord(0xB800, 23 * 160), 0x077A);  // scrolled up one row
    EXPECT_EQ(b.pc.peekWord(0xB800, 0), 0x0763);
}

TEST(Console, ReadKeyGivesZeroThenTheExtendedCode) {
    Bench b;
    b.keyboard.waitForQuiet = false;
    b.keyboard.press(59);
    b.keyboard.type("x");
    pc::Console& con = b.pc.console();
    // One function key takes two reads, and between them keyWaiting must still be true.
    EXPECT_EQ(con.readKey(), 0);
    EXPECT_TRUE(con.keyWaiting());
    EXPECT_EQ(con.readKey(), 59);
    EXPECT_EQ(con.readKey(), 'x');
}

TEST(Console, ReadLineEchoesAndHonoursBackspace) {
    Bench b;
    b.keyboard.waitForQuiet = false;
    b.keyboard.type("abX\bc\r");
    pc::Console& con = b.pc.console();
    con.clearScreen();
    EXPECT_EQ(con.readLine(), "abc");
    // The backspace takes back the X in column 3, so c lands there, at offset 2 * 2 = 4.
    EXPECT_EQ(b.pc.peekWord(0xB800, 4) & 0xFF, 'c');
    EXPECT_EQ(con.whereY(), 2);
    EXPECT_EQ(con.whereX(), 1);
}

TEST(Console, CtrlBreakEndsAtTheNextOutputWith255) {
    Bench b;
    pc::Console& con = b.pc.console();
    b.keyboard.breakNow = true;
    b.keyboard.type("pending");
    int code = b.pc.run([&] {
        con.clearScreen();
        con.write("x");
        // Reached only if the write comes back, which it must not: the break leaves the program
        // from inside the output.
        ADD_FAILURE() << "went on after Ctrl-Break";
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(b.pc.peekWord(0xB800, 0), 0x075E);  // "^C"
    EXPECT_EQ(b.pc.peekWord(0xB800, 2), 0x0743);
    // The break also throws away the keys typed before it.
    EXPECT_FALSE(b.pc.keyAvailable());
}

}  // namespace
}  // namespace zemu::test
