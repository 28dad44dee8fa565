// The DG interpreter inside the whole program: a reply that has to wait
// for a full transmitter interprets the bytes behind it first, and
// recorded full-screen programs replayed through the headless binary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_binary.h"
#include "serial/serial_state.h"
#include "support.h"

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

}  // namespace
}  // namespace zemu::test
