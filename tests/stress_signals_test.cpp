// SIGTERM, SIGHUP and SIGINT at random moments: while the host floods the
// screen, with set-up mode open, while the shell escape runs. Each ends
// the terminal the way Ctrl-Break does (exit code 255; a signal while the
// shell runs is remembered until it ends), with the user's terminal modes
// and the serial device's settings exactly as they were.
// The host is a pseudo-terminal pair standing in for a serial device.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <random>
#include <thread>

#include "zemu_window.h"

namespace zemu::test {
namespace {

// The far end of the device: floods it with random bytes (never RS F @,
// which would switch the terminal to ANSI for good) and reads whatever the
// terminal answers, until stopped.
class FloodingHost {
public:
    FloodingHost() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = ptsname(master_);
    }
    ~FloodingHost() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
    }
    const std::string& device() const { return slave_; }
    void start(uint32_t seed) {
        thread_ = std::thread([this, seed] {
            std::mt19937 rng(seed);
            char buf[512];
            while (!stop_) {
                for (size_t i = 0; i < sizeof buf; ++i) {
                    buf[i] = char(rng());
                    if (i >= 2 && buf[i - 2] == 0x1E && buf[i - 1] == 'F' && buf[i] == '@') buf[i] = 'A';
                }
                if (::write(master_, buf, sizeof buf) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                while (::read(master_, buf, sizeof buf) > 0) {
                }
            }
        });
    }

private:
    int master_ = -1;
    std::string slave_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string deviceSettings(const std::string& device) { return runProgram({"/bin/stty", "-g", "-F", device}); }

enum class Moment { Drawing, SetupMode, ShellEscape };
const char* nameOf(Moment m) {
    return m == Moment::Drawing ? "drawing" : m == Moment::SetupMode ? "set-up mode" : "shell escape";
}

TEST(StressSignals, BreakSignalsAtRandomMomentsRestoreTerminalAndDevice) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    std::mt19937 rng(1962);
    int restores = 0;
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        for (Moment moment : {Moment::Drawing, Moment::SetupMode, Moment::ShellEscape}) {
            int delayMs = std::uniform_int_distribution<int>(0, 400)(rng);
            SCOPED_TRACE(std::string(strsignal(signo)) + " during " + nameOf(moment) + " after " +
                         std::to_string(delayMs) + " ms");
            FloodingHost host;
            ASSERT_FALSE(host.device().empty());
            std::string before = deviceSettings(host.device());
            ASSERT_FALSE(before.empty());
            ZemuWindow w;
            ASSERT_TRUE(w.start({"--com1=" + host.device(), "--lpt1=/dev/null",
                                 "--shell=echo IN THE SHELL; read answer"}));
            pid_t pid = w.pid();
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(w.running()) << w.tmux().dump();
            host.start(rng());
            if (moment == Moment::SetupMode) {
                w.tmux().sendKeys({"M-0"});
                ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
            } else if (moment == Moment::ShellEscape) {
                w.tmux().sendKeys({"C-M-z"});
                ASSERT_TRUE(w.tmux().waitForText("IN THE SHELL")) << w.tmux().dump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            kill(pid, signo);
            // The shell is the user's until it ends; then the break takes
            // effect (the shell's own Ctrl-C never reaches zemu).
            if (moment == Moment::ShellEscape) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                EXPECT_FALSE(w.exists("exit")) << "ended while the shell ran";
                w.tmux().sendKeys({"Enter"});
            }
            EXPECT_EQ(w.waitForExit(30000), 255) << w.tmux().dump();
            EXPECT_EQ(w.modesBefore(), w.modesAfter()) << "terminal modes differ";
            EXPECT_EQ(deviceSettings(host.device()), before) << "device settings differ";
            restores += 2;
        }
    }
    std::cout << "[ signals  ] " << restores << " restores checked (terminal modes and device settings)\n";
}

// Every signal whose default would end the process ends zemu as Ctrl-Break
// does, through its end path; the faults cannot go that way, but the
// rescue puts everything back before the process dies. Either way the
// terminal and the serial device are exactly as they were.
TEST(StressSignals, EverySignalThatWouldEndAProcessGivesTerminalAndDeviceBack) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    const std::vector<int> breaks = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,  SIGXCPU,
                                     SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};
    const std::vector<int> faults = {SIGSEGV, SIGBUS, SIGABRT, SIGSYS, SIGTRAP};
    std::vector<int> signals = breaks;
    signals.insert(signals.end(), faults.begin(), faults.end());
    for (int signo : signals) {
        SCOPED_TRACE(strsignal(signo));
        bool fault = std::find(faults.begin(), faults.end(), signo) != faults.end();
        FloodingHost host;  // here it only stands for the device
        ASSERT_FALSE(host.device().empty());
        std::string before = deviceSettings(host.device());
        ZemuWindow w;
        ASSERT_TRUE(w.start({"--com1=" + host.device()}));
        pid_t pid = w.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(w.running()) << w.tmux().dump();
        kill(pid, signo);
        // A fault's code is the signal's; a sanitizer's report may fill the screen.
        int code = w.waitForExit();
        if (fault) EXPECT_NE(code, 0);
        else EXPECT_EQ(code, 255) << w.tmux().dump();
        EXPECT_EQ(w.modesBefore(), w.modesAfter()) << "terminal modes differ";
        EXPECT_EQ(deviceSettings(host.device()), before) << "device settings differ";
    }
}

// The shell escape's program has the terminal in a group of its own: the
// Ctrl-C typed there is its own and zemu goes on after it.
TEST(StressSignals, CtrlCTypedInTheShellIsTheShells) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    std::string host = w.write("host.txt", "host text\r\n");
    ASSERT_TRUE(w.start({"--com1=file:" + host, "--shell=echo IN THE SHELL; exec sleep 60"}));
    ASSERT_TRUE(w.running()) << w.tmux().dump();
    w.tmux().sendKeys({"C-M-z"});
    ASSERT_TRUE(w.tmux().waitForText("IN THE SHELL")) << w.tmux().dump();
    w.tmux().sendKeys({"C-c"});
    ASSERT_TRUE(w.tmux().waitForText("host text")) << w.tmux().dump();
    EXPECT_FALSE(w.exists("exit"));
    w.tmux().sendKeys({"M-0"});
    ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
    w.tmux().sendKeys({"q"});
    EXPECT_EQ(w.waitForExit(), 0);
    EXPECT_EQ(w.modesBefore(), w.modesAfter());
}

}  // namespace
}  // namespace zemu::test
