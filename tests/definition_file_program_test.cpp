// The real binary: switches and definition files given on zemu's command
// line, keys typed from a script, reports on the error handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run_binary.h"
#include "support.h"

namespace zemu::test {
namespace {

// A name relative to the current directory.
std::string relativeName(const std::string& path) {
    // Gives a name that does not start with "/", which the command line could otherwise take for a
    // switch.
    return std::filesystem::relative(path, std::filesystem::current_path()).string();
}

TEST(ProgramCommandLine, PortSwitchesReachTheProgram) {
    std::string cap = tempFile("com2.txt", "on two");
    // Three spellings of port 2: slash or dash, with or without COM, upper or lower case, and an
    // optional colon before the number.
    for (const char* sw : {"/C2", "-COM2", "/c:2"}) {
        // Only the second port is connected, so the text can reach the screen only if the switch
        // was understood.
        BinaryResult r = runZemuBinary({"--headless", "--com2=file:" + cap, "--exit-on-eof", "--dump=text", sw,
                                        "/B=19.2"});
        EXPECT_EQ(r.status, 0) << sw << ": " << r.err;
        // The dump holds the whole screen; only its first six characters, the length of "on two",
        // matter.
        EXPECT_EQ(r.out.substr(0, 6), "on two") << sw;
    }
    // Without the switch the program looks for COM1.
    BinaryResult r = runZemuBinary({"--headless", "--com2=file:" + cap, "--exit-on-eof"});
    EXPECT_NE(r.status, 0);
}

TEST(ProgramKeys, DefaultTablesOfTheDgTypeAndOfAnsiAfterTheHostSwitches) {
    std::string keys = tempFile("keys0.txt", "F1 Home Alt-1 Enter Backspace");
    std::string sent = tempFile("sent0.bin", "");
    std::string dg = tempFile("dg0.txt", "");
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + dg, "--keys=" + keys, "--sent=" + sent,
                                    "--exit-on-eof"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading comma is the default start-up string, sent before any key. Then come F1 as RS q,
    // Home as 0x08, Alt-1 as "++++\rATDT", Enter as \r and Backspace as 0x7F.
    EXPECT_EQ(readFile(sent), ",\x1Eq\x08++++\rATDT\r\x7F");

    std::string toAnsi = tempFile("ansi0.txt", "\x1E" "F@");  // RS F @: switch to ANSI
    r = runZemuBinary({"--headless", "--com1=file:" + toAnsi, "--keys=" + keys, "--sent=" + sent,
                       "--exit-on-eof"});
    ASSERT_EQ(r.status, 0) << r.err;
    // F1 and Home now come from the ANSI table. The start-up string, the macro, Enter and
    // Backspace are the same as before the switch.
    EXPECT_EQ(readFile(sent), ",\x01@\r\x1E++++\rATDT\r\x7F");
}

TEST(ProgramCommandLine, DefinitionFileSetsKeysAndMacros) {
    std::string def = tempFile("keys.def", "10 ATZ^M\r\n2 hello\r\n59 ^[x\r\n");
    std::string keys = tempFile("keys1.txt", "F1 Home Alt-1 Alt-2 Alt-3 Enter Backspace");
    std::string cap = tempFile("empty1.txt", "");
    std::string sent = tempFile("sent1.bin", "");
    // Relative, with DOS separators, and absolute (which begins with the
    // switch character "/").
    std::string dosName = relativeName(def);
    // Both separators have to lead to the same file, so the expected result does not depend on the
    // spelling.
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    for (const std::string& name : {relativeName(def), dosName, def}) {
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--keys=" + keys, "--sent=" + sent,
                                        "--exit-on-eof", name});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        // Entry 10 replaces the default comma with " ATZ\r", and 59 is F1. Home and Alt-1 keep
        // their defaults because the file does not name them. Alt-2 sends " hello" with its
        // separator, and Alt-3, which has no macro, sends nothing.
        EXPECT_EQ(readFile(sent), " ATZ\r \x1Bx\x08++++\rATDT hello\r\x7F") << name;
    }
}

TEST(ProgramCommandLine, KeyDefinedAsTheQuitDefinitionEndsTheProgram) {
    // The explicit length keeps the NUL, which would otherwise end the string. It counts 59, NUL,
    // q and \r, so the \n is left out and the \r alone ends the line.
    std::string def = tempFile("quit.def", std::string("59\0q\r\n", 5));
    std::string keys = tempFile("keys2.txt", "\"a\" F1 \"after\"");
    std::string cap = tempFile("empty2.txt", "");
    std::string sent = tempFile("sent2.bin", "");
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--keys=" + keys, "--sent=" + sent,
                                    "--exit-on-eof", relativeName(def)});
    EXPECT_EQ(r.status, 0) << r.err;
    // F1 ends the program at once: "a" was sent before it and "after" never is.
    EXPECT_EQ(readFile(sent), ",a");
}

TEST(ProgramCommandLine, MissingFileReportByMessageClass) {
    std::string cap = tempFile("empty3.txt", "");
    // The suffix makes a name next to a real file that this test does not create.
    std::string missing = relativeName(tempFile("X.DEF", "")) + ".none";
    std::string warning = "\t --> Warning: Cannot find file: " + missing + "\r\n";
    std::string error = "\t ==> ERROR: \aCannot find file: " + missing + "\r\n";
    struct Case {
        std::vector<std::string> env;
        std::string err;
        int status;
    } cases[] = {
        {{}, warning, 0},
        {{"CLASS2=E"}, error, 0},
        {{"CLASS2=a"}, error, 1},
        {{"CLASS2=I"}, "", 0},
        {{"CLASS2=Q"}, warning, 0},
        {{"CLASS1=P", "CLASS2=I"}, "", 0},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so a comma left by the previous run cannot be mistaken for one
        // sent in this run.
        std::string sent = tempFile("sent3.bin", "");
        BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--sent=" + sent, "--exit-on-eof",
                                        missing, "/C1"},
                                       c.env);
        std::string classes = c.env.empty() ? "defaults" : c.env[0];
        EXPECT_EQ(r.err, c.err) << classes;
        EXPECT_EQ(r.status, c.status) << classes;
        // A report that ends the program ends it before the port is taken.
        EXPECT_EQ(readFile(sent), c.status == 0 ? "," : "") << classes;
    }
}

}  // namespace
}  // namespace zemu::test
