// Paced paste through the real binary in a terminal: tmux pastes
// (bracketed, as zemu asks for it) to a zemu whose host, on the loopback,
// notes when each byte arrives. A paste is spaced out as --paste-delay
// says, goes at full speed without it, keys typed meanwhile wait for its
// end, the break key still ends zemu at once, and the terminal no longer
// marks pastes once zemu has ended.
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"
#include "tmux_session.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

using Clock = std::chrono::steady_clock;

// A host that takes one connection and notes every byte with its time.
class StampingHost {
public:
    StampingHost() {
        listen_ = listenOnLoopback(port_);
        if (listen_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~StampingHost() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    int port() const { return port_; }
    struct Stamp {
        char byte;
        long ms;  // since the first byte
    };
    std::vector<Stamp> stamps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stamps_;
    }
    std::string text() {
        std::string t;
        for (const Stamp& s : stamps()) t += s.byte;
        return t;
    }
    bool waitForText(const std::string& want, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        for (auto end = Clock::now() + timeout; Clock::now() < end;) {
            if (text().find(want) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void serve() {
        int conn = -1;
        Clock::time_point first{};
        while (!stop_) {
            pollfd p{conn >= 0 ? conn : listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (conn < 0) {
                conn = ::accept(listen_, nullptr, nullptr);
                continue;
            }
            char buf[256];
            ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) {
                if (stamps_.empty()) first = Clock::now();
                stamps_.push_back({buf[i], long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first).count())});
            }
        }
        if (conn >= 0) ::close(conn);
    }
    int listen_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Stamp> stamps_;
};

class PacedPaste : public testing::Test {
protected:
    // After zemu, the window reads five pasted bytes raw: with pastes still
    // marked they would begin ESC [ 2 0 0.
    static constexpr const char* kAfter = "stty raw -echo; head -c 5 > pasted; stty sane; exec sleep 600";

    void SetUp() override {
        if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    }
    TmuxSession& s() { return w_.tmux(); }
    void startWith(std::vector<std::string> args) {
        ASSERT_GT(host_.port(), 0);
        args.insert(args.begin(), "--com1=tcp:127.0.0.1:" + std::to_string(host_.port()));
        ASSERT_TRUE(w_.start(args, {}, kAfter));
        ASSERT_TRUE(w_.running()) << s().dump();
    }
    void quitAndCheckPastesUnmarked(int code) {
        if (code == 0) s().sendKeys({"M-0", "q"});
        EXPECT_EQ(w_.waitForExit(), code) << s().dump();
        EXPECT_EQ(w_.modesBefore(), w_.modesAfter()) << "terminal modes differ";
        s().paste("after");
        for (int i = 0; i < 500 && w_.read("pasted").size() < 5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(w_.read("pasted"), "after");
    }
    StampingHost host_;
    ZemuWindow w_;
};

TEST_F(PacedPaste, CharactersAndLineEndsAreSpacedOutAndTypedKeysWaitForTheEnd) {
    startWith({"--paste-delay=40,250"});
    s().paste("abc\ndef");
    s().sendKeys({"X"});
    ASSERT_TRUE(host_.waitForText("X")) << s().dump();
    auto st = host_.stamps();
    ASSERT_EQ(host_.text(), "abc\rdefX");  // tmux pastes a line end as CR
    for (size_t i = 1; i < 7; ++i) {
        long gap = st[i].ms - st[i - 1].ms;
        // At least the delay (timers and the loopback may add, never take).
        EXPECT_GE(gap, st[i - 1].byte == '\r' ? 240 : 35) << "before byte " << i;
        EXPECT_LT(gap, st[i - 1].byte == '\r' ? 1000 : 500) << "before byte " << i;
    }
    EXPECT_GE(st[7].ms, st[6].ms);  // the key typed during the paste comes after it
    quitAndCheckPastesUnmarked(0);
}

TEST_F(PacedPaste, WithoutTheOptionAPasteGoesAtFullSpeed) {
    startWith({});
    std::string text(200, 'p');
    s().paste(text);
    ASSERT_TRUE(host_.waitForText(text)) << s().dump();
    auto st = host_.stamps();
    EXPECT_LT(st.back().ms - st.front().ms, 500);
    quitAndCheckPastesUnmarked(0);
}

TEST_F(PacedPaste, TheBreakKeyEndsZemuAtOnceDuringALongPacedPaste) {
    startWith({"--paste-delay=100"});
    s().paste(std::string(300, 'q'));  // half a minute of paste
    ASSERT_TRUE(host_.waitForText("qq")) << s().dump();
    auto sent = Clock::now();
    s().sendKeys({"C-M-c"});
    EXPECT_EQ(w_.waitForExit(5000), 255) << s().dump();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(3));
    EXPECT_LT(host_.text().size(), 100u);
    quitAndCheckPastesUnmarked(255);
}

TEST_F(PacedPaste, ASignalEndsZemuDuringAPacedPasteAndPastesAreUnmarkedAfter) {
    startWith({"--paste-delay=100"});
    s().paste(std::string(300, 'q'));
    ASSERT_TRUE(host_.waitForText("qq")) << s().dump();
    ::kill(w_.pid(), SIGTERM);
    quitAndCheckPastesUnmarked(255);
}

}  // namespace
}  // namespace zemu::test
