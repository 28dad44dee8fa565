// Telnet connections against a small loopback telnet server of the test's
// own, which speaks the protocol byte by byte.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <thread>

#include "host/lines/connections.h"
#include "host/lines/tcp_line.h"
#include "host/lines/telnet_line.h"
#include "loopback_server.h"
#include "run_binary.h"
#include "support.h"
#include "tmux_session.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

// Plain ints, because bytes() takes an initializer_list<int>.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// The callbacks capture this, so a rig must stay where it was built. line is declared last and so
// destroyed first, while the server, type and notices its callbacks use still exist.
struct TelnetRig {
    LoopbackServer server;
    std::string type = "D460";
    std::vector<std::string> notices;
    std::unique_ptr<pc::Line> line;
    explicit TelnetRig(host::KeySet keys = host::KeySet::Dasher) {
        host::ConnectionContext c;
        c.keySet = keys;
        // Asks for the type on each call instead of copying it, so a test can change type after
        // the connection is up.
        c.terminalType = [this] { return type; };
        c.notice = [this](const std::string& s) { notices.push_back(s); };
        line = host::makeConnection("telnet:127.0.0.1:" + server.port, c);
        // Connecting first and accepting afterwards works in one thread: the kernel completes the
        // handshake into the listening socket's queue.
        server.accept();
    }
    // The server agrees to binary both ways.
    void agreeBinary() {
        server.send(bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA, IAC, WILL, ECHO_}));
        // The predicate never holds, so this reads for the full 100 ms while the connection stays
        // open. The reading is what lets the client take in the answers before the test goes on.
        readLineUntil(*line, [](const std::string&) { return false; }, 100);
    }
};

TEST(TelnetLine, OffersBinarySgaEchoTerminalTypeAndWindowSize) {
    TelnetRig r;
    for (auto [cmd, opt] : {std::pair{WILL, BINARY}, {DO, BINARY}, {WILL, SGA}, {DO, SGA}, {DO, ECHO_},
                            {WILL, TTYPE}, {WILL, NAWS}})
        EXPECT_TRUE(r.server.expect(*r.line, bytes({IAC, cmd, opt}))) << cmd << " " << opt;
    // The client has so far only offered NAWS with WILL; the size itself is due once the server
    // says DO.
    r.server.send(bytes({IAC, DO, NAWS}));
    // Width, then height, each as 16 bits with the high byte first: 0 80 is 80 columns, 0 24 is 24
    // rows.
    EXPECT_TRUE(r.server.expect(*r.line, bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE})));
}

// The 0 after TTYPE means IS, an answer; the server's question has 1 there, SEND.
std::string ttypeIs(const std::string& name) { return bytes({IAC, SB, TTYPE, 0}) + name + bytes({IAC, SE}); }

// The names of the client's TTYPE IS answers, in order.
std::vector<std::string> ttypeAnswers(const std::string& fromClient) {
    std::vector<std::string> names;
    const std::string is = bytes({IAC, SB, TTYPE, 0});
    for (size_t at = fromClient.find(is); at != std::string::npos; at = fromClient.find(is, at + 1)) {
        size_t end = fromClient.find(bytes({IAC, SE}), at);
        // An answer whose IAC SE has not arrived yet is not counted, so callers may run this on a
        // stream that is still growing.
        if (end == std::string::npos) break;
        // The prefix is 4 bytes long: with at = 10 and end = 18 the name is the 4 bytes from 14,
        // such as ZEMU.
        names.push_back(fromClient.substr(at + is.size(), end - at - is.size()));
    }
    return names;
}

