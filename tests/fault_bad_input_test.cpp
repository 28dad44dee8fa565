// Bad arguments reaching the user: each is refused before anything starts,
// with one line on standard error that names it, and a refused start
// touches nothing the user gave it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/text/one_line.h"
#include "run_binary.h"

namespace zemu::test {
namespace {

// A FIFO in the test's temporary directory, by its absolute path.
std::string fifo(const std::string& name) {
    std::string path = tempFile(name, "");
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0 ? path : std::string("/nonexistent/fifo");
}

TEST(FaultBadInput, EveryRefusedArgumentGivesOneLineNamingIt) {
    std::string cap = tempFile("bad-input.cap", "x");
    // Definition files that never end or whose opening never ends.
    std::string absoluteFifo = fifo("definitions.fifo");
    std::string relativeFifo = std::filesystem::relative(fifo("relative.fifo")).string();
    // A key script past any typing (read whole, it would be typed for ever).
    std::string hugeKeys = tempFile("huge.keys", "");
    EXPECT_EQ(truncate(hugeKeys.c_str(), 17 << 20), 0);
    struct Case {
        std::string arg;
        std::string named;  // what the line must contain
    } cases[] = {
        {"--keys=", "--keys="},
        {"--sent=", "--sent="},
        {"--bo\ngus\x1b[2J", "--bo\\ngus\\x1b[2J"},
        {"--dump=\ttext", "--dump=\\ttext"},
        {"--com2=tcp:nohost", "tcp:nohost"},
        {"--com2=tcp:", "tcp:"},
        {"--com2=tcp:127.0.0.1:1", "127.0.0.1:1"},
        {"--com2=/nonexistent/ttyS9", "/nonexistent/ttyS9"},
        {"--com2=/dev/null", "/dev/null"},
        {"--lpt1=/nonexistent/dir/print", "/nonexistent/dir/print"},
        {"--lpt2=|", "LPT2"},
        {"--dump-file=shot.txt", "--dump-file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {absoluteFifo, absoluteFifo + " is not a regular file"},
        {relativeFifo, relativeFifo + " is not a regular file"},
        {"--keys=" + hugeKeys, hugeKeys + " is longer than 16 MiB"},
        {"--key-set=emacs", "--key-set=emacs"},
        {"--key-set=", "--key-set="},
    };
    for (const auto& c : cases) {
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", c.arg}, {}, 10000);
        EXPECT_EQ(r.status, 2) << c.arg;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.arg;
    }
}

TEST(FaultBadInput, OneLineShowsControlCharactersAsEscapes) {
    EXPECT_EQ(host::oneLine("a\nb\tc\x1b\x7f\xe9"), "a\\nb\\tc\\x1b\\x7f\xe9");
}

TEST(FaultBadInput, RefusedStartLeavesTheRecordOfSentBytesAlone) {
    std::string cap = tempFile("refused.cap", "x");
    std::string sent = tempFile("refused-sent.bin", "kept from the last run");
    BinaryResult r = runZemuBinary(
        {"--headless", "--com1=file:" + cap, "--sent=" + sent, "--com2=/nonexistent/ttyS9", "--exit-on-eof"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(readFile(sent), "kept from the last run");
}

TEST(FaultBadInput, RefusedStartRunsNoProgram) {
    std::string marker = tempFile("program-ran", "");
    std::remove(marker.c_str());
    BinaryResult r = runZemuBinary(
        {"--headless", "--com1=exec:touch " + marker, "--com2=/nonexistent/ttyS9", "--exit-on-eof"});
    EXPECT_EQ(r.status, 2) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the program on COM1 was started";
}

}  // namespace
}  // namespace zemu::test
