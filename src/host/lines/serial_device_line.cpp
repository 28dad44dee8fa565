/*
 * Drives a terminal device in raw, non-blocking mode with plain reads and writes. current_ holds
 * the settings the device last accepted and is the base for each configure, while original_ and
 * originalModem_ stay as found at opening until restoreDevice puts them back. An end of file or a
 * hard error ends in lost, which sets gone_; from then on reads give nothing, writes swallow their
 * bytes and no more settings are sent.
 */
#include "host/lines/serial_device_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host/os/terminal_rescue.h"

namespace zemu::host {

namespace {
struct SpeedRow {
    double bitsPerSecond;
    speed_t code;
};
constexpr SpeedRow kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134.5, B134},   {150, B150},     {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// How long the end waits for bytes still on their way out.
constexpr int kDrainMs = 500;
}  // namespace

// Speeds are compared by ratio, through the logarithm, not by difference. Divisor 4 gives 28800,
// which is 9600 away from both 19200 and 38400, but the ratio to 38400 is smaller (1.33 against
// 1.5), so B38400 is chosen. Divisor 0 gives about 1.76 and ends at B50.
speed_t deviceSpeed(uint16_t divisor) {
    // The 8250 counts a divisor of 0 as 65536.
    double rate = 115200.0 / (divisor ? divisor : 65536);
    const SpeedRow* best = &kSpeeds[0];
    for (const SpeedRow& r : kSpeeds)
        if (std::fabs(std::log(rate / r.bitsPerSecond)) < std::fabs(std::log(rate / best->bitsPerSecond))) best = &r;
    return best->code;
}

void setLineFormat(termios& t, const pc::LineSettings& s) {
    // Every bit set below is cleared first, so nothing of the former format stays in t; the other
    // flags are kept.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static constexpr tcflag_t kSize[4] = {CS5, CS6, CS7, CS8};
    // Sizes outside 5 to 8 are clamped before indexing: 9 becomes 8, index 3, CS8.
    t.c_cflag |= kSize[(s.dataBits < 5 ? 5 : s.dataBits > 8 ? 8 : s.dataBits) - 5];
    switch (s.parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without.
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    speed_t speed = deviceSpeed(s.divisor);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
}

SerialDeviceLine::SerialDeviceLine(const std::string& path, std::function<void(const std::string&)> notice)
    : path_(path), notice_(std::move(notice)) {
    // O_NONBLOCK keeps the open from waiting for a carrier and lets reads and writes return at
    // once; O_NOCTTY keeps the device from becoming the controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open serial device " + path + ": " + std::strerror(errno));
    // The destructor does not run when a constructor throws, so the descriptor is closed here. The
    // message is built before the call, so close cannot disturb the errno it quotes.
    auto fail = [&](const std::string& why) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(why);
    };
    if (tcgetattr(fd_, &original_) != 0) fail(path + " is not a serial device: " + std::strerror(errno));
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        fail("serial device " + path + " is in use by another program");
    haveModem_ = ioctl(fd_, TIOCMGET, &originalModem_) == 0;
    // Raw bytes both ways: the program does its own flow control and never
    // waits for CTS; the modem lines are read, not obeyed.
    current_ = original_;
    cfmakeraw(&current_);
    current_.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    current_.c_cflag &= ~tcflag_t(CRTSCTS);
    current_.c_cflag |= CREAD | CLOCAL;
    // With 1, an idle read fails with EAGAIN; with 0 it could return 0, which receive takes for a
    // hang-up.
    current_.c_cc[VMIN] = 1;
    current_.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &current_) != 0) fail("cannot set up " + path + ": " + std::strerror(errno));
    // Armed after the last step that can fail, so fail has nothing to disarm.
    armDeviceRescue(fd_, original_);
}

SerialDeviceLine::~SerialDeviceLine() {
    restoreDevice();
    if (fd_ >= 0) ::close(fd_);
}