// A server that cycles (RFC 1091) asks again until it sees a name twice;
// asked once more, the client starts the list again.
TEST(TelnetLine, TerminalTypesAreOfferedInTurnTheLastTwiceThenAgainFromTheTop) {
    struct Case {
        std::string type;
        host::KeySet keys;
        std::string first, then;
    } cases[] = {
        {"D460", host::KeySet::Dasher, "ZEMU", "D460-DG"},
        {"D410", host::KeySet::Dasher, "ZEMU", "D410-DG"},
        {"DG10", host::KeySet::Dasher, "ZEMU", "D210-DG"},
        {"D215", host::KeySet::Dasher, "ZEMU", "D215-DG"},
        {"D210", host::KeySet::Dasher, "ZEMU", "D210-DG"},
        {"D200", host::KeySet::Dasher, "ZEMU", "D200-DG"},
        {"D2", host::KeySet::Dasher, "ZEMU", "D2-DG"},
        {"ANSI", host::KeySet::Dasher, "ZEMU-ANSI", "ANSI"},
        {"D460", host::KeySet::Unix, "ZEMU-UNIX", "D460-DG"},
        {"ANSI", host::KeySet::Unix, "ZEMU-ANSI-UNIX", "ANSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TelnetRig r(c.keys);
        // Early enough although the connection is already open: the name is fetched when the
        // server asks, and it has not asked yet.
        r.type = c.type;
        r.server.send(bytes({IAC, DO, TTYPE}));
        // For D460 this is ZEMU, D460-DG, D460-DG, ZEMU, D460-DG: the repeat marks the end of the
        // list, and the fourth question starts it over.
        const std::vector<std::string> want = {c.first, c.then, c.then, c.first, c.then};
        for (size_t asked = 1; asked <= want.size(); ++asked) {
            r.server.send(bytes({IAC, SB, TTYPE, 1, IAC, SE}));  // one question at a time
            // fromClient keeps everything since the connection began, so the count to wait for
            // grows with each question.
            ASSERT_TRUE(r.server.expect(*r.line, [&](const std::string& got) { return ttypeAnswers(got).size() >= asked; }));
        }
        EXPECT_EQ(ttypeAnswers(r.server.fromClient), want);
    }
}

TEST(TelnetLine, TerminalTypeFollowsTheTypeEmulatedWhenAsked) {
    TelnetRig r;
    r.server.send(bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}));
    EXPECT_TRUE(r.server.expect(*r.line, ttypeIs("ZEMU")));
    r.type = "ANSI";
    r.server.send(bytes({IAC, SB, TTYPE, 1, IAC, SE}));
    // The place in the list is kept while the name comes from the new type: the second question
    // gets ANSI, the second name for that type, and not ZEMU-ANSI, its first.
    EXPECT_TRUE(r.server.expect(*r.line, ttypeIs("ANSI")));
}

TEST(TelnetLine, BinaryDataPassesUnchangedWithIacEscapedOnTheWire) {
    TelnetRig r;
    r.agreeBinary();
    // On the wire a doubled IAC stands for one data byte 0xFF. CR NUL is not special in binary
    // mode, so both bytes must reach the reader.
    r.server.send("a" + bytes({IAC, IAC}) + "b\r" + bytes({0}) + "c");
    std::string got = readLineFor(*r.line, "c");
    EXPECT_EQ(got, "a" + bytes({0xFF}) + "b\r" + bytes({0}) + "c");
    ASSERT_TRUE(writeLineAll(*r.line, "x" + bytes({0xFF}) + "y\r"));
    EXPECT_TRUE(r.server.expect(*r.line, "x" + bytes({IAC, IAC}) + "y\r"));
    // The CR ends the data on purpose: a NUL added after it, as outside binary mode, would be
    // found here.
    EXPECT_EQ(r.server.fromClient.find("y\r" + bytes({0})), std::string::npos);
}

TEST(TelnetLine, WithoutBinaryCarriageReturnTravelsAsCrNul) {
    TelnetRig r;
    // Refuses both directions: DONT answers the client's WILL, WONT its DO.
    r.server.send(bytes({IAC, DONT, BINARY, IAC, WONT, BINARY}));
    r.server.send("a\r" + bytes({0}) + "b\r\nc");
    std::string got = readLineFor(*r.line, "c");
    // Outside binary mode the NUL after a CR is dropped, while CR LF stays as two bytes.
    EXPECT_EQ(got, "a\rb\r\nc");
    ASSERT_TRUE(writeLineAll(*r.line, "x\ry"));
    EXPECT_TRUE(r.server.expect(*r.line, "x\r" + bytes({0}) + "y"));
}

TEST(TelnetLine, EverythingSentBeforeTheServerClosesArrivesThenTheCloseIsReported) {
    TelnetRig r;
    r.agreeBinary();
    std::string big(200000, 'z');
    big += "end";
    r.server.send(big);
    r.server.hangUp();
    // With a predicate that never holds, the read ends when the line finishes; 10 s is only the
    // limit.
    std::string got = readLineUntil(*r.line, [](const std::string&) { return false; }, 10000);
    EXPECT_EQ(got.size(), big.size());
    EXPECT_EQ(got.substr(got.size() - 3), "end");
    EXPECT_TRUE(r.line->finished());
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0], "127.0.0.1:" + r.server.port + " closed the connection");
    EXPECT_EQ(r.line->closedReason(), r.notices[0]);
    // After the close, transmit() still reports all 4 bytes as taken, so a caller that waits for
    // room is not stuck on a dead line.
    EXPECT_EQ(r.line->transmit(reinterpret_cast<const uint8_t*>("late"), 4), 4u);
}

