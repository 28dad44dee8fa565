// Reports made while the full screen is up: shown on row 25 at once and
// written to the standard error once the screen is given back, in-process
// (what is held and shown, the bound) and through the real binary in tmux.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/display/held_reports.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

class NoticeDisplay : public pc::Display {
public:
    void render(const pc::ScreenView&) override {}
    void notice(const std::string& text) override { notices.push_back(text); }
    std::vector<std::string> notices;
};

// The standard error of a HeldReports: a pipe read back after the fact.
struct ErrorPipe {
    int fds[2] = {-1, -1};
    ErrorPipe() {
        if (pipe2(fds, O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
        fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~ErrorPipe() {
        close(fds[0]);
        close(fds[1]);
    }
    std::string written() {
        std::string got;
        char buf[65536];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        return got;
    }
};

TEST(HeldReports, ShownAtOnceAndWrittenExactlyOnceTheScreenIsGone) {
    ErrorPipe err;
    NoticeDisplay display;
    host::HeldReports reports(err.fds[1]);
    reports.holdOn(display);
    const std::string warning = "\t --> Warning: Cannot find file: X.DEF\r\n";
    const std::string error = "\t ==> ERROR: \aCannot find file: Y.DEF\r\n";
    // The error arrives in two pieces: it is shown once its line ends.
    ASSERT_TRUE(reports.standardError(reinterpret_cast<const uint8_t*>(warning.data()), warning.size()));
    ASSERT_TRUE(reports.standardError(reinterpret_cast<const uint8_t*>(error.data()), 10));
    EXPECT_EQ(display.notices, std::vector<std::string>{"--> Warning: Cannot find file: X.DEF"});
    ASSERT_TRUE(reports.standardError(reinterpret_cast<const uint8_t*>(error.data()) + 10, error.size() - 10));
    reports.notice("the connection to h:23 was lost");
    EXPECT_EQ(display.notices, (std::vector<std::string>{"--> Warning: Cannot find file: X.DEF",
                                                         "==> ERROR: Cannot find file: Y.DEF",
                                                         "the connection to h:23 was lost"}));
    EXPECT_EQ(err.written(), "") << "written while the screen is up";
    reports.release();
    EXPECT_EQ(err.written(), warning + error + "zemu: the connection to h:23 was lost\n");
    // Once the screen is gone reports go straight through, and nothing is shown.
    reports.notice("later");
    EXPECT_EQ(err.written(), "zemu: later\n");
    EXPECT_EQ(display.notices.size(), 3u);
}

TEST(HeldReports, WhatIsHeldIsBoundedAndWhatIsLeftOutCounted) {
    ErrorPipe err;
    NoticeDisplay display;
    {
        host::HeldReports reports(err.fds[1]);
        reports.holdOn(display);
        const std::string line = "\t --> Warning: " + std::string(90, 'x') + "\r\n";  // 107 bytes
        for (int i = 0; i < 10000; ++i)
            reports.standardError(reinterpret_cast<const uint8_t*>(line.data()), line.size());
        // A line without an end cannot grow without bound either.
        std::string endless(2 * host::HeldReports::kHeldLimit, 'y');
        reports.standardError(reinterpret_cast<const uint8_t*>(endless.data()), endless.size());
    }  // the end of the session writes what was held
    std::string got = err.written();
    std::string tail = "zemu: " + std::to_string(10000 * 107 + 2 * host::HeldReports::kHeldLimit -
                                                host::HeldReports::kHeldLimit) +
                       " more bytes of reports were left out\n";
    ASSERT_GE(got.size(), tail.size());
    EXPECT_EQ(got.size(), host::HeldReports::kHeldLimit + tail.size());
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
    EXPECT_EQ(display.notices.size(), 10000u);
}

// The real binary: a missing definition file's warning on row 25 during the session,
// its exact text on the standard error after it.
TEST(HeldReports, AMissingDefinitionFileIsShownOnRow25AndWrittenAfterTheSession) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        std::vector<std::string> env;
        std::string shown;
    } cases[] = {
        {{}, "--> Warning: Cannot find file: ./missing.def"},
        {{"CLASS2=E"}, "==> ERROR: Cannot find file: ./missing.def"},
    };
    for (const auto& c : cases) {
        ZemuWindow w;
        std::string host = w.write("host.sh", "printf 'host is up\\r\\n'\nexec sleep 600\n");
        ASSERT_TRUE(w.start({"--com1=exec:sh " + host, "./missing.def"}, c.env));
        ASSERT_TRUE(w.tmux().waitForText("host is up")) << w.tmux().dump();
        EXPECT_TRUE(w.tmux().waitFor([&](const std::vector<std::string>& rows) {
            return rows.size() >= 25 && rows[24].find(c.shown) != std::string::npos;
        })) << w.tmux().dump();
        w.tmux().sendKeys({"M-0"});
        ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
        w.tmux().sendKeys({"q"});
        EXPECT_EQ(w.waitForExit(), 0) << w.tmux().dump();
        // Back on the ordinary screen: the report, once.
        std::vector<std::string> rows = w.tmux().screen();
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&](const std::string& r) { return r.find(c.shown) != std::string::npos; }),
                  1)
            << w.tmux().dump();
    }
}

TEST(HeldReports, TheBindingsReportsTooAreShownAndWrittenAfterTheSession) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    ZemuWindow w;
    // A definition file of the user's that is not a file, and a host that ends.
    mkdir(w.path("config").c_str(), 0700);
    mkdir(w.path("config/zemu").c_str(), 0700);
    mkdir(w.path("config/zemu/zemu.def").c_str(), 0700);
    ASSERT_TRUE(w.start({"--com1=exec:printf 'host is up\\r\\n'; sleep 1"}, {"XDG_CONFIG_HOME=" + w.path("config")}));
    ASSERT_TRUE(w.tmux().waitForText("your definition file is not read")) << w.tmux().dump();
    EXPECT_NE(w.tmux().row(25).find("your definition file is not read"), std::string::npos) << w.tmux().dump();
    ASSERT_TRUE(w.tmux().waitForText("has ended")) << w.tmux().dump();
    w.tmux().sendKeys({"M-0"});
    ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
    w.tmux().sendKeys({"q"});
    EXPECT_EQ(w.waitForExit(), 0) << w.tmux().dump();
    std::string after = w.tmux().dump();
    EXPECT_NE(after.find("zemu: your definition file is not read: /tmp/"), std::string::npos) << after;
    EXPECT_NE(after.find(": Is a directory"), std::string::npos) << after;
    EXPECT_NE(after.find("zemu: 'printf 'host is up\\r\\n'; sleep 1' has ended"), std::string::npos) << after;
}

}  // namespace
}  // namespace zemu::test
