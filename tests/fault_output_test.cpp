// Outputs that cannot be written (a full device, a closed pipe): each is
// reported in one line naming it, and the run ends with a failure status.
#include <gtest/gtest.h>

#include <algorithm>

#include "run_binary.h"
#include "tmux_session.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

TEST(FaultOutput, EveryOutputThatCannotBeWrittenIsOneLineAndAFailure) {
    std::string cap = tempFile("output-fault.cap", "hello");
    std::string err = tempFile("output-fault.err", "");
    std::string status = tempFile("output-fault.status", "");
    // zemu with its standard error to err and its exit status to status.
    auto zemu = [&](const std::string& options) {
        return "{ " + shellQuote(ZEMU_BINARY) + " --headless --com1=file:" + shellQuote(cap) + " --exit-on-eof " +
               options + " 2> " + shellQuote(err) + "; echo $? > " + shellQuote(status) + "; }";
    };
    struct Case {
        const char* name;
        std::string script;
        std::string named;  // what the line must name
    } cases[] = {
        {"sent", zemu("--sent=/dev/full"), "/dev/full"},
        {"dump to a full device", zemu("--dump=html > /dev/full"), "standard output"},
        // The reader has gone before zemu starts.
        {"dump to a closed pipe", "{ sleep 0.3; " + zemu("--dump=png") + "; } | exec 0<&-", "Broken pipe"},
        {"dump file", zemu("--dump=text --dump-file=/dev/full"), "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runProgram({"/bin/sh", "-c", c.script});
        EXPECT_NE(runProgram({"/bin/cat", status}), "0\n");
        std::string text = runProgram({"/bin/cat", err});
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("zemu: cannot"), std::string::npos) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace zemu::test
