// The Unix key set zemu ships, and which lines get it: the keys a Unix
// program knows, none that it takes for a command, a signal or a line end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/keyboard/key_names.h"
#include "run_binary.h"
#include "support.h"
#include "terminal/keyboard/keyboard_translation.h"
#include "terminal/startup/definition_file.h"

namespace zemu::test {
namespace {

namespace ext = host::ext;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kUnixKeys = ZEMU_KEYS_DIR "/unix-keys.def";

// A terminal with the Unix set loaded, as the program loads it.
struct UnixRig : Rig {
    UnixRig() {
        host.files["UNIX.DEF"] = readFile(kUnixKeys);
        loadDefinitionFile(t, "UNIX.DEF");
    }
    std::string dg(uint8_t code) {
        t.terminalType = TerminalType::D460;
        return std::string(keyDefinition(t, t.terminalType, code));
    }
    std::string ansi(uint8_t code) {
        t.terminalType = TerminalType::Ansi;
        return std::string(keyDefinition(t, t.terminalType, code));
    }
};

TEST(UnixKeySet, CursorAndEditingKeysSendDgUnixModeAndXtermSequences) {
    UnixRig r;
    struct Row {
        const char* key;
        uint8_t code;
        std::string dg, ansi;
    } rows[] = {
        {"Up", ext::Up, "\x1EPA", "\x1B[A"},
        {"Down", ext::Down, "\x1EPB", "\x1B[B"},
        {"Right", ext::Right, "\x1EPC", "\x1B[C"},
        {"Left", ext::Left, "\x1EPD", "\x1B[D"},
        {"Home", ext::Home, "\x1EPF", "\x1B[H"},
        {"End", ext::End, "\x1EP4", "\x1B[F"},
        {"Ins", ext::Ins, "\x1EP2", "\x1B[2~"},
        {"Del", ext::Del, "\x1EP3", "\x1B[3~"},
        {"PgUp", ext::PgUp, "\x1EP5", "\x1B[5~"},
        {"PgDn", ext::PgDn, "\x1EP6", "\x1B[6~"},
        {"Ctrl-Left", ext::CtrlLeft, "\x1B" "b", "\x1B[1;5D"},
        {"Ctrl-Right", ext::CtrlRight, "\x1B" "f", "\x1B[1;5C"},
        {"Alt-Backspace", ext::AltBackspace, "\x1B\x7F", "\x1B\x7F"},
        {"Alt-Enter", ext::AltEnter, "\x1B\r", "\x1B\r"},
        {"Alt-.", ext::AltPeriod, "\x1B.", "\x1B."},
        {"Alt-minus", ext::AltMinus, "\x1B-", "\x1B-"},
        {"F1", ext::F1, "\x1Eq", "\x1BOP"},          // the DG table keeps its function keys
        {"F5", uint8_t(ext::F1 + 4), "\x1Eu", "\x1B[15~"},
        {"F12", ext::F12, "\x1E|", "\x1B[24~"},
        {"Shift-F1", ext::ShiftF1, "\x1E" "a", "\x01P\r"},  // as before
    };
    for (const Row& row : rows) {
        EXPECT_EQ(r.dg(row.code), row.dg) << row.key;
        EXPECT_EQ(r.ansi(row.code), row.ansi) << row.key;
    }
}

TEST(UnixKeySet, AltKeysAreMetaAndTheSetUpKeyAndStartUpStringStay) {
    UnixRig r;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        uint8_t code = ext::AltLetter[letter - 'a'];
        EXPECT_EQ(r.dg(code), std::string("\x1B") + letter) << "Alt-" << letter;
        EXPECT_EQ(r.ansi(code), std::string("\x1B") + letter) << "Alt-" << letter;
    }
    // Alt-1 .. Alt-9 are macro keys, read before the tables.
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(r.t.macroStrings[size_t(n)].str(), "\x1B" + std::to_string(n));
    Rig plain;
    EXPECT_EQ(r.t.macroStrings[0].str(), plain.t.macroStrings[0].str());
    EXPECT_EQ(r.t.setupKey, ext::Alt0);
}

TEST(UnixKeySet, NoKeyItChangesSendsASignalCharacterOrAnEnterOfItsOwn) {
    // With the Unix set the pseudo-terminal has suspend (^Z) and word erase
    // (^W) again, besides interrupt (^C) and quit (^\); a CR or LF would end
    // the shell's line. Only Alt-Enter holds a CR: it is Meta-Enter.
    UnixRig r;
    Rig plain;
    int changed = 0;
    for (int code = 1; code < 256; ++code) {
        for (TerminalType type : {TerminalType::D460, TerminalType::Ansi}) {
            r.t.terminalType = plain.t.terminalType = type;
            std::string now(keyDefinition(r.t, r.t.terminalType, uint8_t(code)));
            if (now == std::string(keyDefinition(plain.t, plain.t.terminalType, uint8_t(code)))) continue;
            ++changed;
            EXPECT_EQ(now.find_first_of(std::string("\x03\x1A\x1C\x17\n", 5)), std::string::npos) << code;
            if (code != ext::AltEnter) {
                EXPECT_EQ(now.find('\r'), std::string::npos) << code;
            }
        }
    }
    EXPECT_GT(changed, 100);
}

// Keys typed from a script, and what went out on COM1.
std::string sentFor(const std::string& connection, const std::vector<std::string>& more) {
    std::string keys = tempFile("unix-keys.txt", "Up Right Alt-F Alt-1 Ctrl-Right");
    std::string sent = tempFile("unix-keys-sent.bin", "");
    std::vector<std::string> args = {"--headless", "--com1=" + connection, "--keys=" + keys, "--sent=" + sent,
                                     "--exit-on-eof"};
    args.insert(args.end(), more.begin(), more.end());
    BinaryResult r = runZemuBinary(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Cannot find"), std::string::npos) << r.err;
    return readFile(sent);
}

TEST(UnixKeySet, LocalProgramsGetItOtherLinesTheDasherKeysEitherOnRequest) {
    const std::string unixKeys = "\x1EPA\x1EPC\x1B" "f\x1B" "1\x1B" "f";
    const std::string dasherKeys = "\x17\x18\x01" "F\n++++\rATDT\x1E\x0C\r";
    std::string file = "file:" + tempFile("unix-keys-host.txt", "");
    // A definition file of the user's comes after the set: its Up wins.
    std::string own = tempFile("own-up.def", "72\x1E" "PZ\r\n");
    struct Case {
        std::string connection;
        std::vector<std::string> options;
        std::string sent;  // exec: sends no start-up string
    } cases[] = {
        {"exec:sleep 0.5", {}, unixKeys},
        {"exec:sleep 0.5", {"--key-set=dasher"}, dasherKeys},
        {file, {}, "," + dasherKeys},
        {file, {"--key-set=unix"}, "," + unixKeys},
        {"exec:sleep 0.5", {own}, "\x1EPZ" + unixKeys.substr(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection + (c.options.empty() ? "" : " " + c.options[0]));
        EXPECT_EQ(sentFor(c.connection, c.options), c.sent);
    }
}

TEST(UnixKeySet, ALocalProgramsTermNamesTheTypeAndTheKeys) {
    struct Case {
        std::vector<std::string> options;
        std::string term;
    } cases[] = {
        {{}, "zemu-unix"},
        {{"--key-set=dasher"}, "zemu"},
        {{"--type=ANSI"}, "zemu-ansi-unix"},
        {{"--type=ANSI", "--key-set=dasher"}, "zemu-ansi"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--com1=exec:echo \"T=$TERM.\"", "--exit-on-eof",
                                         "--dump=text"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        BinaryResult r = runZemuBinary(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("T=" + c.term + "."), std::string::npos) << c.term << "\n" << r.out;
    }
}

}  // namespace
}  // namespace zemu::test
