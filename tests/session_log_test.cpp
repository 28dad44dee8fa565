// The session log and the text log against real hosts of the test's own: a
// TCP server, a telnet server that negotiates in the middle of its text,
// and a program on a pseudo-terminal. A live session's log, replayed with
// --com1=file:, gives the same screen; the text log holds each row's text
// as it left the screen; a log that cannot be written is told once and the
// session goes on.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_host.h"
#include "run_binary.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

constexpr char kRs = 0x1E;

std::string at(int col, int row) { return {char(0x10), char(col), char(row)}; }  // DG cursor address, 0-based

// Text in colours and blink, line glyphs, addressed writes, erases and
// enough lines to scroll: a screen that shows whether every byte arrived.
std::string dgScreenStream() {
    std::string s = "\x0C";
    for (int i = 1; i <= 60; ++i) {
        s += {kRs, 'A', char('0' + i % 8)};
        s += "line " + std::to_string(i) + (i % 7 == 0 ? "\x0E blinking \x0F" : "") + "\n";
    }
    s += at(10, 3) + "\xC9\xCD\xCD\xBB" + at(10, 4) + "\xC8\xCD\xCD\xBC";
    s += at(40, 10) + "\x0B" + at(0, 12) + "\x14underlined\x15 " + std::string(1, char(0xFF)) + " end";
    return s;
}

// Sends the stream, then ends its half of the connection.
LoopbackHost tcpHost(const std::string& stream, bool telnet = false) {
    return LoopbackHost([stream, telnet](int fd) {
        if (!telnet) {
            sendAll(fd, stream);
        } else {
            // Negotiation between the pieces, and IAC doubled for a data byte FFh.
            const std::string iac = "\xFF";
            std::string doubled;
            for (char c : stream) doubled += c == '\xFF' ? iac + iac : std::string(1, c);
            size_t half = doubled.size() / 2;
            sendAll(fd, iac + "\xFB\x01" + iac + "\xFB\x03" + doubled.substr(0, half) + iac + "\xFD\x18" +
                            iac + "\xF1" + doubled.substr(half));
        }
        shutdown(fd, SHUT_WR);
    });
}

BinaryResult live(const std::string& com1, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--headless", "--no-user-config", "--com1=" + com1, "--exit-on-eof",
                                     "--dump=cells"};
    args.insert(args.end(), more.begin(), more.end());
    return runZemuBinary(args);
}

BinaryResult replay(const std::string& log) { return live("file:" + log); }

struct LogCase {
    const char* name;
    std::string (*com1)(int port, const std::string& streamFile);
    bool telnet;
};