TEST(TelnetLine, TheBinaryAnswersWithItsTerminalTypeAndShowsTheHostsText) {
    LoopbackServer server;
    // Written by the host thread and read only after join(), so it needs no lock.
    std::string sawType;
    std::thread host([&] {
        server.accept();
        server.send(bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}));
        // expect() takes the client's line, but here the client is another process that reads its
        // own socket, so an idle line is passed.
        test::MemoryLine unused;
        if (server.expect(unused, ttypeIs("ZEMU"), 5000)) sawType = "ZEMU";
        server.send("Hello from telnet\r\n" + bytes({IAC, IAC}));
        server.hangUp();
    });
    BinaryResult r = runZemuBinary(
        {"--headless", "--com1=telnet:127.0.0.1:" + server.port, "--exit-on-eof", "--dump=text"});
    host.join();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sawType, "ZEMU");
    EXPECT_NE(r.out.find("Hello from telnet\n"), std::string::npos) << r.out;
}

// Whether the host's terminal database has an entry: the system's
// directories, and one more where zemu's entries are "installed".
bool hostKnows(const std::string& name, const std::string& extraDir) {
    for (std::string dir : {extraDir, std::string("/etc/terminfo"), std::string("/lib/terminfo"),
                            std::string("/usr/share/terminfo")}) {
        // Terminfo files lie in a directory named by their first letter: d460-dg is
        // /usr/share/terminfo/d/d460-dg.
        if (!dir.empty() && access((dir + "/" + name.substr(0, 1) + "/" + name).c_str(), R_OK) == 0) return true;
    }
    return false;
}

// A server that picks the terminal type as BSD telnetd does: it asks until
// a name is one its database has or the list has ended (the same name
// twice), then asks once more so that the client is back at the top, and
// takes the first name when none was known. It tells the client its TERM.
void cyclingTelnetServer(LoopbackServer& server, const std::string& extraDir) {
    server.accept();
    test::MemoryLine unused;
    server.send(bytes({IAC, DO, TTYPE}));
    auto ask = [&] {
        // Counting the answers before asking tells the new one from earlier ones, even when the
        // client repeats a name.
        size_t had = ttypeAnswers(server.fromClient).size();
        server.send(bytes({IAC, SB, TTYPE, 1, IAC, SE}));
        if (!server.expect(unused, [&](const std::string& got) { return ttypeAnswers(got).size() > had; }, 5000))
            return std::string("(no answer)");
        std::string name = ttypeAnswers(server.fromClient).back();
        // Names travel in upper case but terminfo entries are in lower case: D460-DG is looked up
        // as d460-dg.
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    };
    const std::string first = ask();
    std::string term = first;
    // If zemu is known, one question is enough. If only d460-dg is, the second answer ends the
    // loop. If neither is, the answers zemu, d460-dg, d460-dg show the end of the list, and one
    // more question brings the client back to zemu, which is taken.
    while (!hostKnows(term, extraDir)) {
        const std::string last = term;
        term = ask();
        if (term != last) continue;
        // When the repeated name is the first one, the list has a single name and the client is
        // already at its top.
        if (term != first) {  // the end of the list, none known
            ask();
            term = first;
        }
        break;
    }
    server.send("TERM=" + term + "\r\n");
    server.hangUp();
}

