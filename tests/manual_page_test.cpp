// The manual page zemu(1): read with man from the tree without a warning,
// it covers every option the help lists and the parts a user looks for,
// and the install puts it where man finds it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <set>

#include "host/options.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

const std::string kPage = std::string(ZEMU_SOURCE_DIR) + "/docs/zemu.1";

bool haveMan() { return access("/usr/bin/man", X_OK) == 0; }

// The page as man shows it in plain ASCII; warnings land in *warnings.
std::string renderedPage(std::string* warnings = nullptr) {
    std::string err = tempFile("man-warnings.txt", "");
    std::string out = runProgram({"/bin/sh", "-c",
                                  "LC_ALL=C MANWIDTH=80 MANPAGER=cat exec man --warnings -l \"$0\" 2>\"$1\"", kPage,
                                  err});
    if (warnings) *warnings = readFile(err);
    return out;
}

TEST(ManualPage, ReadsWithManFromTheTreeWithoutWarnings) {
    if (!haveMan()) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    std::string warnings;
    std::string page = renderedPage(&warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(page.rfind("ZEMU(1)", 0), 0u) << page.substr(0, 200);
    for (const char* section : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nPROGRAM SWITCHES\n",
                                "\nCONNECTIONS\n", "\nKEYS\n", "\nSET-UP\n", "\nFILES\n", "\nENVIRONMENT\n",
                                "\nEXIT STATUS\n"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

TEST(ManualPage, DescribesEveryOptionTheHelpLists) {
    if (!haveMan()) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    std::string page = renderedPage();
    std::string help = host::usage();
    std::set<std::string> options;
    std::regex option("(^|[ ,])(--?[a-z][a-z0-9-]*)");
    for (auto m = std::sregex_iterator(help.begin(), help.end(), option); m != std::sregex_iterator(); ++m)
        options.insert((*m)[2]);
    EXPECT_GE(options.size(), 15u);
    for (const std::string& o : options) EXPECT_NE(page.find(o), std::string::npos) << o << " is not in zemu(1)";
    // The connections, the set-up keys and the files a user edits.
    for (const char* text : {"exec:command", "telnet:host", "tcp:host:port", "file:path", "/dev/ttyUSB0", "Alt-0",
                             "Q or Esc", "$XDG_CONFIG_HOME/zemu/zemu.def", "~/.config/zemu/zemu.def", "CLASS2"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

TEST(ManualPage, TheInstallPutsItInSectionOne) {
    std::string stage = tempDirectory("install-stage");
    int status = -1;
    // A staged install (DESTDIR) touches nothing outside the stage.
    runProgram({"/usr/bin/env", "DESTDIR=" + stage, "cmake", "--install", ZEMU_BUILD_DIR, "--prefix", "/opt/zemu"},
               &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(stage + "/opt/zemu/share/man/man1/zemu.1"), readFile(kPage));
    struct stat st{};
    EXPECT_EQ(stat((stage + "/opt/zemu/bin/zemu").c_str(), &st), 0);
}

}  // namespace
}  // namespace zemu::test