const LogCase kLogCases[] = {
    {"tcp", [](int port, const std::string&) { return "tcp:127.0.0.1:" + std::to_string(port); }, false},
    {"telnet", [](int port, const std::string&) { return "telnet:127.0.0.1:" + std::to_string(port); }, true},
    {"exec", [](int, const std::string& file) { return "exec:cat " + file; }, false},
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class SessionLog : public testing::TestWithParam<LogCase> {};

TEST_P(SessionLog, ReplaysToTheScreenOfTheLiveSession) {
    const LogCase& c = GetParam();
    // A program's paste switches never reach the screen, nor the log.
    const bool program = std::string(c.name) == "exec";
    const std::string stream = dgScreenStream() + (program ? "\x1B[?2004h" : "");
    const std::string file = tempFile(std::string(c.name) + ".stream", stream);
    LoopbackHost host = tcpHost(stream, c.telnet);
    const std::string log = tempFile(std::string(c.name) + ".log", "an older log, made anew");
    BinaryResult session = live(c.com1(host.port(), file), {"--log=" + log});
    ASSERT_EQ(session.status, 0) << session.err;
    ASSERT_TRUE(std::regex_search(session.out, std::regex("[0-9A-F]{2}C9 [0-9A-F]{2}CD [0-9A-F]{2}CD [0-9A-F]{2}BB")))
        << "the stream was drawn:\n" << session.out;
    const std::string logged = readFile(log);
    EXPECT_EQ(logged.find("an older log"), std::string::npos);
    if (program) EXPECT_EQ(logged.find("\x1B[?2004h"), std::string::npos) << "as the program's line hands it on";
    else EXPECT_EQ(logged, stream) << "telnet's commands are taken out, a doubled IAC is one byte";
    BinaryResult again = replay(log);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, session.out);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SessionLog, testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionLog, IsMadeReadableByItsOwnerOnly) {
    LoopbackHost host = tcpHost("private\n");
    const std::string log = tempDirectory("log-mode") + "/session.log";
    BinaryResult r = live("tcp:" + host.address(), {"--log=" + log});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(log), "private\n");
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SessionLog, ALogThatCannotBeWrittenIsToldOnceAndTheSessionGoesOn) {
    std::string stream;
    for (int i = 0; i < 3000; ++i) stream += "a line of the session, number " + std::to_string(i) + "\n";
    const std::string screen = [&] {
        LoopbackHost host = tcpHost(stream);
        return live("tcp:" + host.address()).out;
    }();
    for (const std::string& path : {std::string("/dev/full"), tempDirectory("no-log") + "/missing/session.log"}) {
        for (const std::string option : {"--log=", "--log-text="}) {
            LoopbackHost host = tcpHost(stream);
            BinaryResult r = live("tcp:" + host.address(), {option + path});
            EXPECT_EQ(r.status, 0) << option << path << ": " << r.err;
            EXPECT_EQ(r.out, screen) << option << path;
            EXPECT_EQ(count(r.err, "cannot write"), 1u) << option << path << ": " << r.err;
            EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        }
    }
}

TEST(SessionLog, ALogThatCannotBeWrittenIsToldOnRow25) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    ASSERT_TRUE(w.start({"--no-user-config", "--log=/dev/full", "--com1=exec:echo still drawn; sleep 30"}));
    ASSERT_TRUE(w.tmux().waitForText("cannot write the session log /dev/full")) << w.tmux().dump();
    EXPECT_NE(w.tmux().row(25).find("cannot write the session log"), std::string::npos) << w.tmux().dump();
    EXPECT_EQ(w.tmux().row(1), "still drawn");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TextLog, HoldsEachRowAsItLeavesTheScreenTimedAndWithoutControls) {
    std::string stream = "\x0C";
    stream += std::string{kRs, 'A', '2'} + "first \x0E" "blinking\x0F" + "\n";
    stream += "\xC9\xCD\xBB caf\x82\n";
    for (int i = 1; i <= 30; ++i) stream += "row " + std::to_string(i) + "\n";
    // Over rows 11 and 13, and row 12 erased: a blank row inside what is cleared.
    stream += at(0, 10) + "shown when the screen is cleared" + at(0, 11) + "\x0B" + at(0, 12) + "and below a blank row";
    stream += "\x0C" "after the clear";
    LoopbackHost host = tcpHost(stream);
    const std::string log = tempFile("text.log", "an earlier session\n");
    BinaryResult r = live("tcp:" + host.address(), {"--log-text=" + log});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = linesOf(readFile(log));
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "an earlier session") << "appended to";
    lines.erase(lines.begin());
    const std::regex timed(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)(  (.*))?)");
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, timed)) << line;
        texts.push_back(m[3]);
    }
    // 32 lines: the first 9 scrolled off the top; the clear then takes rows
    // 1 to 23 (row 24 is blank, and so was the whole screen at the first clear).
    std::vector<std::string> expected = {"first blinking", "\u2554\u2550\u2557 caf\u00E9"};
    for (int i = 1; i <= 17; ++i) expected.push_back("row " + std::to_string(i));
    expected.insert(expected.end(), {"shown when the screen is cleared", "", "and below a blank row"});
    for (int i = 21; i <= 30; ++i) expected.push_back("row " + std::to_string(i));
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(readFile(log).find('\x1B'), std::string::npos);
    EXPECT_EQ(readFile(log).find("after the clear"), std::string::npos) << "still on the screen";
}

}  // namespace
}  // namespace zemu::test
