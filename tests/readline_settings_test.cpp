// Programs on a pseudo-terminal get zemu's readline settings on top of the
// user's own: no bracketed paste (a DASHER terminal shows its switch as
// text), readline commands on the DASHER cursor keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/lines/connections.h"
#include "run_binary.h"
#include "support.h"

namespace zemu::test {
namespace {

// A fresh home directory, with an .inputrc when one is given.
std::string makeHome(const std::string& name, std::optional<std::string> inputrc) {
    // The marker file serves only to learn the temporary directory: its path is cut at the last
    // slash and the home's own name is put there instead.
    std::string marker = tempFile(name + ".made", "");
    std::string home = marker.substr(0, marker.rfind('/')) + "/" + name;
    std::filesystem::create_directories(home);
    if (inputrc) std::ofstream(home + "/.inputrc") << *inputrc;
    return home;
}

// A file that cannot be read gives an empty string, so a search in it fails the test.
std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both variables are set before the connection is made, so that the program started by it inherits
// them; nullopt leaves INPUTRC unset. The value is printed between "I=" and a dot at the line's
// end, which keeps it apart from other output and from dots inside a path. Without "I=" the whole
// output is returned, so a failed comparison shows what came.
std::string inputrcOf(const std::string& home, std::optional<std::string> own) {
    ScopedEnv h("HOME", home);
    ScopedEnv i("INPUTRC", own);
    auto line = host::makeConnection("exec:echo \"I=$INPUTRC.\"", {});
    std::string got = readLineFor(*line, ".\n");
    size_t at = got.find("I=");
    return at == std::string::npos ? got : got.substr(at + 2, got.find(".\n", at) - at - 2);
}

// A non-empty INPUTRC is passed on untouched. Otherwise the choice depends on whether the home has
// an .inputrc: home.inputrc if it does, system.inputrc if not.
TEST(ReadlineSettings, ReadTheUsersOwnFileAsReadlineWouldOrStayOutOfTheWay) {
    std::string bareHome = makeHome("home-bare", std::nullopt);
    std::string rcHome = makeHome("home-rc", "set bell-style visible\n");

    EXPECT_EQ(inputrcOf(bareHome, std::nullopt), ZEMU_READLINE_DIR "/system.inputrc");
    EXPECT_EQ(inputrcOf(rcHome, std::nullopt), ZEMU_READLINE_DIR "/home.inputrc");
    EXPECT_EQ(inputrcOf(rcHome, ""), ZEMU_READLINE_DIR "/home.inputrc");  // empty is unset to readline
    EXPECT_EQ(inputrcOf(rcHome, "/my/own/inputrc"), "/my/own/inputrc");
    // Each reads what readline would have read in its place.
    EXPECT_NE(contents(ZEMU_READLINE_DIR "/system.inputrc").find("\n$include /etc/inputrc\n"), std::string::npos);
    // The line ends around the text make it match a whole line, so a commented-out include would
    // not count.
    EXPECT_NE(contents(ZEMU_READLINE_DIR "/home.inputrc").find("\n$include ~/.inputrc\n"), std::string::npos);
}

// The user's file binds Ctrl-T to kill-line, and each case expects that binding to survive beside
// the ones zemu adds for the key set and terminal type.
TEST(ReadlineSettings, BashKeepsTheUsersSettingsAndGetsOursForEachKeySet) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    ScopedEnv h("HOME", makeHome("home-bash", "set bell-style visible\n\"\\C-t\": kill-line\n"));
    ScopedEnv i("INPUTRC", std::nullopt);
    struct Binding {
        const char* command;
        const char* key;
    };
    // Keys are written as bash prints them, with their quotes. In notBound, "\C-x has no closing
    // quote, so it rules out every sequence that begins with Ctrl-X, while "\C-w" rules out that
    // one key alone.
    struct Case {
        host::KeySet keys;
        const char* type;
        std::vector<Binding> bound, notBound;
    } cases[] = {
        {host::KeySet::Dasher, "D460",
         {{"previous-history", "\"\\C-w\""}, {"next-history", "\"\\C-z\""}, {"backward-char", "\"\\C-y\""},
          {"beginning-of-line", "\"\\C-h\""}, {"kill-line", "\"\\C-t\""}},  // the user's own
         {}},
        {host::KeySet::Unix, "D460",
         {{"previous-history", "\"\\C-^PA\""}, {"next-history", "\"\\C-^PB\""},
          {"forward-char", "\"\\C-^PC\""}, {"backward-char", "\"\\C-^PD\""},
          {"beginning-of-line", "\"\\C-^PF\""}, {"end-of-line", "\"\\C-^P4\""},
          {"delete-char", "\"\\C-^P3\""}, {"kill-line", "\"\\C-t\""}},
         {{"forward-char", "\"\\C-x"}, {"previous-history", "\"\\C-w\""}}},
        {host::KeySet::Unix, "ANSI",
         {{"previous-history", "[A\""}, {"kill-line", "\"\\C-t\""}},  // ESC [ A, as readline has it
         {{"forward-char", "\"\\C-x"}, {"previous-history", "\"\\C-w\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + std::string(c.keys == host::KeySet::Unix ? " unix" : " dasher"));
        host::ConnectionContext context;
        context.keySet = c.keys;
        context.terminalType = [&] { return std::string(c.type); };
        auto line = host::makeConnection("exec:/bin/bash --norc --noprofile -i", context);
        // The carriage return stands for the Enter key, and the final exit ends the shell and with
        // it the output.
        ASSERT_TRUE(writeLineAll(*line,
                                 "bind -v | grep -E 'bracketed|bell-style'; "
                                 "for f in previous-history next-history forward-char backward-char beginning-of-line "
                                 "end-of-line delete-char kill-line; do bind -q $f; done; exit\r"));
        // The condition is never met, so reading does not stop early at some text but takes in all
        // the answers.
        std::string got = readLineUntil(*line, [](const std::string&) { return false; });
        EXPECT_NE(got.find("set enable-bracketed-paste off"), std::string::npos) << got;
        EXPECT_NE(got.find("set bell-style visible"), std::string::npos) << got;
        // Finds the line in which bash lists a command's keys. The command names also appear in
        // the echoed input, so the words after the name are needed to find the answer. A command
        // with no keys gives an empty string, which fails a bound check and passes a notBound one.
        auto said = [&](const char* command) {
            size_t at = got.find(std::string(command) + " can be invoked via");
            return at == std::string::npos ? std::string() : got.substr(at, got.find('\n', at) - at);
        };
        for (const Binding& b : c.bound) EXPECT_NE(said(b.command).find(b.key), std::string::npos) << b.command << "\n" << got;
        for (const Binding& b : c.notBound) EXPECT_EQ(said(b.command).find(b.key), std::string::npos) << b.command;
    }
}

}  // namespace
}  // namespace zemu::test
