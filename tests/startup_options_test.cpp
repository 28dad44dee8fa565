// What zemu is told when it starts, through the real binary: --version and
// --help answer without a session, --type chooses the terminal, the user's
// own definition file is read first, and the line settings of the
// program's switches and definition files reach a serial device.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <regex>

#include "pty_pair.h"
#include "run_binary.h"
#include "terminal/emulation/emulator.h"
#include "zemu_window.h"

namespace zemu::test {
namespace {

void writeFile(const std::string& path, const std::string& contents) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << contents;
}

TEST(StartupOptions, VersionAndHelpAnswerWithoutASession) {
    struct Case {
        std::vector<std::string> args;
        std::string pattern;
    } cases[] = {
        {{"--version"}, "zemu [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        {{"--headless", "--com1=file:/dev/null", "--dump=text", "--version"}, "zemu [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        {{"--help"}, "usage: zemu [^]*"},
        {{"-h"}, "usage: zemu [^]*"},
        {{"/C2", "-h", "keys.def"}, "usage: zemu [^]*"},
    };
    for (const auto& c : cases) {
        // Standard input is /dev/null: a session would refuse to start.
        BinaryResult r = runZemuBinary(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.pattern))) << r.out;
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    BinaryResult help = runZemuBinary({"--help"});
    for (const char* option : {"--com1=", "--lpt1=", "--type=", "--no-user-config", "--headless", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The set-up title names the type the terminal runs as.
TEST(StartupOptions, TypeStartsTheTerminalAsAnyOfTheEightInAnyCase) {
    std::string keys = tempFile("type-keys.txt", "Alt-0");
    for (size_t i = 0; i < terminalTypeNames.size(); ++i) {
        std::string name(terminalTypeNames[i]);
        std::string typed = name;
        if (i % 2) for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:/dev/null", "--keys=" + keys, "--exit-on-eof",
                                        "--dump=text", "--type=" + typed});
        ASSERT_EQ(r.status, 0) << typed << r.err;
        std::string title = " SET-UP MODE ════ " + std::string(6 - name.size(), ' ') + name + " ══Ver";
        EXPECT_NE(r.out.find(title), std::string::npos) << typed << "\n" << r.out;
    }
    // And the interpreter is the chosen one: ANSI carries out a cursor
    // position, a DASHER draws it.
    std::string cap = tempFile("type-ansi.cap", "ab\x1b[1;5Hx\r\n");
    BinaryResult ansi =
        runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump=text", "--type=Ansi"});
    EXPECT_EQ(ansi.out.substr(0, ansi.out.find('\n')), "ab  x");
    BinaryResult dg = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump=text"});
    EXPECT_EQ(dg.out.substr(0, dg.out.find('\n')), "ab[1;5Hx");
}

TEST(StartupOptions, AnUnknownTypeIsOneLineListingTheTypes) {
    for (std::string arg : {"--type=D999", "--type=", "--type=D46"}) {
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:/dev/null", "--exit-on-eof", arg});
        EXPECT_EQ(r.status, 2) << arg;
        EXPECT_EQ(r.err, "zemu: " + arg + ": the terminal types are ANSI, D2, D200, D210, D215, DG10, D410, D460\n");
        EXPECT_EQ(r.out, "");
    }
}

// The start-up string (entry 10) shows which files were read, and in
// which order: the default is ",".
TEST(StartupOptions, TheUsersDefinitionFileIsReadAsIfNamedFirst) {
    struct Case {
        std::string name;
        std::vector<std::string> files;  // relative to the case's directory: contents "10 FILE"
        std::vector<std::string> env;    // DIR stands for the case's directory
        std::vector<std::string> args;
        std::string sent;
    } cases[] = {
        {"xdg", {"xdg/zemu/zemu.def"}, {"XDG_CONFIG_HOME=DIR/xdg", "HOME=DIR/home"}, {}, " xdg/zemu/zemu.def"},
        {"xdg wins over home", {"xdg/zemu/zemu.def", "home/.config/zemu/zemu.def"},
         {"XDG_CONFIG_HOME=DIR/xdg", "HOME=DIR/home"}, {}, " xdg/zemu/zemu.def"},
        {"xdg without the file: home is not looked at", {"home/.config/zemu/zemu.def"},
         {"XDG_CONFIG_HOME=DIR/xdg", "HOME=DIR/home"}, {}, ","},
        {"home when xdg is empty", {"home/.config/zemu/zemu.def"}, {"XDG_CONFIG_HOME=", "HOME=DIR/home"}, {},
         " home/.config/zemu/zemu.def"},
        {"home when xdg is relative", {"home/.config/zemu/zemu.def"}, {"XDG_CONFIG_HOME=xdg", "HOME=DIR/home"}, {},
         " home/.config/zemu/zemu.def"},
        {"the command line comes after it", {"xdg/zemu/zemu.def", "later.def"}, {"XDG_CONFIG_HOME=DIR/xdg"},
         {"DIR/later.def"}, " later.def"},
        {"skipped on request", {"xdg/zemu/zemu.def"}, {"XDG_CONFIG_HOME=DIR/xdg"}, {"--no-user-config"}, ","},
    };
    auto expand = [](std::string s, const std::string& dir) {
        if (size_t at = s.find("DIR"); at != std::string::npos) s.replace(at, 3, dir);
        return s;
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string dir = tempDirectory("user-def-" + std::to_string(++n));
        for (const auto& f : c.files) writeFile(dir + "/" + f, "10 " + f + "\r\n");
        std::string sent = dir + "/sent";
        std::vector<std::string> args = {"--headless", "--com1=file:/dev/null", "--exit-on-eof", "--sent=" + sent};
        for (const auto& a : c.args) args.push_back(expand(a, dir));
        std::vector<std::string> env;
        for (const auto& e : c.env) env.push_back(expand(e, dir));
        BinaryResult r = runZemuBinary(args, env);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(readFile(sent), c.sent) << c.name;
    }
}

TEST(StartupOptions, AUsersDefinitionFileThatCannotBeReadIsReportedAndSkipped) {
    std::string dir = tempDirectory("user-def-unreadable");
    mkdir((dir + "/zemu").c_str(), 0700);
    mkdir((dir + "/zemu/zemu.def").c_str(), 0700);
    std::string sent = dir + "/sent";
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:/dev/null", "--exit-on-eof", "--sent=" + sent},
                                   {"XDG_CONFIG_HOME=" + dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zemu: your definition file is not read: " + dir + "/zemu/zemu.def: Is a directory\n");
    EXPECT_EQ(readFile(sent), ",");
}

// The README's serial example: 19200 baud, even parity, 7 data bits, from
// the program's own rate switch and a definition file, or from the user's
// definition file alone.
TEST(StartupOptions, LineSettingsFromSwitchesAndDefinitionFilesReachTheSerialDevice) {
    if (!ZemuWindow::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string userFile;
    } cases[] = {
        {"switch and file", {"/B=19.2", "./line.def"}, ""},
        {"user file", {}, "1000 19200\r\n1001 e\r\n1002 7\r\n"},
    };
    for (const auto& c : cases) {
        PtyPair device;
        ASSERT_FALSE(device.path.empty());
        ZemuWindow w;
        w.write("line.def", "1001 E\r\n1002 7\r\n");
        std::vector<std::string> env;
        if (!c.userFile.empty()) {
            writeFile(w.path("config/zemu/zemu.def"), c.userFile);
            env.push_back("XDG_CONFIG_HOME=" + w.path("config"));
        }
        std::vector<std::string> args = {"--com1=" + device.path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(w.start(args, env));
        ASSERT_TRUE(w.running()) << w.tmux().dump();
        // The start-up string comes once the line is set up. A
        // pseudo-terminal keeps the speed but always has 8 bits and no
        // parity: the set-up panel shows the format the line was given.
        EXPECT_EQ(device.farEndReads(1), ",") << c.name;
        termios t = device.settings();
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200)) << c.name;
        w.tmux().sendKeys({"M-0"});
        ASSERT_TRUE(w.tmux().waitForText("SET-UP MODE")) << w.tmux().dump();
        EXPECT_TRUE(w.tmux().waitForText("COM1: Baudrate=19200, Parity:E, Stopbits=1, Databits=7"))
            << c.name << "\n" << w.tmux().dump();
        w.tmux().sendKeys({"q"});
        EXPECT_EQ(w.waitForExit(), 0) << w.tmux().dump();
    }
}

}  // namespace
}  // namespace zemu::test
