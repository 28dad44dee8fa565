// Message classes and reports: what is written, the exit status, and when
// a report ends the program or halts the machine.
#include <gtest/gtest.h>

#include "support.h"
#include "terminal/diagnostics/diagnostics.h"

namespace zemu::test {
namespace {

const std::string kWarning = "\t --> Warning: Cannot find file: X.DEF\r\n";
// Only the error prefix rings the bell (\a). Both texts end in CR LF, and the tests compare all of
// standard error with them, so one stray byte fails.
const std::string kError = "\t ==> ERROR: \aCannot find file: X.DEF\r\n";

// Only the first letter counts, in either case: I, W, E, A, P, R give 1 to 6, so "Warning" gives
// 2. Unset or empty keeps the defaults, 3 and 2. Anything else gives 0, even " P", because a
// leading space is not skipped.
TEST(MessageClasses, ReadFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        int class1, class2;
    } cases[] = {
        {{}, 3, 2},
        {{{"CLASS1", ""}, {"CLASS2", ""}}, 3, 2},
        {{{"CLASS1", "P"}, {"CLASS2", "a"}}, 5, 4},
        {{{"CLASS1", "info"}, {"CLASS2", "Warning"}}, 1, 2},
        {{{"CLASS1", "Q"}, {"CLASS2", "1"}}, 0, 0},
        {{{"CLASS2", "R"}}, 3, 6},
        {{{"CLASS2", "e"}}, 3, 3},
        {{{"CLASS1", " P"}}, 0, 2},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.host.env = c.env;
        initDiagnostics(rig.t, rig.pc);
        EXPECT_EQ(rig.t.messageClass1, c.class1);
        EXPECT_EQ(rig.t.messageClass2, c.class2);
    }
}

// Halted, the machine still reads the keyboard (sleeping in between): a
// Ctrl-Break typed after many other keys ends it.
TEST(Halt, KeysTypedMeanwhileNeitherSpinNorHideTheBreak) {
    Rig rig;
    rig.host.env = {{"CLASS1", "P"}};
    rig.pc.setArguments({"X.DEF"});
    rig.keyboard.waitForQuiet = false;
    rig.keyboard.type(std::string(100, 'k'));
    long looks = 0;
    // The break comes once the queue is empty. The count is a backstop: a halt that never took the
    // keys would otherwise loop for ever. It would stop at look 100001, which the last check
    // rejects.
    rig.keyboard.breakWhen = [&] { return rig.keyboard.keys.empty() || ++looks > 100000; };
    EXPECT_EQ(rig.run(), 255);
    EXPECT_TRUE(rig.keyboard.keys.empty());
    EXPECT_LE(looks, 100000);
}

// As exit codes: 0 when start-up goes on, 1 when the report ends the program, 255 when a break
// ends the halt.
enum class Outcome { Continues, Ends, Halts };

struct ClassCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::map<std::string, std::string> env;
    // Empty means that nothing is reported, and then the recorded exit status must stay 0 as well.
    std::string stderrText;
    Outcome outcome;
};

class MissingFileReport : public ::testing::TestWithParam<ClassCase> {};

