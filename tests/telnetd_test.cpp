// The terminal type a real telnet server (Debian's telnetd, on a loopback
// port of the test's own) gives its programs: it tries the names zemu
// offers in turn and takes the first its terminal database has.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "loopback_listener.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

constexpr const char* kTelnetd = "/usr/sbin/telnetd";

// Accepts one connection on 127.0.0.1 and runs argv with it as standard
// input, output and error, as inetd would start telnetd.
class InetdForOne {
public:
    InetdForOne() {
        int p = 0;
        listen_ = listenOnLoopback(p);
        port = std::to_string(p);
    }
    ~InetdForOne() {
        if (server_.joinable()) server_.join();
        if (child_ > 0) {
            kill(child_, SIGKILL);  // gone already, unless it hangs
            waitpid(child_, nullptr, 0);
        }
        ::close(listen_);
    }
    void serve(const std::vector<std::string>& argv) {
        server_ = std::thread([this, argv] {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 15000) <= 0) return;  // the client never came
            int conn = ::accept(listen_, nullptr, nullptr);
            if (conn < 0) return;
            std::vector<char*> a;
            for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                for (int fd : {0, 1, 2}) dup2(conn, fd);
                execv(a[0], a.data());
                _exit(127);
            }
            ::close(conn);
            child_ = pid;
        });
    }
    std::string port;

private:
    int listen_ = -1;
    std::thread server_;
    pid_t child_ = -1;
};

class RealTelnetd : public testing::Test {
protected:
    void SetUp() override {
        if (access(kTelnetd, X_OK) != 0) GTEST_SKIP() << "no telnetd (Debian's inetutils-telnetd)";
        if (access("/usr/share/terminfo/d/d460-dg", R_OK) != 0) GTEST_SKIP() << "no d460-dg (ncurses-term)";
        // What telnetd runs instead of login: it shows the TERM it was given.
        script_ = tempFile("show-term.sh", "#!/bin/sh\necho \"TERM=$TERM\"\nsleep 0.3\n");
        chmod(script_.c_str(), 0755);
    }
    // The screen zemu shows when telnetd (run by argv) has said its piece.
    std::string screenOf(const std::vector<std::string>& argv, const std::vector<std::string>& options = {}) {
        InetdForOne inetd;
        inetd.serve(argv);
        std::vector<std::string> args = {"--headless", "--com1=telnet:127.0.0.1:" + inetd.port, "--exit-on-eof",
                                         "--dump=text"};
        args.insert(args.end(), options.begin(), options.end());
        BinaryResult r = runZemuBinary(args, {}, 10000);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    std::string script_;
};

// telnetd clears its environment (TERMINFO, HOME), so only its system
// database counts.
TEST_F(RealTelnetd, TermIsTheDgModeNameWhereZemuIsNotInstalled) {
    if (access("/etc/terminfo/z/zemu", F_OK) == 0 || access("/usr/share/terminfo/z/zemu", F_OK) == 0 ||
        access("/lib/terminfo/z/zemu", F_OK) == 0)
        GTEST_SKIP() << "zemu's descriptions are installed on this machine";
    std::string screen = screenOf({kTelnetd, "-h", "-E", script_});
    EXPECT_NE(screen.find("TERM=d460-dg\n"), std::string::npos) << screen;
}

// Installed: zemu's compiled entries in /etc/terminfo, which ncurses
// searches first, in a mount namespace of telnetd's own.
TEST_F(RealTelnetd, TermIsZemuWhereItsDescriptionIsInstalled) {
    const std::string mountOver = "mount --bind \"$0\" /etc/terminfo && exec \"$@\"";
    int status = -1;
    runProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", mountOver, ZEMU_TERMINFO_DIR, "/bin/true"}, &status);
    if (status != 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
    struct Case {
        std::vector<std::string> options;
        std::string term;
    } cases[] = {{{}, "zemu"}, {{"--key-set=unix"}, "zemu-unix"}};
    for (const Case& c : cases) {
        std::string screen = screenOf(
            {"/usr/bin/unshare", "-m", "/bin/sh", "-c", mountOver, ZEMU_TERMINFO_DIR, kTelnetd, "-h", "-E", script_},
            c.options);
        EXPECT_NE(screen.find("TERM=" + c.term + "\n"), std::string::npos) << screen;
    }
}

}  // namespace
}  // namespace zemu::test
