// The real binary in headless mode: replays, key scripts, dumps, errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_binary.h"

namespace zemu::test {
namespace {

// Starts the built program in headless mode and judges it from outside, by exit status, standard
// output and standard error. Input is prepared as temporary files whose paths are passed as
// options, and the run's output is then split into rows and compared with the expected screen. The
// failure cases pass options that must be refused and look for the reason in the error text. No
// state is shared between the tests, since each one starts its own process.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    // A newline at the end adds no empty last row, so a 25-row dump counts as exactly 25, while
    // blank rows in between are kept.
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

TEST(HeadlessRunner, ShowsThePrintableTextOfACapture) {
    std::string cap = tempFile("capture.txt", "Hello, world\r\nline two\r\n");
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--exit-on-eof", "--dump=text"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "Hello, world");
    EXPECT_EQ(rows[1], "line two");
    // The text dump drops blanks at the end of a row but keeps those in front: the 28-character
    // hint starts after 49 spaces and the row ends at 77, not 80.
    EXPECT_EQ(rows[24], std::string(49, ' ') + "[press ALT 0 for SETUP/QUIT]");
}

TEST(HeadlessRunner, CellDumpAndSentBytesAndKeys) {
    std::string cap = tempFile("a.txt", "A");
    std::string keys = tempFile("keys.txt", "\"hi\" Enter Backspace");
    std::string sent = tempFile("sent.bin", "");
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + cap, "--keys=" + keys, "--sent=" + sent,
                                    "--exit-on-eof", "--dump=cells"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 26u);
    // A cell is four hex digits, attribute before character: 0F41 is A (41) in attribute 0F, 0720
    // a blank in 07.
    EXPECT_EQ(rows[0].substr(0, 9), "0F41 0720");
    // 80 cells of four digits with a space between neighbours: 80 * 5 - 1 = 399.
    EXPECT_EQ(rows[0].size(), 80u * 5 - 1);
    EXPECT_EQ(rows[25], "cursor 2 1");
    std::ifstream in(sent, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    // The script accounts for everything after the comma: Enter goes out as a carriage return and
    // Backspace as 7F.
    EXPECT_EQ(got, ",hi\r\x7F");
}

TEST(HeadlessRunner, BadArgumentsGiveOneClearLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--headless", "--bogus"}, "unknown option --bogus"},
        {{"--headless", "--com1="}, "--com1="},
        {{"--headless", "--com1=file:/nonexistent/x"}, "/nonexistent/x"},
        {{"--headless", "--com1=file:/dev/null", "--keys=/nonexistent/k"}, "/nonexistent/k"},
        {{"--headless", "--dump=pdf"}, "--dump"},
        {{"--headless", "--paste-delay=fast"}, "--paste-delay takes MS or MS,LINE_MS"},
        {{"--headless", "--paste-delay=10,"}, "--paste-delay=10,"},
        {{"--headless", "--paste-delay=20000"}, "0 to 10000"},
        {{"--headless", "--receive-dir=/nonexistent/dir"}, "--receive-dir=/nonexistent/dir: not a directory"},
        {{"--headless", "--transfer-programs="}, "a directory is missing"},
    };
    for (const auto& c : cases) {
        BinaryResult r = runZemuBinary(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline means that no usage text or second message may follow the error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// The driver serves COM2, so the byte on COM1 is never taken; the key
// script, which waits for quiet lines, must still be typed and the run end.
TEST(HeadlessRunner, ExitOnEofEndsWhileAPortNotInUseHoldsAByte) {
    std::string empty = tempFile("com2-empty.txt", "");
    std::string one = tempFile("com1-one.txt", "x");
    std::string keys = tempFile("keys-com2.txt", "\"ok\"");
    BinaryResult r = runZemuBinary({"--headless", "/C2", "--com2=file:" + empty, "--com1=file:" + one,
                                    "--keys=" + keys, "--exit-on-eof", "--dump=text"},
                                   {}, 10000);
    EXPECT_EQ(r.status, 0) << r.err;
    // A blank first row is dumped as a bare newline, so an x taken from COM1 would show up here.
    EXPECT_EQ(r.out.substr(0, 1), "\n") << "COM1's byte is not the terminal's";
}

TEST(HeadlessRunner, PortWithoutConnectionIsRefused) {
    BinaryResult r = runZemuBinary({"--headless", "--exit-on-eof"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("COM1 has no connection"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zemu::test
