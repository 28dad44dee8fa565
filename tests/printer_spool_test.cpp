// Printer ports bound to files and to print commands.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/printers/printer_sinks.h"
#include "run_binary.h"
#include "support.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

using namespace std::chrono_literals;
using host::SpoolPrinter;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls a condition that another process or thread makes true.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5000ms) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (cond()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return cond();
}

bool print(pc::Printer& p, std::string_view s) {
    return p.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

struct Notices {
    std::vector<std::string> list;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& s) { list.push_back(s); };
    }
};

// A new directory in the test's temporary directory.
std::string freshDir(const std::string& name) {
    std::string base = tempFile(name, "");
    unlink(base.c_str());
    std::string d = base + "XXXXXX";
    return mkdtemp(d.data()) ? d : base;
}

constexpr SpoolPrinter::Timing kQuick{100ms, 2000ms};

TEST(PrinterSpool, AFileIsAppendedToAndKeepsWhatWasThere) {
    std::string path = tempFile("print.txt", "earlier\n");
    Notices n;
    {
        auto p = host::makePrinter(path, "LPT1", n.sink(), true, kQuick);
        EXPECT_TRUE(print(*p, "page one\f"));
        EXPECT_TRUE(p->flush());
        EXPECT_TRUE(p->waitIdle(3000ms));
        // Moved away between jobs: the next job makes a new file.
        ASSERT_EQ(rename(path.c_str(), (path + ".1").c_str()), 0);
        EXPECT_TRUE(print(*p, "page two\f"));
    }
    EXPECT_EQ(slurp(path + ".1"), "earlier\npage one\f");
    EXPECT_EQ(slurp(path), "page two\f");
    EXPECT_TRUE(n.list.empty());
}

TEST(PrinterSpool, ACommandGetsEachJobAndAPauseEndsTheJob) {
    std::string dir = freshDir("jobs");
    std::string out = dir + "/out", jobs = dir + "/jobs";
    auto p = host::makePrinter("|cat >> " + out + "; echo job >> " + jobs, "LPT2", nullptr, true, kQuick);
    print(*p, "first job");
    ASSERT_TRUE(eventually([&] { return slurp(jobs) == "job\n"; }));
    print(*p, "|second job");
    ASSERT_TRUE(p->waitIdle(5000ms));
    EXPECT_EQ(slurp(jobs), "job\njob\n");
    EXPECT_EQ(slurp(out), "first job|second job");
}

TEST(PrinterSpool, PrintingNeverWaitsForADestinationThatDoesNotRead) {
    Notices n;
    {
        auto p = host::makePrinter("|exec sleep 60", "LPT1", n.sink(), true, SpoolPrinter::Timing{100ms, 300ms});
        std::string page(64 * 1024, 'x');
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(print(*p, page));
        // A pipe holds 64 KiB: the rest waits in the spool, not in write().
        EXPECT_GT(p->pendingBytes(), 512u * 1024);
    }
    // At the end it is given up on, and that is said.
    ASSERT_EQ(n.list.size(), 1u);
    EXPECT_EQ(n.list.back().rfind("LPT1: gave up on the print command 'exec sleep 60', which is not reading (", 0), 0u)
        << n.list.back();
    EXPECT_NE(n.list.back().find(" bytes not printed)"), std::string::npos) << n.list.back();
}

TEST(PrinterSpool, FailuresAreReportedOnceWithTheirReason) {
    struct Case {
        const char* spec;
        size_t bytes;
        const char* message;  // how the first notice begins
    };
    const Case cases[] = {
        {"/nonexistent/dir/print.txt", 10, "LPT1: cannot open /nonexistent/dir/print.txt: No such file or directory"},
        {"|cat >/dev/null; exit 3", 10, "LPT1: the print command 'cat >/dev/null; exit 3' ended with exit status 3"},
        // Ends without reading while it is still being written to.
        {"|exec true", 1 << 20, "LPT1: the print command 'exec true' stopped reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        Notices n;
        {
            auto p = host::makePrinter(c.spec, "LPT1", n.sink(), false, kQuick);
            print(*p, std::string(c.bytes, 'x'));
            p->waitIdle(5000ms);
            p->flush();
        }
        ASSERT_EQ(n.list.size(), 1u);
        EXPECT_EQ(n.list[0].rfind(c.message, 0), 0u) << n.list[0];
    }
}

TEST(PrinterSpool, WhatTheCommandLineNamesIsCheckedAtOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/dir/print.txt", "LPT3: cannot open /nonexistent/dir/print.txt: No such file or directory"},
        {"|", "LPT3: a command is missing after '|'"},
        {"|  ", "LPT3: a command is missing after '|'"},
    };
    for (auto [spec, message] : cases) {
        try {
            host::makePrinter(spec, "LPT3", nullptr, true);
            ADD_FAILURE() << spec;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(PrinterSpool, AFileNotCheckedAtOnceIsMadeOnlyWhenSomethingIsPrinted) {
    std::string dir = freshDir("lazy");
    std::string path = dir + "/print.txt";
    {
        auto p = host::makePrinter(path, "LPT1", nullptr, false, kQuick);
    }
    struct stat st{};
    EXPECT_NE(stat(path.c_str(), &st), 0);
    {
        auto p = host::makePrinter(path, "LPT1", nullptr, false, kQuick);
        print(*p, "x");
    }
    EXPECT_EQ(slurp(path), "x");
}

// A host that prints again and again, with no printer named: nothing is
// made in the current directory, one line says where printing went, and
// every print is still acknowledged.
TEST(PrinterSpool, WithoutAPrinterNamedTheHostsPrintsMakeNoFile) {
    std::string dir = freshDir("no-printer");
    std::string sent = tempFile("no-printer.sent", "");
    // The program reads its terminal raw, so that it takes the ACKs.
    BinaryResult r = runZemuBinary({"--headless", "--com1=exec:stty raw -echo; for i in $(seq 100); do printf '\036L\001'; done",
                                    "--sent=" + sent, "--exit-on-eof"},
                                   {}, 10000, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(runProgram({"/bin/ls", "-A", dir}), "");
    EXPECT_NE(r.err.find("zemu: LPT1: no printer"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--lpt1='|lpr'"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;  // and the program's end
    std::string acks = slurp(sent);
    EXPECT_EQ(std::count(acks.begin(), acks.end(), '\x06'), 200);
}

TEST(PrinterSpool, TheTerminalsPrintsReachTheNamedFileAndCommand) {
    // Print from the cursor (^A) at the top left: every row, each after a line end.
    std::string cap = tempFile("print.cap", "abc\r\x01");
    std::string file = tempFile("lpt1.txt", "kept\n");
    std::string piped = tempFile("lpt-piped.txt", "");
    for (const std::string& lpt : {"--lpt1=" + file, "--lpt1=|cat > " + piped}) {
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, lpt, "--exit-on-eof"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::string page = "\r\nabc" + std::string(77, ' ');
    for (int row = 2; row <= 24; ++row) page += "\r\n" + std::string(80, ' ');
    EXPECT_EQ(slurp(file), "kept\n" + page);
    EXPECT_EQ(slurp(piped), page);
}

}  // namespace
}  // namespace zemu::test
