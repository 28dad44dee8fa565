// Every way the whole program can end: the end-of-program handlers run and
// the UARTs, the vectors and the interrupt controller's mask are given back
// exactly as they were found, however often the line was reprogrammed.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"
#include "terminal/main_loop.h"

namespace zemu::test {
namespace {

constexpr uint8_t F1 = 59, Alt0 = 129;
constexpr uint16_t Com1 = 0x3F8, Com2 = 0x2F8;
constexpr uint8_t FoundIer = 0x04, FoundLcr = 0x07, FoundMcr = 0x03, FoundMask = 0xDA;
constexpr pc::FarPtr FoundVector0B{0xF123, 0x0456}, FoundVector0C{0xF123, 0x0789};
// The host reprograms the line: 9600 baud, 1 stop bit, no parity, 7 data bits.
const std::string kReprogram = bytes({0x1E, '{', '8', '0', '0', '1'});

struct EndRig : Rig {
    MemoryLine line2;
    bool foundHandlerRan = false;

    EndRig() {
        pc.attachLine(2, &line2);
        for (uint16_t base : {Com1, Com2}) {
            pc.outb(uint16_t(base + 3), FoundLcr);
            pc.outb(uint16_t(base + 4), FoundMcr);
            pc.outb(uint16_t(base + 1), FoundIer);
        }
        pc.outb(0x21, FoundMask);
        pc.setVector(0x0B, FoundVector0B);
        pc.setVector(0x0C, FoundVector0C);
        // What was registered before the program: it must still run, last.
        pc.setEndHandler(pc.registerRoutine(
            [](void* self) {
                auto* r = static_cast<EndRig*>(self);
                r->foundHandlerRan = true;
                r->pc.setEndHandler(pc::FarPtr{});
            },
            this));
        t.exitOnEof = false;
    }
    void keys(std::initializer_list<pc::KeyCode> codes) {
        for (const auto& k : codes) keyboard.keys.push_back(k);
    }
};

pc::KeyCode ext(uint8_t k) { return {0, k}; }
pc::KeyCode ch(uint8_t c) { return {c, 0}; }

struct EndCase {
    const char* name;
    std::function<void(EndRig&)> prepare;
    int code;
    uint16_t portInUse = Com1;  // where the driver was when the end began (0: never taken)
};

class EndPath : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndPath, RunsTheHandlersAndGivesEverythingBack) {
    const EndCase& c = GetParam();
    EndRig rig;
    rig.line.hostSends("A" + kReprogram + "B" + kReprogram);
    c.prepare(rig);
    uint16_t portInUse = 0;
    rig.pc.onEnding = [&] { portInUse = rig.t.savedUart.taken ? rig.t.uartBase : 0; };
    EXPECT_EQ(rig.pc.run([&] { runProgram(rig.t); }), c.code);
    EXPECT_EQ(portInUse, c.portInUse);
    EXPECT_TRUE(rig.foundHandlerRan);
    EXPECT_EQ(rig.pc.endHandler(), pc::FarPtr{});
    for (uint16_t base : {Com1, Com2}) {
        SCOPED_TRACE(::testing::Message() << "UART at " << std::hex << base);
        EXPECT_EQ(rig.pc.inb(uint16_t(base + 1)), FoundIer);
        EXPECT_EQ(rig.pc.inb(uint16_t(base + 3)), FoundLcr);
        EXPECT_EQ(rig.pc.inb(uint16_t(base + 4)), FoundMcr);
    }
    EXPECT_EQ(rig.pc.vector(0x0B), FoundVector0B);
    EXPECT_EQ(rig.pc.vector(0x0C), FoundVector0C);
    EXPECT_EQ(rig.pc.inb(0x21), FoundMask);
}

void quitKey(EndRig& r) {
    r.t.KeyTableDg[F1].assign(r.t.quitDefinition.view());
    r.keys({ch('x'), ext(F1), ch('y')});
}

void setUpQuit(EndRig& r) {
    // Data bits reprogram the line from set-up, then Quit.
    r.keys({ch('x'), ext(Alt0), ch('D'), ch('7'), ch('\r'), ch('Q')});
}

void setUpMovesToCom2(EndRig& r) {
    r.keys({ext(Alt0), ch('C'), ch('2'), ch('\r'), ch('D'), ch('8'), ch('\r'), ch('R'), ch('z'), ext(Alt0), ch('Q')});
}

void ctrlBreak(EndRig& r) {
    r.keys({ch('x'), ch('y')});
    r.keyboard.beforeKey = [&r](const pc::KeyCode& k) { r.keyboard.breakNow = k.ch == 'y'; };
}

void ctrlBreakWhileTheTransmitterIsStuck(EndRig& r) {
    r.keys({ch('x')});
    r.keyboard.beforeKey = [&r](const pc::KeyCode&) {
        // The host stops reading: the transmitter fills and stays full.
        r.line.busyTransmits = 1 << 30;
        for (int i = 0; i < 5000; ++i) r.pc.outb(Com1, '.');
    };
    // Pressed once the key has been read, while sendByte waits.
    r.keyboard.breakWhen = [&r] { return r.keyboard.keys.empty() && !r.pc.keyAvailable(); };
}

void exitOnEof(EndRig& r) {
    r.t.exitOnEof = true;
    r.keys({ch('x')});
}

void endingReport(EndRig& r) {
    r.host.env["CLASS2"] = "A";
    r.pc.setArguments({"MISSING.DEF"});
}

void haltThenReset(EndRig& r) {
    r.host.env["CLASS1"] = "P";
    r.pc.setArguments({"MISSING.DEF"});
    // The reset, once the machine has stopped.
    r.keyboard.breakWhen = [&r] { return r.pc.ending(); };
}

void exitInsideTheReceiveInterrupt(EndRig& r) {
    r.line.chunk = 1;  // every byte read from the UART asks the line for the next
    r.keys({ch('x')});
    r.line.beforeReceive = [&r](MemoryLine& l) {
        // Interrupts are off only inside the handler (or while the port is set up).
        if (l.pos > 3 && !r.pc.interruptFlag()) r.pc.dosExit(7);
    };
}

void exitWhileSending(EndRig& r) {
    r.keys({ch('x'), ch('y')});
    r.line.onTransmit = [&r, once = true](MemoryLine& l) mutable {
        if (once && l.sent.find('y') != std::string::npos) {
            once = false;
            r.pc.dosExit(9);
        }
    };
}

void exitOnEofInSetUp(EndRig& r) {
    r.t.exitOnEof = true;
    r.keys({ch('x'), ext(Alt0)});  // set-up waits for a command that never comes
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ends, EndPath, ::testing::Values(
    EndCase{"QuitKeyDefinition", quitKey, 0},
    EndCase{"SetUpQuitAfterReprogramming", setUpQuit, 0},
    EndCase{"SetUpMovesToCom2AndQuits", setUpMovesToCom2, 0, Com2},
    EndCase{"CtrlBreak", ctrlBreak, 255},
    EndCase{"CtrlBreakWhileTheTransmitterIsStuck", ctrlBreakWhileTheTransmitterIsStuck, 255},
    EndCase{"ExitOnEof", exitOnEof, 0},
    EndCase{"EndingReport", endingReport, 1, 0},
    EndCase{"HaltThenReset", haltThenReset, 255, 0},
    EndCase{"ExitInsideTheReceiveInterrupt", exitInsideTheReceiveInterrupt, 7},
    EndCase{"ExitWhileSending", exitWhileSending, 9},
    EndCase{"ExitOnEofInSetUp", exitOnEofInSetUp, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Break checking is on during start-up too: a break while a long
// definition file loads ends the program at the next DOS call, not after
// the whole file.
TEST(EndPath, ABreakWhileADefinitionFileLoadsEndsTheLoad) {
    Rig rig;
    std::string lines;
    while (lines.size() < (1u << 20)) lines += "1 a macro that is loaded again and again\r\n";
    rig.host.files["BIG.DEF"] = lines + "2 the end of the file\r\n";
    rig.pc.setArguments({"BIG.DEF"});
    rig.keyboard.breakWhen = [] { return true; };
    EXPECT_EQ(rig.run(), 255);
    EXPECT_TRUE(rig.t.macroStrings[2].empty());
}

}  // namespace
}  // namespace zemu::test
