// A print destination that stops taking the printout (a full device, a
// command that fails): the failure is reported once, on standard error
// when there is no screen, and the terminal goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/printers/printer_spool.h"
#include "run_binary.h"

namespace zemu::test {
namespace {

TEST(FaultPrint, FailingDestinationIsReportedOnceAndTheTerminalGoesOn) {
    // Three prints of the screen (01h), then more text and a cursor-address
    // request (05h) that must still be answered.
    std::string host = tempFile("print-fault.cap", std::string("page one\r\n\x01") + "page two\r\n\x01\x01" +
                                                       "\x0C\x10\x02\x01still here\x05");
    struct Case {
        std::string destination;
        std::string report;
    } cases[] = {
        {"/dev/full", "cannot write /dev/full"},
        {"|exit 3", "the print command 'exit 3'"},
    };
    for (const auto& c : cases) {
        std::string sent = tempFile("print-fault.sent", "");
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + host, "--lpt1=" + c.destination,
                                        "--sent=" + sent, "--exit-on-eof", "--dump=text"});
        EXPECT_EQ(r.status, 0) << c.destination << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("LPT1: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("  still here"), std::string::npos) << r.out;
        // An ACK after each print, then the cursor address: column 13, row 2.
        std::string replies = readFile(sent);
        EXPECT_EQ(replies.substr(replies.size() - 3), "\x1F\x0C\x01") << c.destination;
        EXPECT_EQ(std::count(replies.begin(), replies.end(), '\x06'), 3) << c.destination;
    }
}

// A print command that takes the printout but never ends, and ignores the
// polite request to: the end of zemu waits for it a bounded time, then ends
// it and what it started.
TEST(FaultPrint, APrintCommandThatNeverEndsDoesNotHoldTheEndOfZemu) {
    std::string host = tempFile("print-stuck.cap", std::string("page\r\n\x01"));
    std::string pidFile = tempFile("print-stuck.pid", "");
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + host, "--exit-on-eof",
                                    "--lpt1=|echo $$ > " + pidFile + "; trap '' TERM; cat >/dev/null; exec sleep 60"},
                                   {}, 15000);
    EXPECT_EQ(r.status, 0) << r.err;
    pid_t command = pid_t(std::atol(readFile(pidFile).c_str()));
    ASSERT_GT(command, 0);
    EXPECT_NE(kill(command, 0), 0) << "the print command still runs";
    if (r.status < 0) kill(command, SIGKILL);
}

// A destination that opens but takes nothing (a full disk).
class FullSink : public host::PrintSink {
public:
    explicit FullSink(int& puts) : puts_(puts) {}
    bool begin(std::string&) override { return true; }
    bool put(const uint8_t*, size_t, const std::atomic<bool>&, std::string& error) override {
        ++puts_;
        error = "cannot write: disk full";
        return false;
    }
    bool end(const std::atomic<bool>&, std::string&) override { return true; }

private:
    int& puts_;
};

TEST(FaultPrint, FailedJobIsReportedOnceHoweverTheWritesFall) {
    int puts = 0;
    std::vector<std::string> notices;
    {
        host::SpoolPrinter printer("LPT1", std::make_unique<FullSink>(puts),
                                   [&](const std::string& text) { notices.push_back(text); },
                                   {std::chrono::seconds(10), std::chrono::milliseconds(500)});
        const uint8_t page[100] = {};
        // Each write is taken by the writer before the next, which is when
        // a second failure used to be found and reported again.
        for (int i = 0; i < 3; ++i) {
            printer.write(page, sizeof page);
            for (int w = 0; w < 500 && printer.pendingBytes() > 0; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            printer.flush();
        }
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "LPT1: cannot write: disk full (100 bytes not printed)");
    EXPECT_EQ(puts, 1);
}

}  // namespace
}  // namespace zemu::test
