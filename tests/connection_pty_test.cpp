// Programs on a pseudo-terminal as the host of a COM port.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/lines/connections.h"
#include "host/lines/pty_line.h"
#include "run_binary.h"
#include "support.h"

namespace zemu::test {
namespace {

using host::ConnectionContext;
using host::makeConnection;

TEST(PtyConnection, ProgramSeesTermWindowSizeAndExtraEnvironment) {
    ConnectionContext c;
    c.environment = {"ZEMU_EXTRA=yes"};
    auto line = makeConnection("exec:echo \"T=$TERM S=$(stty size) E=$ZEMU_EXTRA L=${LINES-unset}\"", c);
    std::string got = readLineFor(*line, "\n");
    EXPECT_NE(got.find("T=zemu S=24 80 E=yes L=unset"), std::string::npos) << got;
}

TEST(PtyConnection, TypedBytesReachTheProgramAndItsAnswerComesBack) {
    auto line = makeConnection("exec:stty -echo; read x; echo \"got:$x\"", {});
    ASSERT_TRUE(writeLineAll(*line, "abc\r"));
    std::string got = readLineFor(*line, "got:");
    got += readLineFor(*line, "\n");
    EXPECT_NE(got.find("got:abc"), std::string::npos) << got;
}

TEST(PtyConnection, EverythingSentBeforeTheEndArrivesThenTheEndIsReportedOnce) {
    std::vector<std::string> notices;
    ConnectionContext c;
    c.notice = [&](const std::string& s) { notices.push_back(s); };
    auto line = makeConnection("exec:head -c 300000 /dev/zero | tr '\\0' x; exit 3", c);
    std::string got = readLineUntil(*line, [](const std::string&) { return false; }, 10000);
    EXPECT_EQ(std::count(got.begin(), got.end(), 'x'), 300000);
    EXPECT_TRUE(line->finished());
    EXPECT_EQ(line->pollFd(), -1);
    EXPECT_EQ(line->closedReason(), "'head -c 300000 /dev/zero | tr '\\0' x;...' has ended (exit status 3)");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], line->closedReason());
    // Bytes typed after the end go nowhere, and nothing is reported again.
    uint8_t b[16];
    EXPECT_EQ(line->transmit(reinterpret_cast<const uint8_t*>("late"), 4), 4u);
    EXPECT_EQ(line->receive(b, sizeof b), 0u);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(line->modemStatus() & pc::ModemDcd, 0);
}

TEST(PtyConnection, ProgramStartsWithDefaultSignalsAndNoneOfOurDescriptors) {
    // What a terminal program commonly sets for itself must not leak into
    // the shell it starts.
    struct sigaction ignore {}, oldPipe{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &oldMask);
    int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
    auto line = makeConnection("exec:grep -E '^Sig(Ign|Blk)' /proc/self/status | tr '\\t' ' '; ls /proc/self/fd | tr '\\n' ' '; echo", {});
    ::close(leaked);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    std::string got = readLineUntil(*line, [](const std::string&) { return false; });
    EXPECT_NE(got.find("SigBlk: 0000000000000000"), std::string::npos) << got;
    EXPECT_NE(got.find("SigIgn: 0000000000000000"), std::string::npos) << got;
    // ls sees its standard descriptors and the one it reads the list with.
    EXPECT_NE(got.find("0 1 2 3 \n"), std::string::npos) << got;
}

TEST(PtyConnection, BareExecRunsTheUsersShell) {
    const char* old = std::getenv("SHELL");
    std::string saved = old ? old : "";
    setenv("SHELL", "/bin/sh", 1);
    std::vector<std::string> notices;
    ConnectionContext c;
    c.notice = [&](const std::string& s) { notices.push_back(s); };
    auto line = makeConnection("exec:", c);
    if (old) setenv("SHELL", saved.c_str(), 1);
    else unsetenv("SHELL");
    ASSERT_TRUE(writeLineAll(*line, "echo \"shell=$0 sum=$((40+2))\"; exit 0\r"));
    std::string got = readLineUntil(*line, [](const std::string&) { return false; });
    EXPECT_NE(got.find("shell=/bin/sh sum=42"), std::string::npos) << got;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "sh has ended (exit status 0)");
}

TEST(PtyConnection, ACommandThatCannotStartIsShownOnItsTerminal) {
    host::PtyProgram p;
    p.argv = {"/nonexistent/zemu-no-such-program"};
    host::PtyLine line(p, nullptr);
    std::string got = readLineUntil(line, [](const std::string&) { return false; });
    EXPECT_NE(got.find("cannot run /nonexistent/zemu-no-such-program: No such file"), std::string::npos) << got;
    EXPECT_NE(line.closedReason().find("exit status 127"), std::string::npos);
}

