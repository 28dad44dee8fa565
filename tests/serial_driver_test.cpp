// The serial driver on the model PC: set-up of the UART and PIC, the
// receive ring and its XON/XOFF rule, the transmit rules and the restore.
#include <gtest/gtest.h>

#include "support.h"
#include "terminal/emulation/transmit.h"
#include "terminal/main_loop.h"
#include "terminal/serial/driver.h"

namespace zemu::test {
namespace {

TEST(BiosInitByte, EncodesSpeedParityStopAndDataBits) {
    struct Case {
        double baud;
        char parity;
        int data, stop;
        uint8_t expected;
    } cases[] = {
        {9600, 'N', 8, 1, 0xE3}, {1200, 'E', 7, 1, 0x9A}, {19200, 'N', 8, 1, 0xE3},
        {110, 'M', 5, 2, 0x14},  {300, 'S', 8, 1, 0x43},  {4800, 'o', 7, 2, 0xCE},
    };
    for (const auto& c : cases) {
        PortSettings p;
        p.baud = c.baud;
        p.parity = c.parity;
        p.dataBits = uint8_t(c.data);
        p.stopBits = uint8_t(c.stop);
        EXPECT_EQ(biosInitByte(p), c.expected) << c.baud << c.parity;
    }
}

struct PortCase {
    int port;
    uint8_t vector;
    uint8_t maskBit;
};

class InstallOnPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(InstallOnPort, UsesItsVectorAndMaskBitAndRestoresEverything) {
    auto [port, vec, bit] = GetParam();
    Rig rig;
    MemoryLine other;
    rig.pc.attachLine(port, port == 1 ? &rig.line : &other);
    rig.pc.outb(0x21, 0xB8 | 0x18);  // both serial IRQs masked at first
    uint16_t base = pc::Machine::kComBase[port - 1];
    rig.pc.outb(uint16_t(base + 3), 0x1B);
    rig.pc.outb(uint16_t(base + 4), 0x01);
    pc::FarPtr before = rig.pc.vector(vec);

    ASSERT_TRUE(installSerialDriver(rig.t, port));
    EXPECT_EQ(rig.t.uartBase, base);
    EXPECT_EQ(rig.pc.vector(vec), rig.t.receiveHandler);
    EXPECT_EQ(rig.pc.inb(0x21) & bit, 0);
    EXPECT_EQ(rig.pc.inb(uint16_t(base + 1)), 0x01);
    EXPECT_EQ(rig.pc.inb(uint16_t(base + 4)), 0x0B);

