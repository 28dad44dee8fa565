// The terminal keyboard on a pipe standing in for the user's terminal: it
// wakes the main loop's poll for bytes and for the Esc delay, and never
// stays ready when there is nothing to do; a bracketed paste is text, a
// paced one goes a key at a time, and zemu's requests keep their place.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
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

namespace zemu::host {
namespace {

std::string typedText(TerminalKeyboard& k) {
    std::string out;
    pc::KeyCode key;
    for (;;) {
        if (k.readKey(key)) out += char(key.ch);
        else if (!ready(k, 200)) return out;
    }
    return out;
}

TEST(TerminalKeyboard, ABracketedPasteIsTextItsEndMaySplitAndNothingInsideIsAKeyOfZemus) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder());
    // Inside: Ctrl-Alt-C, Ctrl-A, Ctrl-Alt-S, CR LF, a UTF-8 e acute, a tab.
    p.send("x\x1B[200~a\x1B\x03" "b\r\n\x01\xC3\xA9\t\x1B\x13" "c\x1B[20");
    EXPECT_EQ(typedText(k), "x");  // the paste is typed once its end is seen
    p.send("1~y");
    EXPECT_EQ(typedText(k), "ab\r\x82\tcy");
    EXPECT_FALSE(k.takeBreak());
    EXPECT_EQ(k.pendingRequest(), HostRequest::None);
}

TEST(TerminalKeyboard, APacedPasteWakesTheLoopForEachKeyAndReadsABreakBehindIt) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder(), PastePace{60, 60});
    pc::KeyCode key;
    p.send("\x1B[200~ab\x1B[201~");
    ASSERT_TRUE(ready(k, 1000));
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key.ch, 'a');
    auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(k.readKey(key));  // not yet
    p.send("\x1B\x03");            // Ctrl-Alt-C behind the paste
    ASSERT_TRUE(ready(k, 1000));
    k.readKey(key);
    EXPECT_TRUE(k.takeBreak()) << "the break waits for no paste";
    while (!k.readKey(key)) ASSERT_TRUE(ready(k, 1000));
    EXPECT_EQ(key.ch, 'b');
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(50));
    EXPECT_FALSE(ready(k, 100));
}

TEST(TerminalKeyboard, ATransferRequestHoldsTheKeysBehindItUntilTaken) {
    Pipe p;
    TerminalKeyboard k(p.fd[0], KeyDecoder());
    pc::KeyCode key;
    p.send("a\x1B\x12" "b");
    ASSERT_TRUE(ready(k, 1000));
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key.ch, 'a');
    EXPECT_FALSE(k.readKey(key));
    EXPECT_EQ(k.pendingRequest(), HostRequest::ReceiveFile);
    k.takeRequest();
    ASSERT_TRUE(k.readKey(key));
    EXPECT_EQ(key.ch, 'b');
}

TEST(KeyQueue, PastedKeysWaitTheirTimeLineEndsLongerTypedKeysBehind) {
    KeyQueue q(PastePace{10, 100});
    q.pasted("ab\rc");
    q.typed({'T', 0});
    struct Step {
        uint64_t at;
        int expect;  // the key taken, -1 none
    } steps[] = {{1000, 'a'}, {1005, -1}, {1010, 'b'}, {1020, '\r'}, {1050, -1}, {1119, -1}, {1120, 'c'}, {1120, 'T'},
                 {1120, -1}};
    for (const Step& s : steps) {
        pc::KeyCode key;
        bool got = q.take(key, s.at);
        EXPECT_EQ(got ? int(key.ch) : -1, s.expect) << "at " << s.at;
    }
    KeyQueue fast;
    fast.pasted("xy");
    pc::KeyCode key;
    EXPECT_TRUE(fast.take(key, 5) && fast.take(key, 5));  // no delay: all at once
}

}  // namespace
}  // namespace zemu::host
