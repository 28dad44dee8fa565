// A print destination that stops taking the printout (a full device, a
// command that fails): the failure is reported once, on standard error
// when there is no screen, and the terminal goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "run_binary.h"

namespace zemu::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
        {"|exit 3", "exit status 3"},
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

}  // namespace
}  // namespace zemu::test