    // Re-initialising and re-installing must not change what is given back.
    initSerialPort(rig.t, port);
    installSerialDriver(rig.t, port);
    rig.pc.run([] {});
    EXPECT_EQ(rig.pc.vector(vec), before);
    EXPECT_EQ(rig.pc.inb(0x21), 0xB8 | 0x18);
    EXPECT_EQ(rig.pc.inb(uint16_t(base + 1)), 0x00);
    EXPECT_EQ(rig.pc.inb(uint16_t(base + 3)), 0x1B);
    EXPECT_EQ(rig.pc.inb(uint16_t(base + 4)), 0x01);
    EXPECT_EQ(rig.pc.endHandler(), pc::FarPtr{});
}

INSTANTIATE_TEST_SUITE_P(Ports, InstallOnPort,
                         ::testing::Values(PortCase{1, 0x0C, 0x10}, PortCase{2, 0x0B, 0x08},
                                           PortCase{3, 0x0B, 0x08}, PortCase{4, 0x0B, 0x08}));

TEST(SerialDriver, DefaultsProgramTheLineAt9600N81WithDtrAndRts) {
    Rig rig;
    rig.install();
    EXPECT_EQ(rig.line.settings.bitsPerSecond(), 9600u);
    EXPECT_EQ(rig.line.settings.dataBits, 8);
    EXPECT_EQ(rig.line.settings.parity, 'N');
    EXPECT_EQ(rig.line.settings.stopBits, 1);
    EXPECT_TRUE(rig.line.dtr);
    EXPECT_TRUE(rig.line.rts);
}

TEST(SerialDriver, SpeedsTheBiosCannotNameGetTheirOwnDivisor) {
    for (double baud : {19200.0, 38400.0, 57600.0, 115200.0, 50.0, 1800.0, 2400.0}) {
        Rig rig;
        rig.t.portTable[1].baud = baud;
        rig.install();
        EXPECT_EQ(rig.line.settings.bitsPerSecond(), unsigned(baud)) << baud;
        EXPECT_EQ(rig.line.settings.dataBits, 8) << baud;
    }
}

TEST(SerialDriver, PortWithoutConnectionIsRefusedAndUntouched) {
    Rig rig;
    EXPECT_FALSE(installSerialDriver(rig.t, 3));
    EXPECT_EQ(rig.pc.vector(0x0B), pc::Machine::kBiosIret);
    EXPECT_EQ(rig.pc.endHandler(), pc::FarPtr{});
}

TEST(SerialDriver, StartUpOnAPortWithoutConnectionEndsWithAClearMessage) {
    Rig rig;
    rig.t.currentPort = 3;
    EXPECT_NE(rig.run(), 0);
    EXPECT_NE(rig.host.standardError.find("COM3 has no connection"), std::string::npos);
    EXPECT_NE(rig.host.standardError.find("--com3"), std::string::npos);
    EXPECT_EQ(rig.pc.vector(0x0B), pc::Machine::kBiosIret);
}

// Drains the ring the way the main loop does.
std::string drain(Rig& rig) {
    std::string got;
    while (receivePending(rig.t)) got += char(takeReceivedByte(rig.t));
    return got;
}

TEST(ReceiveRing, XoffWithThe200thByteAndXonWhenEmpty) {
    // The same with one interrupt per byte and with runs: bytes that
    // arrive while nobody takes them come one per interrupt on both.
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact" : "runs");
        Rig rig;
        rig.pc.setExactReceive(exact);
        rig.install();
        std::string data;
        for (int i = 0; i < 199; ++i) data += char('A' + i % 26);
        rig.line.hostSends(data);
        rig.settle();  // the line delivers; the interrupts fill the ring
        // Some of the bytes are taken before the 200th arrives: it still counts.
        std::string got;
        for (int i = 0; i < 50; ++i) got += char(takeReceivedByte(rig.t));
        EXPECT_EQ(rig.line.sent.find('\x13'), std::string::npos);
        rig.line.hostSends("Z");
        rig.settle();
        EXPECT_EQ(rig.line.sent, "\x13");
        got += drain(rig);
        rig.pc.int28();
        EXPECT_EQ(rig.line.sent, "\x13\x11");
        EXPECT_EQ(got, data + "Z");
    }
}

TEST(ReceiveRing, ALineThatHandsOverPiecesIsReadWholeAndAskedForNoXoff) {
    // A burst read at once: delivered a byte per interrupt as it came, the
    // ring never runs empty and XOFF goes out; let in pieces, it empties
    // between them. In runs the ring runs empty after each.
    struct Case {
        size_t piece;
        bool exact;
        bool xoff;
    };
    for (Case c : {Case{0, true, true}, Case{128, true, false}, Case{0, false, false}, Case{128, false, false}}) {
        SCOPED_TRACE(c.exact ? "exact" : "runs");
        Rig rig;
        rig.pc.setExactReceive(c.exact);
        rig.line.piece = c.piece;
        std::string data;
        for (int i = 0; i < 20; ++i) data += "line " + std::to_string(10 + i) + std::string(40, 'x') + "\r\n";
        rig.line.hostSends(data);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.line.sent.find('\x13') != std::string::npos, c.xoff) << c.piece;
        EXPECT_EQ(rig.line.dataReads, 1) << c.piece;
        EXPECT_EQ(rig.endRow(1), "line 10" + std::string(40, 'x')) << c.piece;
        EXPECT_EQ(rig.endRow(20), "line 29" + std::string(40, 'x')) << c.piece;
    }
}

TEST(ReceiveRing, KeepsFillingWhileAChildProgramRuns) {
    Rig rig;
    rig.install();
    std::string data;
    for (int i = 0; i < 400; ++i) data += char('a' + i % 26);
    std::string sentDuring;
    size_t ringDuring = 0;
    rig.host.onExecute = [&] {
        rig.line.hostSends(data);
        for (int i = 0; i < 10; ++i) rig.host.serviceDuringExecute();
        sentDuring = rig.line.sent;
        ringDuring = uint8_t(rig.t.ring.head - rig.t.ring.tail);
    };
    rig.pc.dosExec("C:\\COMMAND.COM", "");
    EXPECT_EQ(sentDuring, "\x13");  // the host is held off while the child runs
    EXPECT_EQ(ringDuring, 255u);
    rig.settle();
    EXPECT_EQ(drain(rig), data);
}