// The whole program with a definition file that is not there.
TEST_P(MissingFileReport, WritesRecordsAndStopsAsTheClassesSay) {
    const ClassCase& c = GetParam();
    Rig rig;
    rig.host.env = c.env;
    rig.pc.setArguments({"X.DEF"});
    if (c.outcome == Outcome::Halts) {
        // A reset: the one way out of the halt.
        rig.keyboard.type("r");
        // The hook runs only when a key is delivered, so one must be queued; which key it is does
        // not matter.
        rig.keyboard.beforeKey = [&](const pc::KeyCode&) { rig.keyboard.breakNow = true; };
    }
    int code = rig.run();
    EXPECT_EQ(rig.host.standardError, c.stderrText);
    switch (c.outcome) {
    case Outcome::Continues:
        EXPECT_EQ(code, 0);
        EXPECT_EQ(rig.line.sent, ",");  // start-up went on to the start-up string
        break;
    case Outcome::Ends:
        EXPECT_EQ(code, 1);
        EXPECT_EQ(rig.line.sent, "");
        EXPECT_EQ(rig.pc.endHandler(), pc::FarPtr{});
        break;
    case Outcome::Halts:
        EXPECT_EQ(code, 255);
        EXPECT_EQ(rig.line.sent, "");
        EXPECT_EQ(rig.endRow(1), "PRESS RESET!");
        break;
    }
    // The recorded status is separate from the code returned: a plain warning records 1 though the
    // run returns 0, and a halt records 1 though the break returns 255.
    EXPECT_EQ(rig.t.exitStatus, c.stderrText.empty() ? 0 : 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Classes, MissingFileReport, ::testing::Values(
    ClassCase{"Default", {}, kWarning, Outcome::Continues},
    ClassCase{"Error", {{"CLASS2", "E"}}, kError, Outcome::Continues},
    ClassCase{"AbortLowerCase", {{"CLASS2", "a"}}, kError, Outcome::Ends},
    ClassCase{"PanicEnds", {{"CLASS2", "P"}}, kError, Outcome::Ends},
    ClassCase{"ReallyBadEnds", {{"CLASS2", "R"}}, kError, Outcome::Ends},
    ClassCase{"InfoIsSilent", {{"CLASS2", "I"}}, "", Outcome::Continues},
    ClassCase{"UnknownLetterIsAWarning", {{"CLASS2", "Q"}}, kWarning, Outcome::Continues},
    ClassCase{"Class1PHalts", {{"CLASS1", "P"}}, kWarning, Outcome::Halts},
    ClassCase{"HaltComesBeforeTheEnd", {{"CLASS1", "p"}, {"CLASS2", "A"}}, kError, Outcome::Halts},
    ClassCase{"Class1PWithInfoDoesNothing", {{"CLASS1", "P"}, {"CLASS2", "I"}}, "", Outcome::Continues},
    ClassCase{"Class1OtherLettersDoNothing", {{"CLASS1", "R"}, {"CLASS2", "E"}}, kError, Outcome::Continues}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Report, HaltedMachineWaitsForAReset) {
    Rig rig;
    rig.host.env = {{"CLASS1", "P"}};
    // No key or break is supplied, so the wait can end only when the fake host gives up and
    // throws.
    rig.host.maxWaits = 50;
    rig.pc.setArguments({"X.DEF"});
    EXPECT_THROW(rig.run(), std::runtime_error);  // the fake host's "would wait for ever"
    EXPECT_EQ(rig.line.sent, "");
}

TEST(Report, FailedWriteBecomesTheExitStatusOnce) {
    Rig rig;
    rig.host.stderrWorks = false;
    reportMessage(rig.t, rig.pc, "one");
    EXPECT_EQ(rig.t.lastDosError, pc::DosWriteFault);
    EXPECT_EQ(rig.t.exitStatus, pc::DosWriteFault);
    rig.host.stderrWorks = true;
    reportMessage(rig.t, rig.pc, "two");
    // The last error follows the latest report, so a good write clears it, while the exit status
    // keeps the first failure.
    EXPECT_EQ(rig.t.lastDosError, 0);
    EXPECT_EQ(rig.t.exitStatus, pc::DosWriteFault);

    Rig ending;
    ending.host.stderrWorks = false;
    ending.host.env = {{"CLASS2", "A"}};
    ending.pc.setArguments({"X.DEF"});
    // The write fault takes the place of the usual 1 when the report itself ends the program.
    EXPECT_EQ(ending.run(), pc::DosWriteFault);
}

// Level 3 gets the error prefix, 0 and 2 the warning prefix, and 1 writes nothing. Whether the
// program ends depends on CLASS2, not on the level.
TEST(Report, LevelChoosesThePrefixAndTheSecondClassTheEnd) {
    Rig rig;
    int code = rig.pc.run([&] {
        reportAtLevel(rig.t, rig.pc, "three", 3);
        reportAtLevel(rig.t, rig.pc, "zero", 0);
        reportAtLevel(rig.t, rig.pc, "one", 1);
        rig.pc.dosExit(42);
    });
    // 42 shows that all three reports returned, even the one with the error prefix.
    EXPECT_EQ(code, 42);
    EXPECT_EQ(rig.host.standardError, "\t ==> ERROR: \athree\r\n\t --> Warning: zero\r\n");

    Rig ending;
    ending.host.env = {{"CLASS2", "A"}};
    // The reports are called directly here, without the program's start-up, so CLASS2 must be read
    // first.
    initDiagnostics(ending.t, ending.pc);
    code = ending.pc.run([&] {
        reportAtLevel(ending.t, ending.pc, "two", 2);
        ending.pc.dosExit(42);
    });
    // With CLASS2 at A even a warning ends the run, so the exit with 42 is never reached.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ending.host.standardError, "\t --> Warning: two\r\n");
}

}  // namespace
}  // namespace zemu::test
