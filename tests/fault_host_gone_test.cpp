// The host goes away under a running terminal: the program on the
// pseudo-terminal is killed, the TCP peer resets the connection, the
// serial device disappears. Each time the user is told on row 25, the
// terminal keeps running, and quitting from set-up ends it in order with
// the user's terminal as it was.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "loopback_listener.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

// A TCP server on the loopback that greets one client, then, when told,
// resets the connection (SO_LINGER 0: RST instead of FIN).
class ResettingServer {
public:
    ResettingServer() {
        listener_ = listenOnLoopback(port_);
        if (listener_ < 0) return;
        thread_ = std::thread([this] {
            int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            const char hello[] = "connected to the host\r\n";
            (void)!::write(c, hello, sizeof hello - 1);
            while (!reset_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            linger l{1, 0};
            setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            close(c);
        });
    }
    ~ResettingServer() {
        reset_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    void reset() { reset_ = true; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> reset_{false};
    std::thread thread_;
};

// A pseudo-terminal pair: zemu opens the slave as its serial device.
struct DevicePair {
    int master = -1;
    std::string slave;
    DevicePair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
    }
    ~DevicePair() { remove(); }
    void remove() {
        if (master >= 0) close(master);
        master = -1;
    }
};

void expectNoticeThenOrderlyQuit(ZemuWindow& w, const std::string& notice) {
    ASSERT_TRUE(w.tmux().waitForText(notice)) << w.tmux().dump();
    EXPECT_NE(w.tmux().row(25).find(notice), std::string::npos) << w.tmux().dump();
    // Still a terminal: keys are taken, set-up opens, Q ends it.
    w.tmux().sendKeys({"typed after the end"});
    w.tmux().sendKeys({"M-0"});
    ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
    w.tmux().sendKeys({"q"});
    EXPECT_EQ(w.waitForExit(), 0) << w.tmux().dump();
    EXPECT_EQ(w.modesBefore(), w.modesAfter()) << "terminal modes differ";
}

TEST(FaultHostGone, ProgramOnThePseudoTerminalKilled) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    std::string host = w.write("host.sh", "stty -echo\nprintf 'host is up\\r\\n'\necho $$ > host-pid\nexec sleep 600\n");
    ASSERT_TRUE(w.start({"--com1=exec:sh " + host}));
    ASSERT_TRUE(w.tmux().waitForText("host is up")) << w.tmux().dump();
    ASSERT_TRUE(w.waitForFile("host-pid"));
    kill(pid_t(std::stol(w.read("host-pid"))), SIGKILL);
    expectNoticeThenOrderlyQuit(w, "host.sh' has ended");
}

TEST(FaultHostGone, TcpConnectionReset) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ResettingServer server;
    ASSERT_GT(server.port(), 0);
    ZemuWindow w;
    std::string peer = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(w.start({"--com1=tcp:" + peer}));
    ASSERT_TRUE(w.tmux().waitForText("connected to the host")) << w.tmux().dump();
    server.reset();
    expectNoticeThenOrderlyQuit(w, "connection to " + peer + " lost");
}

TEST(FaultHostGone, SerialDeviceRemoved) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    DevicePair device;
    ASSERT_FALSE(device.slave.empty());
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--com1=" + device.slave}));
    ASSERT_TRUE(w.running()) << w.tmux().dump();
    const char hello[] = "device is there\r\n";
    ASSERT_EQ(::write(device.master, hello, sizeof hello - 1), ssize_t(sizeof hello - 1));
    ASSERT_TRUE(w.tmux().waitForText("device is there")) << w.tmux().dump();
    device.remove();
    expectNoticeThenOrderlyQuit(w, "serial device " + device.slave + " went away");
}

}  // namespace
}  // namespace zemu::test
