#include "host/os/terminal_rescue.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace zemu::host {

namespace {
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr size_t kDevices = 4;

struct Device {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios original{};
};

// What a fatal-signal handler may reach: process-wide by necessity,
// written before the handlers are installed and read only by them.
struct Rescue {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios original{};
    char reset[256]{};
    size_t resetLength = 0;
    Device devices[kDevices];
    struct sigaction previous[kFatalCount]{};
    bool installed = false;
};
Rescue gRescue;

void onFatalSignal(int signo, siginfo_t* info, void*) {
    if (gRescue.armed) {
        gRescue.armed = 0;
        if (::write(gRescue.fd, gRescue.reset, gRescue.resetLength) < 0) {
            // nothing more can be done from here
        }
        ::tcsetattr(gRescue.fd, TCSANOW, &gRescue.original);
    }
    for (Device& d : gRescue.devices) {
        if (!d.armed) continue;
        d.armed = 0;
        ::tcsetattr(d.fd, TCSANOW, &d.original);
    }
    // Hand the signal to whoever had it before (the default: die, dump
    // core). A fault happens again when the handler returns; a sent signal
    // (abort) has to be sent again.
    for (size_t i = 0; i < kFatalCount; ++i)
        if (kFatalSignals[i] == signo) sigaction(signo, &gRescue.previous[i], nullptr);
    if (info->si_code <= 0) ::raise(signo);
}

void install() {
    if (gRescue.installed) return;
    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    for (size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &sa, &gRescue.previous[i]);
    gRescue.installed = true;
}

// The handlers go once nothing is left to put back.
void uninstallWhenIdle() {
    if (!gRescue.installed || gRescue.armed) return;
    for (const Device& d : gRescue.devices)
        if (d.armed) return;
    for (size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &gRescue.previous[i], nullptr);
    gRescue.installed = false;
}
}  // namespace

void armTerminalRescue(int fd, const termios& original, std::string_view resetBytes) {
    gRescue.armed = 0;
    gRescue.fd = fd;
    gRescue.original = original;
    gRescue.resetLength = std::min(resetBytes.size(), sizeof gRescue.reset);
    std::memcpy(gRescue.reset, resetBytes.data(), gRescue.resetLength);
    install();
    gRescue.armed = 1;
}

void disarmTerminalRescue() {
    gRescue.armed = 0;
    uninstallWhenIdle();
}

void armDeviceRescue(int fd, const termios& original) {
    for (Device& d : gRescue.devices) {
        if (d.armed) continue;
        d.fd = fd;
        d.original = original;
        install();
        d.armed = 1;
        return;
    }
}

void disarmDeviceRescue(int fd) {
    for (Device& d : gRescue.devices)
        if (d.armed && d.fd == fd) d.armed = 0;
    uninstallWhenIdle();
}

}  // namespace zemu::host
