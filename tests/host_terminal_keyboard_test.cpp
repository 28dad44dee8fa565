// The terminal keyboard on a pipe standing in for the user's terminal: it
// wakes the main loop's poll for bytes and for the Esc delay, and never
// stays ready when there is nothing to do.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "host/keyboard/terminal_keyboard.h"

namespace zemu::host {
namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void send(const std::string& s) { ASSERT_EQ(write(fd[1], s.data(), s.size()), ssize_t(s.size())); }
    void closeWriter() {
        close(fd[1]);
        fd[1] = -1;
    }
};

bool ready(const TerminalKeyboard& k, int timeoutMs) {
    pollfd p{k.pollFd(), POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

TEST(TerminalKeyboard, LoneEscArrivesAfterTheDelayWithoutMoreInput) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder());
    pc::KeyCode key;
    p.send("\x1B");
    ASSERT_TRUE(ready(k, 1000));
    EXPECT_FALSE(k.readKey(key));  // it might still be the start of a sequence
    ASSERT_TRUE(ready(k, 1000));   // the delay's timer wakes the loop
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key, (pc::KeyCode{27, 0}));
    EXPECT_FALSE(ready(k, 0));
}

TEST(TerminalKeyboard, SequenceSplitAcrossReadsAndNothingLeftReady) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder());
    pc::KeyCode key;
    p.send("x\x1B[");
    ASSERT_TRUE(ready(k, 1000));
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key, (pc::KeyCode{'x', 0}));
    EXPECT_FALSE(k.readKey(key));
    p.send("1;5A");
    ASSERT_TRUE(ready(k, 1000));
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key, (pc::KeyCode{0, 141}));  // Ctrl-Up
    EXPECT_FALSE(k.readKey(key));
    EXPECT_FALSE(ready(k, 100));  // no timer left running
}

TEST(TerminalKeyboard, BreakKeyAndClosedTerminalEndAsCtrlBreak) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder());
    pc::KeyCode key;
    p.send("\x1B\x03");
    ASSERT_TRUE(ready(k, 1000));
    EXPECT_FALSE(k.readKey(key));
    EXPECT_TRUE(k.takeBreak());
    EXPECT_FALSE(k.takeBreak());
    p.closeWriter();
    ASSERT_TRUE(ready(k, 1000));
    EXPECT_FALSE(k.readKey(key));
    EXPECT_TRUE(k.closed());
    EXPECT_TRUE(k.takeBreak());
    EXPECT_FALSE(ready(k, 0));  // a hung-up terminal does not keep the loop spinning
}

}  // namespace
}  // namespace zemu::host
