// The main loop around set-up mode: what its entry reads again each time.
#include <gtest/gtest.h>

#include "support.h"

namespace zemu::test {
namespace {

constexpr uint8_t F1 = 59, Alt0 = 129;

void setShape(Rig& rig, uint16_t shape) {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    rig.pc.int10(r);
}

TEST(MainLoop, QuitRestoresTheCursorShapeOfTheLastLoopEntry) {
    Rig rig;
    rig.t.KeyTableDg[F1].assign(rig.t.quitDefinition.view());
    rig.t.exitOnEof = false;
    rig.keyboard.press(Alt0);
    rig.keyboard.type("Rx");
    rig.keyboard.press(F1);
    rig.keyboard.beforeKey = [&](const pc::KeyCode& k) {
        if (k.ch == 'R') setShape(rig, 0x0107);  // while set-up runs
        if (k.ch == 'x') setShape(rig, 0x2000);  // after it has ended
    };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.pc.peekWord(0x40, 0x60), 0x0107);
}

}  // namespace
}  // namespace zemu::test