TEST(TelnetLine, AServerThatCyclesPicksZemuWhereItIsInstalledAndTheDgModeNameWhereNot) {
    if (!hostKnows("d460-dg", "")) GTEST_SKIP() << "no d460-dg entry (Debian's ncurses-term)";
    struct Case {
        std::vector<std::string> args;
        std::string installedIn;  // empty: zemu's entries are not installed
        std::string term;
    } cases[] = {
        {{}, ZEMU_TERMINFO_DIR, "zemu"},
        {{}, "", "d460-dg"},
        {{"--key-set=unix"}, ZEMU_TERMINFO_DIR, "zemu-unix"},
        {{"--key-set=unix"}, "", "d460-dg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term + (c.installedIn.empty() ? " (not installed)" : " (installed)"));
        LoopbackServer server;
        std::thread host([&] { cyclingTelnetServer(server, c.installedIn); });
        std::vector<std::string> args = {"--headless", "--com1=telnet:127.0.0.1:" + server.port, "--exit-on-eof",
                                         "--dump=text"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        BinaryResult r = runZemuBinary(args);
        // Must come before the ASSERT, which returns from the test on failure: destroying a thread
        // not yet joined ends the whole test program. The thread also uses server and c by
        // reference.
        host.join();
        ASSERT_EQ(r.status, 0) << r.err;
        // The newline makes the match exact: without it, TERM=zemu would also accept zemu-unix.
        EXPECT_NE(r.out.find("TERM=" + c.term + "\n"), std::string::npos) << r.out;
    }
}

TEST(TcpLine, RawBytesBothWaysAndTheCloseReported) {
    LoopbackServer server;
    std::vector<std::string> notices;
    host::ConnectionContext c;
    c.notice = [&](const std::string& s) { notices.push_back(s); };
    auto line = host::makeConnection("tcp:127.0.0.1:" + server.port, c);
    server.accept();
    // Bytes that a telnet line would change or swallow: a command, a NUL, a CR and a lone 0xFF.
    std::string raw = bytes({IAC, DO, BINARY, 0, 13, 0xFF});
    server.send(raw);
    EXPECT_EQ(readLineUntil(*line, [&](const std::string& s) { return s.size() >= raw.size(); }), raw);
    ASSERT_TRUE(writeLineAll(*line, raw));
    EXPECT_TRUE(server.expect(*line, raw));
    EXPECT_EQ(server.fromClient, raw);  // nothing of a protocol of its own
    server.hangUp();
    readLineUntil(*line, [](const std::string&) { return false; });
    EXPECT_TRUE(line->finished());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(line->modemStatus() & pc::ModemDcd, 0);
}

TEST(TcpLine, AHostThatIsNotThereIsAClearError) {
    std::string port;
    {
        // The server is destroyed at the end of this block, which leaves a port number that
        // nothing listens on.
        LoopbackServer gone;
        port = gone.port;
    }
    for (const char* kind : {"tcp:", "telnet:"}) {
        try {
            host::makeConnection(std::string(kind) + "127.0.0.1:" + port, {});
            ADD_FAILURE() << kind << " connected to a closed port";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot connect to 127.0.0.1:" + port + ": Connection refused");
        }
    }
}

// A host that never answers the connection (its queue is full, so its
// SYNs are dropped): a break signal ends the start at once, as Ctrl-Break
// ends the program, instead of after the connection's time-out.
TEST(TcpLine, ABreakSignalWhileConnectingEndsTheStart) {
    LoopbackServer full;
    std::vector<int> fillers;
    // Nothing accepts these connections, so they pile up in the listening socket's queue until one
    // stays pending.
    for (int i = 0; i < 8; ++i) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(std::stoi(full.port)));
        fillers.push_back(s);
        // A non-blocking connect usually returns before the handshake is done; poll() then reports
        // the socket writable once it completes, or times out after 200 ms if it is stuck.
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
        pollfd p{s, POLLOUT, 0};
        if (poll(&p, 1, 200) == 0) break;  // this one waits: the queue is full
    }
    std::string err = tempFile("connect-break.err", "");
    for (const char* kind : {"tcp:", "telnet:"}) {
        SCOPED_TRACE(kind);
        // The half second lets the program reach its connect before the signal. The shell empties
        // the error file for each run, so the second kind does not see the first one's message.
        std::string script = shellQuote(ZEMU_BINARY) + " --headless --com1=" + kind + "127.0.0.1:" + full.port +
                             " --exit-on-eof 2> " + shellQuote(err) +
                             " & p=$!; sleep 0.5; kill -TERM $p; wait $p; echo $?";
        // 255 is the program's own exit code; had SIGTERM simply killed it, the shell would print
        // 143 (128 + 15).
        EXPECT_EQ(runProgram({"/bin/sh", "-c", script}), "255\n");
        EXPECT_EQ(runProgram({"/bin/cat", err}), "zemu: interrupted while connecting to 127.0.0.1:" + full.port + "\n");
    }
    // Closed only now, because the queue has to stay full for both runs.
    for (int s : fillers) ::close(s);
}

}  // namespace
}  // namespace zemu::test
