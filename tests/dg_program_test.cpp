// The DG interpreter inside the whole program: a reply that has to wait
// for a full transmitter interprets the bytes behind it first, and
// recorded full-screen programs replayed through the headless binary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "run_binary.h"
#include "support.h"
#include "terminal/state/serial_state.h"

namespace zemu::test {
namespace {

// A host that reads nothing until the terminal's transmitter is full, then
// lets it wait a while longer and from then on reads everything.
class StallingLine : public MemoryLine {
public:
    size_t transmit(const uint8_t* buf, size_t n) override {
        if (stalling && n < kFull) return 0;
        if (stalling && fullRefusals-- > 0) return 0;
        stalling = false;
        return MemoryLine::transmit(buf, n);
    }
    static constexpr size_t kFull = 4096;  // the model UART's transmit buffer
    bool stalling = true;
    int fullRefusals = 100;
};

TEST(WholeProgram, ByteArrivingWhileAReplyWaitsIsInterpretedBeforeTheRestOfIt) {
    Rig rig;
    StallingLine line;
    rig.pc.attachLine(1, &line);
    // The start-up "," and 66 read-backs of a 61-character row 25 leave room
    // for a few bytes of the model ID before the transmitter is full.
    std::string host = "\x1E" "f" + std::string(61, 'x') + "\r";
    for (int i = 0; i < 66; ++i) host += "\x1E" "Z0";
    host += "\x1E" "C" "\x05" "Z";
    line.hostSends(host);
    EXPECT_EQ(rig.run(), 0);
    EXPECT_FALSE(line.stalling);

    std::string filler = ",";
    for (int i = 0; i < 66; ++i) filler += std::string(61, 'x') + "\r";
    // Flow control of the busy ring goes out between the replies.
    std::string replies;
    for (char c : line.sent)
        if (c != Xon && c != Xoff) replies += c;
    ASSERT_EQ(replies.substr(0, filler.size()), filler);
    // 005 is answered inside the model ID, wherever the transmitter filled
    // up; its column already counts the "Z" that arrived behind it.
    std::string tail = replies.substr(filler.size());
    const std::string cursorAddress = bytes({0x1F, 0x01, 0x00});
    size_t at = tail.find(cursorAddress);
    ASSERT_NE(at, std::string::npos) << tail;
    EXPECT_GT(at, 0u);
    EXPECT_LT(at, 6u);
    tail.erase(at, cursorAddress.size());
    EXPECT_EQ(tail, bytes({0x1E, 0x6F, 0x23, 0x28, 0x58, 0x79}));
    EXPECT_EQ(rig.endRow(1), "Z");
}

// --- recorded full-screen programs ----------------------------------------

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ZEMU_SOURCE_DIR) + "/tests/fixtures/dg/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::vector<std::string> replay(const std::string& capture, const std::string& dump) {
    std::string path = std::string(ZEMU_SOURCE_DIR) + "/tests/fixtures/dg/" + capture;
    BinaryResult r = runZemuBinary({"--headless", "--com1=file:" + path, "--exit-on-eof", "--dump=" + dump});
    EXPECT_EQ(r.status, 0) << r.err;
    return lines(r.out);
}

// Each capture is a program's output on a pseudo-terminal with TERM=d200
// (recorded with fixtures/dg/record.py); the .txt beside it is the screen
// it draws: vim on a five-line file, the same after ":set number", "Gdd"
// and a "cw", and a dialog message box.
TEST(Captures, ReplayShowsTheScreenTheProgramDrew) {
    for (std::string name : {"vi", "vi-edit", "dialog"}) {
        std::vector<std::string> got = replay(name + ".cap", "text");
        EXPECT_EQ(got, lines(fixture(name + ".txt"))) << name;
    }
}

TEST(Captures, AttributesAndCursorOfTheReplays) {
    auto cellAt = [](const std::vector<std::string>& rows, int col, int row) {
        return rows.at(size_t(row - 1)).substr(size_t(col - 1) * 5, 4);
    };
    std::vector<std::string> vi = replay("vi.cap", "cells");
    ASSERT_EQ(vi.size(), 26u);
    EXPECT_EQ(cellAt(vi, 1, 1), "0F54");   // text in normal attribute
    EXPECT_EQ(cellAt(vi, 1, 6), "187E");   // "~" in the terminal's bold form
    EXPECT_EQ(cellAt(vi, 1, 24), "0F22");  // the file message
    EXPECT_EQ(vi[25], "cursor 1 1");

    std::vector<std::string> box = replay("dialog.cap", "cells");
    ASSERT_EQ(box.size(), 26u);
    EXPECT_EQ(cellAt(box, 21, 9), "782B");   // the frame in reverse video
    EXPECT_EQ(cellAt(box, 23, 10), "7848");  // "H" of the message
    EXPECT_EQ(cellAt(box, 20, 9), "0F20");   // outside the box
    EXPECT_EQ(cellAt(box, 40, 15), "094F");  // "O" of the button underscored
}

}  // namespace
}  // namespace zemu::test
