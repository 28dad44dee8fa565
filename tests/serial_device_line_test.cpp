// A serial device played by a pseudo-terminal pair: the slave is the
// device zemu opens, the master is the far end of its cable.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "host/lines/serial_device_line.h"
#include "pty_pair.h"
#include "run_binary.h"
#include "support.h"

namespace zemu::test {
namespace {

using host::SerialDeviceLine;

// Drives SerialDeviceLine over a pseudo-terminal: the line opens the slave by its path, while the
// test plays the far end on the master and reads the settings back with termios. Speed and format
// conversion are checked first as plain functions, then a live line's settings, bytes, loss of the
// device and locking, and finally the emulated machine and the whole binary on top of it. The
// device's earlier settings have to return when the line is destroyed or the binary exits.
bool sameSettings(const termios& a, const termios& b) {
    // Compares the fields one by one, because a memcmp of the whole struct would also take in
    // padding and the line discipline.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// The rate is 115200 / divisor: 12 gives 9600 exactly, while 7 gives about 16457, nearer to 19200
// than to 9600. Divisor 0 has no quotient and is expected as B50, not B0, which in termios means
// hang up.
TEST(SerialDeviceLine, SpeedIsTheNearestTheDeviceHas) {
    const std::pair<uint16_t, speed_t> cases[] = {
        {1047, B110}, {384, B300},  {96, B1200},   {12, B9600}, {6, B19200}, {3, B38400},
        {2, B57600},  {1, B115200}, {7, B19200},   {0, B50},
    };
    for (auto [divisor, speed] : cases) EXPECT_EQ(host::deviceSpeed(divisor), speed) << divisor;
}

TEST(SerialDeviceLine, LineFormatBits) {
    struct Case {
        pc::LineSettings s;
        speed_t speed;
        tcflag_t bits;  // CSIZE, parity and stop bits
    };
    const Case cases[] = {
        {{12, 8, 'N', 1, false}, B9600, CS8},
        {{1, 7, 'E', 1, false}, B115200, CS7 | PARENB},
        {{2, 7, 'O', 2, false}, B57600, CS7 | PARENB | PARODD | CSTOPB},
        {{3, 8, 'M', 1, false}, B38400, CS8 | PARENB | PARODD | CMSPAR},
        {{6, 5, 'S', 1, false}, B19200, CS5 | PARENB | CMSPAR},
        {{96, 6, 'N', 2, false}, B1200, CS6 | CSTOPB},
    };
    for (const Case& c : cases) {
        termios t{};
        // Starts with parity, stop and size bits set, so any that setLineFormat fails to clear
        // show up: CS6 merely added to CS7 would read as CS8. CLOCAL and CREAD have to survive.
        t.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CLOCAL | CREAD;
        host::setLineFormat(t, c.s);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.s.divisor;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.s.divisor;
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.bits) << c.s.divisor;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    }
}

TEST(SerialDeviceLine, ProgramSettingsReachTheDeviceAndTheOriginalComesBackExactly) {
    PtyPair pty;
    // A device left in some state of its own by whoever used it last.
    termios original = pty.settings();
    cfsetispeed(&original, B2400);
    cfsetospeed(&original, B2400);
    original.c_cflag = (original.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CRTSCTS;
    original.c_iflag |= IXON | ICRNL;
    original.c_lflag |= ICANON | ECHO;
    original.c_cc[VMIN] = 3;
    original.c_cc[VTIME] = 7;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &original), 0);
    // Read back because the pseudo-terminal may not keep all it was given; the final comparison is
    // with what it really held.
    original = pty.settings();
    {
        // The inner block ends the line's life, and its destructor puts the settings back before
        // they are compared.
        SerialDeviceLine line(pty.path, nullptr);
        termios raw = pty.settings();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
        // XON/XOFF would swallow the bytes 0x11 and 0x13, and ICRNL would turn each carriage
        // return into a line feed.
        EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(raw.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(raw.c_cflag & CLOCAL, 0u);
        // A pseudo-terminal keeps the speed and stop bits it is given but
        // always says 8 data bits without parity (setLineFormat has those).
        for (auto [divisor, stop, speed] : {std::tuple{12, 1, B9600}, {1, 2, B115200}, {3, 1, B38400}}) {
            line.configure({uint16_t(divisor), 8, 'N', uint8_t(stop), false});
            termios t = pty.settings();
            EXPECT_EQ(cfgetospeed(&t), speed) << divisor;
            EXPECT_EQ(cfgetispeed(&t), speed) << divisor;
            EXPECT_EQ(t.c_cflag & CSTOPB, stop == 2 ? CSTOPB : 0u) << divisor;
            EXPECT_EQ(t.c_lflag & ICANON, 0u);
        }
        line.setModemControl(false, true);  // a pseudo-terminal has no modem lines: no harm done
        // With no modem lines to ask, CTS, DSR and DCD are reported as on.
        EXPECT_EQ(line.modemStatus(), pc::ModemCts | pc::ModemDsr | pc::ModemDcd);
    }
    EXPECT_TRUE(sameSettings(pty.settings(), original));
}

TEST(SerialDeviceLine, BytesBothWaysUnchanged) {
    PtyPair pty;
    SerialDeviceLine line(pty.path, nullptr);
    std::string all;
    // All 256 values, so control characters that a terminal in its usual mode would act on or
    // translate are covered.
    for (int b = 0; b < 256; ++b) all += char(b);
    ASSERT_EQ(::write(pty.master, all.data(), all.size()), ssize_t(all.size()));
    EXPECT_EQ(readLineUntil(line, [&](const std::string& s) { return s.size() >= all.size(); }), all);
    ASSERT_TRUE(writeLineAll(line, all));
    EXPECT_EQ(pty.farEndReads(all.size()), all);
}

TEST(SerialDeviceLine, ADeviceThatGoesAwayIsReportedOnce) {
    PtyPair pty;
    std::vector<std::string> notices;
    SerialDeviceLine line(pty.path, [&](const std::string& s) { notices.push_back(s); });
    ::write(pty.master, "last", 4);
    // Read before the master is closed, so the result does not depend on what a hang-up does to
    // bytes still waiting.
    std::string got = readLineFor(line, "last");
    ::close(pty.master);  // the adapter is pulled out
    pty.master = -1;
    got += readLineUntil(line, [](const std::string&) { return false; });
    EXPECT_EQ(got, "last");
    EXPECT_TRUE(line.finished());
    EXPECT_EQ(line.pollFd(), -1);
    // After the loss a byte still counts as taken, so a sender that repeats until everything is
    // accepted comes to an end. The calls below must not raise a second notice either.
    EXPECT_EQ(line.transmit(reinterpret_cast<const uint8_t*>("x"), 1), 1u);
    line.configure(pc::LineSettings{});
    line.setModemControl(true, true);
    EXPECT_EQ(line.modemStatus(), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("serial device " + pty.path + " went away", 0), 0u) << notices[0];
    EXPECT_EQ(line.closedReason(), notices[0]);
}

TEST(SerialDeviceLine, ADeviceInUseIsRefused) {
    PtyPair pty;
    // A flock belongs to the open file description, so this separate open conflicts with the
    // line's own even inside one process.
    int other = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    try {
        SerialDeviceLine line(pty.path, nullptr);
        ADD_FAILURE() << "opened a device another program holds";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "serial device " + pty.path + " is in use by another program");
    }
    ::close(other);
}

TEST(SerialDeviceLine, TheProgramsBiosInitialisationAndDivisorReachTheDevice) {
    PtyPair pty;
    SerialDeviceLine line(pty.path, nullptr);
    FakeHost host;
    TestDisplay display;
    TestKeyboard keyboard;
    pc::Machine m(host, host, display, keyboard);
    m.attachLine(1, &line);
    pc::Regs r;
    // AH = 0 is initialise and AL = 0x9A splits into 100 (1200 baud), 11 (even), 0 (one stop bit)
    // and 10 (7 bits). DX = 0 is the first port, to which the line is attached.
    r.ax = 0x009A;  // 1200 baud, even parity, 1 stop bit, 7 data bits
    r.dx = 0;
    m.int14(r);
    termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B1200));
    // A speed the BIOS table has no code for: the divisor latch directly.
    m.outb(0x3FB, 0x80);
    // Bit 7 of 0x3FB turns 0x3F8 and 0x3F9 into the low and high divisor bytes; without it the 1
    // would be sent as data. Writing 0x03 afterwards clears the bit again and sets 8 data bits.
    m.outb(0x3F8, 1);
    m.outb(0x3F9, 0);
    m.outb(0x3FB, 0x03);
    t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    r.ax = 0x0300;
    m.int14(r);
    // AL holds the modem status for AH = 3; the mask drops the low four bits, which only tell of
    // changes.
    EXPECT_EQ(r.al() & 0xF0, pc::ModemCts | pc::ModemDsr | pc::ModemDcd);
}

TEST(SerialDeviceLine, TheBinaryShowsWhatTheDeviceSentAndGivesItsSettingsBack) {
    PtyPair pty;
    termios original = pty.settings();
    cfsetospeed(&original, B4800);
    cfsetispeed(&original, B4800);
    original.c_lflag |= ICANON | ECHO | ISIG;
    original.c_cc[VMIN] = 5;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &original), 0);
    original = pty.settings();
    // Written before the binary starts; the slave the test holds open keeps the bytes waiting for
    // it.
    ASSERT_EQ(::write(pty.master, "from the device\r\n", 17), 17);
    // No end of file is awaited from a device here, so the scripted keys end the run.
    std::string keys = tempFile("device-keys.txt", "Alt-0 \"Q\"");
    BinaryResult r = runZemuBinary({"--headless", "--com1=" + pty.path, "--keys=" + keys, "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("from the device\n"), std::string::npos) << r.out;
    EXPECT_TRUE(sameSettings(pty.settings(), original));
}

}  // namespace
}  // namespace zemu::test
