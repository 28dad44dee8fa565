// Keys through the whole program: what the main loop sends for each key.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"

namespace zemu::test {
namespace {

constexpr uint8_t F1 = 59, Home = 71, Up = 72, Left = 75, Right = 77, Down = 80, Alt0 = 129, Alt1 = 120,
                  Alt2 = 121, Alt9 = 128;

// One run of the program: `prepare` changes the rig before the loop starts, then `keys` come in
// order. A key that should send nothing is followed by one that does where the loop must be seen
// to go on, as in the cleared F1 and then z, which give "z".
struct KeyCase {
    const char* name;
    std::function<void(Rig&)> prepare;
    std::vector<pc::KeyCode> keys;
    std::string sent;  // after the start-up string
};

// A key code holds a character or an extended code, with the other half zero, so ext(13) and
// ch(13) are different keys.
pc::KeyCode ext(uint8_t k) { return {0, k}; }
pc::KeyCode ch(uint8_t c) { return {c, 0}; }
void ansi(Rig& r) { r.t.terminalType = TerminalType::Ansi; }
void none(Rig&) {}

class KeyPath : public ::testing::TestWithParam<KeyCase> {};

// All keys are queued before the loop starts, and the run ends when they are used up. The comma
// expected in front is the start-up string, macro 0.
TEST_P(KeyPath, SendsTheTranslation) {
    const KeyCase& c = GetParam();
    Rig rig;
    c.prepare(rig);
    for (const auto& k : c.keys) rig.keyboard.keys.push_back(k);
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.line.sent, "," + c.sent);
}

// Puts x and y into the table entries numbered like the Enter and Backspace characters, where they
// must not show up. What goes out has to come from enterString and backspaceCode: 0Dh 0Ah, then
// 08h.
void enterAndBackspaceRedefined(Rig& r) {
    r.t.KeyTableDg[13].assign("x");
    r.t.KeyTableDg[8].assign("y");
    r.t.enterString.assign("\r\n");
    r.t.backspaceCode = 0x08;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, KeyPath, ::testing::Values(
    KeyCase{"F1Dg", none, {ext(F1)}, bytes({0x1E, 0x71})},
    KeyCase{"F1Ansi", ansi, {ext(F1)}, bytes({0x01, 0x40, 0x0D})},
    KeyCase{"CursorKeysDg", none, {ext(Home), ext(Up), ext(Left), ext(Right), ext(Down)},
            bytes({0x08, 0x17, 0x19, 0x18, 0x1A})},
    KeyCase{"CursorKeysAnsi", ansi, {ext(Home), ext(Up), ext(Left), ext(Right), ext(Down)},
            bytes({0x1E, 0x0B, 0x08, 0x0C, 0x16})},
    KeyCase{"Alt1SendsItsMacroAlt2To9Nothing", none, {ext(Alt1), ext(Alt2), ext(Alt9)}, "++++\rATDT"},
    KeyCase{"Alt1MacroInAnsiToo", ansi, {ext(Alt1)}, "++++\rATDT"},
    KeyCase{"DefinedMacro", [](Rig& r) { r.t.macroStrings[9].assign("bye\r"); }, {ext(Alt9)}, "bye\r"},
    KeyCase{"EnterAndBackspaceDefaults", none, {ch(13), ch(8)}, bytes({0x0D, 0x7F})},
    KeyCase{"EnterAndBackspaceIgnoreTheTables", enterAndBackspaceRedefined, {ch(13), ch(8)},
            bytes({0x0D, 0x0A, 0x08})},
    KeyCase{"OrdinaryCharacters", none, {ch('a'), ch(0x1B), ch(0x7F), ch(0x01)}, bytes({'a', 0x1B, 0x7F, 0x01})},
    KeyCase{"Alt0OpensSetUpAndSendsNothingDg", none, {ext(Alt0), ch('R'), ext(F1)}, bytes({0x1E, 0x71})},
    KeyCase{"Alt0OpensSetUpAndSendsNothingAnsi", ansi, {ext(Alt0), ch('R'), ext(F1)}, bytes({0x01, 0x40, 0x0D})},
    KeyCase{"SetUpKeyComesBeforeTheMacros", [](Rig& r) { r.t.setupKey = Alt1; }, {ext(Alt1), ch('R'), ext(Alt0)},
            bytes({0x00, 0x00})},
    KeyCase{"EmptyDefinitionSendsNothing", [](Rig& r) { r.t.KeyTableDg[F1].clear(); }, {ext(F1), ch('z')}, "z"},
    KeyCase{"ThreeBytesAreSentWhole", [](Rig& r) { r.t.KeyTableDg[F1].assign(std::string_view("\0q\0", 3)); },
            {ext(F1)}, bytes({0x00, 0x71, 0x00})},
    KeyCase{"TypeChangeBetweenKeys",
            [](Rig& r) {
                // The hook outlives `prepare`, but the rig it refers to lives in the test body
                // until the run is over. It switches the type before x is handled, so the first F1
                // sends 1Eh 71h from the DG table, x goes out as itself, and the second F1 sends
                // 01h 40h 0Dh from the ANSI table.
                r.keyboard.beforeKey = [&r](const pc::KeyCode& k) {
                    if (k.ch == 'x') r.t.terminalType = TerminalType::Ansi;
                };
            },
            {ext(F1), ch('x'), ext(F1)}, bytes({0x1E, 0x71, 'x', 0x01, 0x40, 0x0D})}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(KeyPath, KeyEqualToTheQuitDefinitionEndsTheProgramAndSendsNothing) {
    for (bool isAnsi : {false, true}) {
        Rig rig;
        rig.t.terminalType = isAnsi ? TerminalType::Ansi : TerminalType::D460;
        // The length is given because the definition starts with a NUL: without it the view would
        // stop there and be empty.
        std::string_view quit("\0q", 2);
        if (isAnsi) rig.t.KeyTableAnsi[F1].assign(quit);
        else rig.t.KeyTableDg[F1].assign(quit);
        rig.keyboard.press(F1);
        rig.keyboard.type("after");
        rig.t.exitOnEof = false;  // only the key can end it
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.line.sent, ",");
        EXPECT_EQ(rig.keyboard.keys.size(), 5u);  // nothing was read after the key
    }
}

// What the host programs (RS 7Ch k x bytes EM, RS U s c) is sent by the
// key, but never ends the program, even when it equals the quit
// definition; with host key programming off the tables stay as they were.
TEST(KeyPath, HostProgrammedKeysSendTheirBytesAndNeverQuit) {
    constexpr uint8_t ShiftF1 = 84, CtrlF2 = 95, End = 79;
    // The bytes between x and EM are 00h and q, the same as the quit definition. The character
    // after | picks the key: < for Shift-F1 here, 1 for F1 and a for Ctrl-F2 in the cases below.
    const std::string kHostQuit = bytes({0x1E, '|', '<', 'x', 0x00, 'q', 0x19});
    struct Case {
        const char* name;
        std::string host;
        bool hostKeys;
        bool userQuitsWithF1;  // a definition file made F1 the quit key
        std::vector<pc::KeyCode> keys;
        std::string sent;  // after the start-up string
        bool quits;
    } cases[] = {
        {"ShiftF1", kHostQuit, true, false, {ext(ShiftF1), ch('z')}, bytes({0, 'q', 'z'}), false},
        {"F1", bytes({0x1E, '|', '1', 'x', 0, 'q', 0x19}), true, false, {ext(F1), ch('z')}, bytes({0, 'q', 'z'}), false},
        {"CtrlF2", bytes({0x1E, '|', 'a', 'x', 0, 'q', 0x19}), true, false, {ext(CtrlF2), ch('z')},
         bytes({0, 'q', 'z'}), false},
        {"HostRedefinesTheUsersQuitKey", bytes({0x1E, '|', '1', 'x', 0, 'q', 0x19}), true, true, {ext(F1), ch('z')},
         bytes({0, 'q', 'z'}), false},
        {"UsersQuitKeyStillQuits", kHostQuit, true, true, {ext(ShiftF1), ext(F1), ch('z')}, bytes({0, 'q'}), true},
        {"OffFunctionKey", kHostQuit + bytes({0x1E, '|', '<', 'x', 'A', 'B', 0x19}), false, false,
         {ext(ShiftF1), ch('z')}, bytes({0x1E, 0x61, 'z'}), false},
        {"OffEscKey", bytes({0x1E, 'U', '0', 'X'}), false, false, {ext(End), ch('z')}, bytes({0x1E, 0x5E, 'z'}), false},
        {"OnEscKey", bytes({0x1E, 'U', '0', 'X'}), true, false, {ext(End), ch('z')}, bytes({0x1B, 'X', 'z'}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.t.hostKeyProgramming = c.hostKeys;
        // F1 gets the same bytes the host sends, so the cases show that who defined a key decides,
        // not what it holds.
        if (c.userQuitsWithF1) rig.t.KeyTableDg[F1].assign(rig.t.quitDefinition.view());
        rig.line.hostSends(c.host + "shown");
        for (const auto& k : c.keys) rig.keyboard.keys.push_back(k);
        // Where the quit key should end the run, running out of keys must not do it instead. The
        // other cases have no key that quits and need the end of input to stop.
        rig.t.exitOnEof = !c.quits;
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.line.sent, "," + c.sent);
        EXPECT_EQ(rig.endRow(1), "shown") << "the sequence was consumed";
        EXPECT_EQ(rig.keyboard.keys.size(), c.quits ? 1u : 0u);
    }
}

// Two empty definitions match, so a cleared Home quits here instead of just sending nothing. Up
// goes first to show that other keys still send (17h), and the z behind Home must not go out.
TEST(KeyPath, EmptyKeyEndsTheProgramWhenTheQuitDefinitionIsEmpty) {
    Rig rig;
    rig.t.quitDefinition.clear();
    rig.t.KeyTableDg[Home].clear();
    rig.keyboard.press(Up);
    rig.keyboard.press(Home);
    rig.keyboard.type("z");
    rig.t.exitOnEof = false;
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.line.sent, bytes({',', 0x17}));
}

// The k after it shows that the loop goes on once the shell call returns.
TEST(KeyPath, ShellEscapeKeyRunsTheShellAndSendsNothing) {
    Rig rig;
    rig.keyboard.code(255);
    rig.keyboard.type("k");
    EXPECT_EQ(rig.run(), 0);
    ASSERT_EQ(rig.host.executed.size(), 1u);
    EXPECT_EQ(rig.line.sent, ",k");
}

}  // namespace
}  // namespace zemu::test