// The order matters: the break ends first, then queued bytes drain, and only then do the old speed
// and format return, since changing them earlier would garble bytes still leaving. The destructor
// calls this before it closes fd_.
void SerialDeviceLine::restoreDevice() {
    if (restored_ || fd_ < 0) return;
    restored_ = true;
    disarmDeviceRescue(fd_);
    if (gone_) return;
    if (breakOn_) ioctl(fd_, TIOCCBRK);
    // Let what was sent leave at the speed it was sent with, for a while.
    for (int waited = 0; waited < kDrainMs; waited += 10) {
        // At most 50 rounds of 10 ms, fewer when the queue is empty or cannot be asked for; the
        // poll without descriptors is only a sleep.
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) break;
        poll(nullptr, 0, 10);
    }
    tcsetattr(fd_, TCSANOW, &original_);
    if (haveModem_) {
        int bits = originalModem_ & (TIOCM_DTR | TIOCM_RTS);
        int clear = ~originalModem_ & (TIOCM_DTR | TIOCM_RTS);
        if (bits) ioctl(fd_, TIOCMBIS, &bits);
        if (clear) ioctl(fd_, TIOCMBIC, &clear);
    }
}

// The guard keeps the first reason and gives the notice once, whichever of receive, transmit or
// configure meets the loss. An err of 0 stands for an end of file.
void SerialDeviceLine::lost(int err) {
    if (gone_) return;
    gone_ = true;
    reason_ = "serial device " + path_ + " went away (" + (err ? std::strerror(err) : "hung up") + ")";
    if (notice_) notice_(reason_);
}

size_t SerialDeviceLine::receive(uint8_t* buf, size_t cap) {
    if (gone_) return 0;
    for (;;) {
        ssize_t n = ::read(fd_, buf, cap);
        if (n > 0) return size_t(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        lost(n < 0 ? errno : 0);  // a hung-up terminal device reads as end of file
        return 0;
    }
}

size_t SerialDeviceLine::transmit(const uint8_t* buf, size_t n) {
    // Claiming all bytes as sent keeps the caller from holding them for a device that is gone.
    if (gone_) return n;
    if (n == 0) return 0;
    for (;;) {
        ssize_t w = ::write(fd_, buf, n);
        if (w >= 0) return size_t(w);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        lost(errno);
        return n;
    }
}

void SerialDeviceLine::configure(const pc::LineSettings& s) {
    if (gone_) return;
    termios t = current_;
    setLineFormat(t, s);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        if (errno == EIO || errno == ENXIO || errno == ENODEV) lost(errno);
        return;
    }
    // Reached only when the device took the settings, so a refused change leaves current_ as the
    // base for the next one.
    current_ = t;
    if (s.breakOn != breakOn_) {
        ioctl(fd_, s.breakOn ? TIOCSBRK : TIOCCBRK);
        breakOn_ = s.breakOn;
    }
}

void SerialDeviceLine::setModemControl(bool dtr, bool rts) {
    if (gone_) return;
    // Each of the two lines lands in exactly one mask: DTR on and RTS off give on = TIOCM_DTR and
    // off = TIOCM_RTS. Other modem bits are not touched.
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    // A device without modem lines (a pseudo-terminal) just refuses.
    if (on) ioctl(fd_, TIOCMBIS, &on);
    if (off) ioctl(fd_, TIOCMBIC, &off);
}

bool SerialDeviceLine::sendBreak() {
    // The driver lets what was sent before it leave first.
    return !gone_ && tcsendbreak(fd_, 0) == 0;
}

uint8_t SerialDeviceLine::modemStatus() {
    if (gone_) return 0;
    int bits = 0;
    // A device that cannot report its lines counts as connected and ready.
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
    return uint8_t(((bits & TIOCM_CTS) ? pc::ModemCts : 0) | ((bits & TIOCM_DSR) ? pc::ModemDsr : 0) |
                   ((bits & TIOCM_RNG) ? pc::ModemRi : 0) | ((bits & TIOCM_CAR) ? pc::ModemDcd : 0));
}

}  // namespace zemu::host
