// Programs started on a pseudo-terminal find zemu's own description and the
// terminal gets that description's initialisation first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/lines/connections.h"
#include "support.h"

namespace zemu::test {
namespace {

TEST(TerminfoExec, ProgramGetsTermZemuItsDescriptionAndTheInitStringComesFirst) {
    host::ConnectionContext c;
    auto line = host::makeConnection("exec:echo \"T=$TERM\"; infocmp -x >/dev/null && echo found; tput am && echo wraps", c);
    std::string got = readLineFor(*line, "wraps\n");
    // is2: roll enable, which turns auto-wrap on before anything else.
    EXPECT_EQ(got.rfind("\x12T=zemu\n", 0), 0u) << got;
    EXPECT_NE(got.find("found\n"), std::string::npos) << got;
}

TEST(TerminfoExec, AnotherTermGetsItsOwnInitialisation) {
    host::ConnectionContext c;
    c.term = "zemu-ansi";  // no init strings
    auto line = host::makeConnection("exec:echo \"T=$TERM\"; tput longname; echo", c);
    std::string got = readLineFor(*line, "zemu ANSI\n");
    EXPECT_EQ(got.rfind("T=zemu-ansi\n", 0), 0u) << got;
}

TEST(TerminfoExec, AUsersOwnTerminfoStaysFirst) {
    const char* old = std::getenv("TERMINFO");
    std::string saved = old ? old : "";
    setenv("TERMINFO", "/nonexistent-terminfo", 1);
    auto line = host::makeConnection("exec:echo \"I=$TERMINFO D=$TERMINFO_DIRS\"; tput longname; echo", {});
    std::string got = readLineFor(*line, "DASHER\n");
    if (old) setenv("TERMINFO", saved.c_str(), 1);
    else unsetenv("TERMINFO");
    EXPECT_NE(got.find("I=/nonexistent-terminfo D=" ZEMU_TERMINFO_DIR ":"), std::string::npos) << got;
    EXPECT_NE(got.find("zemu Data General DASHER"), std::string::npos) << got;
}

}  // namespace
}  // namespace zemu::test