TEST(PtyConnection, EndingTheLineEndsAProgramThatIgnoresHangUp) {
    host::PtyProgram p;
    p.argv = {"/bin/sh", "-c", "trap '' HUP; echo ready; sleep 30"};
    pid_t pid;
    {
        host::PtyLine line(p, nullptr);
        pid = line.childPid();
        readLineFor(line, "ready");
    }
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(PtyConnection, TheBinaryShowsWhatTheProgramWritesUpToItsEnd) {
    BinaryResult r = runZemuBinary({"--headless", "--com1=exec:printf 'first\\r\\nlast'", "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("first\nlast"), std::string::npos) << r.out;
}

TEST(PtyConnection, LineFeedsReachTheTerminalUntranslated) {
    // A DASHER cursor address to row 11 or column 11 holds the byte 0Ah.
    auto line = makeConnection("exec:printf 'a\\nb\\020\\n\\nc'", {});
    std::string got = readLineFor(*line, "c");
    EXPECT_EQ(got.substr(got.find('a')), "a\nb\x10\n\nc");
}

TEST(PtyConnection, TheDriverExpandsTabsAndSuspendAndWordEraseFollowTheKeySet) {
    // The tab ruler stops only at column 80 and LF also returns the
    // carriage. The DASHER keys Up and Down send Ctrl-W and Ctrl-Z, so with
    // them the driver has no word erase and no suspend; the Unix keys give
    // both back.
    struct Case {
        host::KeySet keys;
        const char* type;
        const char* term;
        const char* susp;
        const char* werase;
    } cases[] = {
        {host::KeySet::Dasher, "D460", "zemu", "<undef>", "<undef>"},
        {host::KeySet::Unix, "D460", "zemu-unix", "^Z", "^W"},
        {host::KeySet::Dasher, "ANSI", "zemu-ansi", "<undef>", "<undef>"},
        {host::KeySet::Unix, "ANSI", "zemu-ansi-unix", "^Z", "^W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        ConnectionContext context;
        context.keySet = c.keys;
        context.terminalType = [&] { return std::string(c.type); };
        auto line = makeConnection("exec:echo \"T=$TERM\"; stty -a | tr ';' '\\n' | grep -E 'susp|werase'; "
                                   "stty -a | grep -oE ' tab3| onlret'; printf 'ab\\tc\\n1234567\\td\\tend\\n'",
                                   context);
        std::string got = readLineFor(*line, "end\n");
        EXPECT_NE(got.find(std::string("T=") + c.term + "\n"), std::string::npos) << got;
        EXPECT_NE(got.find(std::string("susp = ") + c.susp), std::string::npos) << got;
        EXPECT_NE(got.find(std::string("werase = ") + c.werase), std::string::npos) << got;
        EXPECT_NE(got.find(" onlret"), std::string::npos) << got;
        EXPECT_NE(got.find(" tab3"), std::string::npos) << got;
        EXPECT_NE(got.find("\nab      c\n1234567 d       end\n"), std::string::npos) << got;
    }
}

TEST(PtyConnection, TheStartUpStringIsNotTypedIntoALocalProgram) {
    std::string sent = tempFile("sent-exec.bin", "x");
    BinaryResult r = runZemuBinary({"--headless", "--com1=exec:sleep 0.2", "--sent=" + sent, "--exit-on-eof"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(sent, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST(PtyConnection, AProgramWritingScreenfulsAtFullSpeedIsNotSentXoff) {
    // A program reading its terminal raw would take XOFF and XON as typed
    // Ctrl-S and Ctrl-Q (vim starts in visual block mode on a Ctrl-Q).
    std::string sent = tempFile("sent-burst.bin", "x");
    BinaryResult r = runZemuBinary({"--headless", "--com1=exec:head -c 200000 /dev/zero | tr '\\0' x; sleep 0.2",
                                    "--sent=" + sent, "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(sent, std::ios::binary);
    std::string got(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(got.find_first_of("\x13\x11"), std::string::npos) << got.size() << " bytes sent";
    EXPECT_NE(r.out.find(std::string(80, 'x')), std::string::npos);
}

// The program ends but leaves a job in the background that keeps its
// terminal open (`(sleep 300 &); exit` in an interactive shell; here the
// job ignores the hang-up, as such a job escapes it): the end is seen
// when the program ends, with all it wrote, not when the last holder lets go.
TEST(PtyConnection, AProgramThatLeavesABackgroundJobIsSeenToEndAtOnce) {
    struct Case {
        bool wholeProgram;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wholeProgram ? "the binary" : "the line");
        std::string pidFile = tempFile("background.pid", "");
        std::string command = "exec:(trap '' HUP; exec sleep 300) & echo $! > " + pidFile + "; echo last words; exit 0";
        std::string got, reason;
        if (c.wholeProgram) {
            BinaryResult r = runZemuBinary({"--headless", "--com1=" + command, "--exit-on-eof", "--dump=text"}, {},
                                           10000);
            EXPECT_EQ(r.status, 0) << r.err;
            got = r.out;
            reason = r.err;
        } else {
            auto line = makeConnection(command, {});
            got = readLineUntil(*line, [](const std::string&) { return false; }, 10000);
            EXPECT_TRUE(line->finished());
            reason = line->closedReason();
        }
        EXPECT_NE(got.find("last words"), std::string::npos) << got;
        EXPECT_NE(reason.find("has ended (exit status 0)"), std::string::npos) << reason;
        std::ifstream in(pidFile);
        pid_t job = 0;
        ASSERT_TRUE(in >> job);
        EXPECT_EQ(kill(job, 0), 0) << "the job still runs";
        kill(job, SIGTERM);
    }
}

}  // namespace
}  // namespace zemu::test