TEST(ReceiveRing, BurstLargerThanTheRingArrivesCompleteAndInOrder) {
    Rig rig;
    rig.install();
    std::string data;
    for (int i = 0; i < 1000; ++i) data += char(i * 7 + i / 256);
    rig.line.hostSends(data);
    // Nobody drains for a while (set-up mode): the ring fills and holds.
    rig.settle();
    EXPECT_EQ(rig.t.ring.head, 255);
    std::string got;
    while (got.size() < data.size()) {
        got += drain(rig);
        rig.settle();
    }
    EXPECT_EQ(got, data);
}

TEST(SendByte, LocalModeEmulatesInsteadOfSending) {
    Rig rig;
    rig.install();
    rig.t.localMode = 1;
    sendByte(rig.t, 'x');
    sendByte(rig.t, 'y');
    rig.pc.int28();
    EXPECT_EQ(rig.line.sent, "");
    EXPECT_EQ(rig.row(1), "xy");
}

TEST(SendByte, HalfDuplexSendsAndEchoesExceptXoff) {
    Rig rig;
    rig.install();
    rig.t.halfDuplex = 1;
    sendByte(rig.t, 'x');
    sendByte(rig.t, 0x13);
    rig.pc.int28();
    EXPECT_EQ(rig.line.sent, "x\x13");
    EXPECT_EQ(rig.row(1), "x");
}

TEST(SendByte, TypedXoffIsEmulatedInLocalModeAndNeverEchoedInHalfDuplex) {
    // 13h reaching the DG interpreter turns roll off: that shows the echo.
    struct Case {
        uint8_t local, half;
        std::string sent;
        uint8_t rollAfter;
    } cases[] = {{0, 0, "\x13", 1}, {1, 0, "", 0}, {0, 1, "\x13", 1}, {1, 1, "", 0}};
    for (const auto& c : cases) {
        Rig rig;
        rig.install();
        rig.t.localMode = c.local;
        rig.t.halfDuplex = c.half;
        sendByte(rig.t, 0x13);
        rig.pc.int28();
        EXPECT_EQ(rig.line.sent, c.sent) << int(c.local) << int(c.half);
        EXPECT_EQ(rig.t.rollEnabled, c.rollAfter) << int(c.local) << int(c.half);
    }
}

TEST(SendByte, DrainsReceivedBytesWhileTheTransmitterIsBusy) {
    Rig rig;
    rig.install();
    rig.line.hostSends("abc");
    rig.settle();
    // Fill the transmit side; the line then refuses three more times.
    rig.line.busyTransmits = 1 << 30;
    for (int i = 0; i < 5000; ++i) rig.pc.outb(rig.t.uartBase, '.');
    rig.line.busyTransmits = 100;
    sendByte(rig.t, '!');
    EXPECT_EQ(rig.row(1), "abc");
    rig.pc.int28();
    EXPECT_EQ(rig.line.sent.back(), '!');
}

// A line the machine can wait on (the fake host's wait only counts).
struct WaitableLine : MemoryLine {
    int pollFd() const override { return 99; }
};

TEST(SendByte, ReceivedBytesFlowWithoutWaitingWhileTheTransmitterIsStuck) {
    Rig rig;
    WaitableLine line;
    rig.pc.attachLine(1, &line);
    rig.install();
    line.busyTransmits = 1 << 30;  // the host stops reading
    for (int i = 0; i < 5000; ++i) rig.pc.outb(rig.t.uartBase, '.');
    std::string row = "the quick brown fox jumps over the lazy dog";
    std::string text = row + "\r\n" + row + "\r\n" + row + "\r\n";
    line.hostSends(text);
    int waitsWithBytesWaiting = 0;
    rig.host.onWait = [&] {
        if (!rig.pc.uart(1)->receiveIdle()) ++waitsWithBytesWaiting;
        if (line.pos == text.size() && rig.pc.uart(1)->receiveIdle() && !receivePending(rig.t))
            line.busyTransmits = 0;  // everything is on the screen: the host reads again
    };
    sendByte(rig.t, '!');
    EXPECT_EQ(waitsWithBytesWaiting, 0);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(rig.row(r), row);
    rig.pc.int28();
    EXPECT_EQ(line.sent.back(), '!');
}

TEST(SendByte, NestingIsBoundedAndKeepsTheOrder) {
    Rig rig;
    rig.install();
    rig.t.sendNesting = kMaxSendNesting;  // as deep as it may go
    rig.line.hostSends("q");
    rig.settle();
    rig.line.busyTransmits = 1 << 30;
    for (int i = 0; i < 5000; ++i) rig.pc.outb(rig.t.uartBase, '.');
    rig.line.busyTransmits = 2;
    sendByte(rig.t, '!');
    // Past the bound nothing is drained: the byte is still waiting, in order.
    EXPECT_TRUE(receivePending(rig.t));
    EXPECT_EQ(rig.row(1), "");
}

TEST(ExitOnEof, AnEndFoundWhileIdlingEndsTheRunInsteadOfWaiting) {
    Rig rig;
    // A socket: polled, quiet for a while after the last data, and its end
    // shows only when a read finds it.
    rig.line.fd = 99;
    rig.line.endOnlyWhenRead = true;
    rig.line.quietReadsBeforeEnd = 3;
    rig.line.hostSends("last words");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.host.waitsForSignalOnly, 0) << rig.host.waits;
    EXPECT_EQ(rig.endRow(1), "last words");
}

TEST(ExitOnEof, APortNotInUseDoesNotHoldTheEndBack) {
    Rig rig;
    MemoryLine other;
    other.hostSends("never read");
    rig.pc.attachLine(2, &other);
    rig.line.hostSends("on one");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.endRow(1), "on one");
}

// The driver serves COM2; a byte waits in COM1's UART that nobody will
// ever take. Scripted keys wait for quiet lines, and must not wait for it.
TEST(ExitOnEof, AByteNobodyTakesDoesNotHoldScriptedKeysBack) {
    Rig rig;
    MemoryLine com2;
    rig.pc.attachLine(2, &com2);
    rig.line.hostSends("x");
    rig.pc.setArguments({"/C2"});
    rig.keyboard.type("ab");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(com2.sent, ",ab");
}

TEST(Program, FirstByteSentIsTheStartUpString) {
    Rig rig;
    EXPECT_EQ(rig.run(), 0);
    ASSERT_FALSE(rig.line.sent.empty());
    EXPECT_EQ(rig.line.sent[0], ',');
}

TEST(Program, HostTextAppearsAndTheHintSitsOnRow25) {
    Rig rig;
    rig.line.hostSends("Hello\r\nworld");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.endRow(1), "Hello");
    EXPECT_EQ(rig.endRow(2), "world");
    EXPECT_EQ(rig.endRow(25), std::string(49, ' ') + "[press ALT 0 for SETUP/QUIT]");
}

TEST(Program, AWaitingKeyIsSentBeforeTheRingIsDrained) {
    Rig rig;
    // In local mode each key lands on the screen when it is sent, so the
    // screen shows the order: a key, then the whole ring, then the next key.
    rig.t.localMode = 1;
    rig.keyboard.waitForQuiet = false;
    rig.keyboard.type("ab");
    // The host's bytes arrive together with the keys, once the loop runs.
    rig.line.beforeReceive = [&](MemoryLine& l) {
        if (rig.t.savedCursorShape && l.incoming.empty()) l.hostSends("xyz");  // main loop running
    };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.endRow(1), ",axyzb");
}

TEST(Program, EndingWhileXoffIsInForceLeavesTheHostStopped) {
    Rig rig;
    rig.keyboard.press(129);  // set-up: the ring is not drained meanwhile
    rig.keyboard.type("TQ");
    rig.keyboard.beforeKey = [&](const pc::KeyCode& k) {
        if (k.ch == 'T') rig.line.hostSends(std::string(220, 'h'));
    };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.line.sent, ",\x13");  // no XON at the end
    EXPECT_EQ(rig.t.xoffSent, 1);
}

TEST(Program, CtrlBreakEndsWith255AndRestoresThePort) {
    Rig rig;
    rig.keyboard.type("a");
    rig.keyboard.beforeKey = [&](const pc::KeyCode&) { rig.keyboard.breakNow = true; };
    rig.t.exitOnEof = false;
    EXPECT_EQ(rig.run(), 255);
    EXPECT_EQ(rig.pc.vector(0x0C), pc::Machine::kBiosIret);
    EXPECT_EQ(rig.pc.inb(0x21), 0xB8);
    EXPECT_EQ(rig.pc.inb(0x3F9), 0x00);
}

}  // namespace
}  // namespace zemu::test
