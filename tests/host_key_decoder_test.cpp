// Terminal key bytes to PC key codes: one table, each row decoded whole
// and again as the bytes trickle in one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keyboard/key_decoder.h"
#include "host/keyboard/key_names.h"

namespace zemu::host {
namespace {

// Checks how bytes read from a terminal become PC key codes, mostly through one table of byte
// strings and expected results. Both table tests take every row: one hands over all the bytes at
// once, the other lets them grow a byte at a time to see when the decoder waits. The decoder is
// given the same bytes again from the start on each call, so the caller owns the buffer and moves
// on by the returned length. Separate tests cover runs of keys, malformed UTF-8, Latin-1 input and
// sequences supplied by a terminal description.
struct Row {
    const char* name;
    std::string bytes;
    KeyEvent event;
    uint8_t ch;
    uint8_t ext;
    // A shorter length leaves the rest for the next call: Esc followed by ! takes one byte, and
    // the ! is then decoded as a key of its own.
    size_t length;  // 0: all the bytes
};

constexpr KeyEvent K = KeyEvent::Key;
constexpr KeyEvent I = KeyEvent::Ignored;

// The length is passed explicitly because a plain string conversion stops at the first NUL, which
// would turn the Ctrl-Space row into an empty string.
std::string b(const char* s, size_t n) { return std::string(s, n); }

// In sequences with a modifier, the parameter is one more than a bit sum of Shift 1, Alt 2, Ctrl 4
// and Meta 8: 7 is 6 + 1, so Ctrl with Alt. Old mouse reports add 32 to each value: the backquote
// is 96, which gives 64, the same wheel-up button as in the SGR form. An eighth-bit Alt key is the
// letter plus 80 hex: F8 is x (78). Literals such as "\x1B" "0" must stay split, or the digit
// would be read as part of the hex escape.
const Row kRows[] = {
    // name                     bytes                 event ch   ext  length
    {"letter", "a", K, 'a', 0, 0},
    {"UTF-8 e acute", "\xC3\xA9", K, 0x82, 0, 0},
    {"UTF-8 box line", "\xE2\x94\x80", K, 0xC4, 0, 0},
    {"UTF-8 smiley", "\xE2\x98\xBA", K, 0x01, 0, 0},
    {"UTF-8 without a glyph", "\xE2\x82\xAC", I, 0, 0, 0},
    {"no-break space types a space", "\xC2\xA0", K, ' ', 0, 0},
    {"Enter", "\r", K, 13, 0, 0},
    {"Backspace as DEL", "\x7F", K, 8, 0, 0},
    {"Backspace as Ctrl-H", "\b", K, 8, 0, 0},
    {"Tab", "\t", K, 9, 0, 0},
    {"Ctrl-A", "\x01", K, 1, 0, 0},
    {"Ctrl-C is for the host", "\x03", K, 3, 0, 0},
    {"Ctrl-Space", b("\0", 1), K, 0, ext::CtrlAt, 0},
    {"lone Esc", "\x1B", K, 27, 0, 0},
    {"F1 SS3", "\x1BOP", K, 0, 59, 0},
    {"F4 SS3", "\x1BOS", K, 0, 62, 0},
    {"F1 vt220", "\x1B[11~", K, 0, 59, 0},
    {"F3 Linux console", "\x1B[[C", K, 0, 61, 0},
    {"F5", "\x1B[15~", K, 0, 63, 0},
    {"F10", "\x1B[21~", K, 0, 68, 0},
    {"F11", "\x1B[23~", K, 0, 133, 0},
    {"F12", "\x1B[24~", K, 0, 134, 0},
    {"Shift-F1", "\x1B[1;2P", K, 0, 84, 0},
    {"Shift-F2 old SS3 form", "\x1BO2Q", K, 0, 85, 0},
    {"Ctrl-F3", "\x1B[1;5R", K, 0, 96, 0},
    {"Alt-F4", "\x1B[1;3S", K, 0, 107, 0},
    {"Shift-F10", "\x1B[21;2~", K, 0, 93, 0},
    {"Ctrl-F10", "\x1B[21;5~", K, 0, 103, 0},
    {"Alt-F10", "\x1B[21;3~", K, 0, 113, 0},
    {"Shift-F12", "\x1B[24;2~", K, 0, 136, 0},
    {"Ctrl-F11", "\x1B[23;5~", K, 0, 137, 0},
    {"Alt-F12", "\x1B[24;3~", K, 0, 140, 0},
    {"Meta counts as Alt", "\x1B[24;9~", K, 0, 140, 0},
    {"Alt outranks Ctrl", "\x1B[1;7P", K, 0, 104, 0},
    {"Up", "\x1B[A", K, 0, 72, 0},
    {"Up SS3", "\x1BOA", K, 0, 72, 0},
    {"Down", "\x1B[B", K, 0, 80, 0},
    {"Right", "\x1B[C", K, 0, 77, 0},
    {"Left", "\x1B[D", K, 0, 75, 0},
    {"Shift-Right is Right", "\x1B[1;2C", K, 0, 77, 0},
    {"Ctrl-Up", "\x1B[1;5A", K, 0, 141, 0},
    {"Ctrl-Down", "\x1B[1;5B", K, 0, 145, 0},
    {"Ctrl-Right", "\x1B[1;5C", K, 0, 116, 0},
    {"Ctrl-Left", "\x1B[1;5D", K, 0, 115, 0},
    {"Alt-Down", "\x1B[1;3B", K, 0, 160, 0},
    {"Home CSI H", "\x1B[H", K, 0, 71, 0},
    {"Home 1~", "\x1B[1~", K, 0, 71, 0},
    {"Home 7~", "\x1B[7~", K, 0, 71, 0},
    {"End CSI F", "\x1B[F", K, 0, 79, 0},
    {"End SS3", "\x1BOF", K, 0, 79, 0},
    {"End 4~", "\x1B[4~", K, 0, 79, 0},
    {"Ctrl-Home", "\x1B[1;5H", K, 0, 119, 0},
    {"Ctrl-End", "\x1B[1;5F", K, 0, 117, 0},
    {"PgUp", "\x1B[5~", K, 0, 73, 0},
    {"PgDn", "\x1B[6~", K, 0, 81, 0},
    {"Ctrl-PgUp", "\x1B[5;5~", K, 0, 132, 0},
    {"Ctrl-PgDn", "\x1B[6;5~", K, 0, 118, 0},
    {"Alt-PgUp", "\x1B[5;3~", K, 0, 153, 0},
    {"Ctrl-Alt-PgUp pages back", "\x1B[5;7~", K, 0, view::OlderPage, 0},
    {"Ctrl-Alt-PgDn pages on", "\x1B[6;7~", K, 0, view::NewerPage, 0},
    {"Ctrl-Alt-Shift-PgUp pages back", "\x1B[5;8~", K, 0, view::OlderPage, 0},
    {"Shift-PgUp stays PgUp", "\x1B[5;2~", K, 0, 73, 0},
    {"wheel up, SGR report", "\x1B[<64;10;5M", K, 0, view::OlderLines, 0},
    {"wheel down, SGR report", "\x1B[<65;80;25M", K, 0, view::NewerLines, 0},
    {"wheel up with Ctrl, SGR report", "\x1B[<80;1;1M", K, 0, view::OlderLines, 0},
    {"button press, SGR report", "\x1B[<0;10;5M", I, 0, 0, 0},
    {"button release, SGR report", "\x1B[<0;10;5m", I, 0, 0, 0},
    {"wheel up, old report", "\x1B[M`*%", K, 0, view::OlderLines, 0},
    {"wheel down, old report", "\x1B[Ma*%", K, 0, view::NewerLines, 0},
    {"button press, old report: its bytes are not typed", "\x1B[M *%", I, 0, 0, 0},
    {"Ins", "\x1B[2~", K, 0, 82, 0},
    {"Del", "\x1B[3~", K, 0, 83, 0},
    {"Ctrl-Ins", "\x1B[2;5~", K, 0, 146, 0},
    {"Ctrl-Del", "\x1B[3;5~", K, 0, 147, 0},
    {"Alt-Del", "\x1B[3;3~", K, 0, 163, 0},
    {"Shift-Tab", "\x1B[Z", K, 0, 15, 0},
    {"Alt-x", "\x1Bx", K, 0, 45, 0},
    {"Alt-X", "\x1BX", K, 0, 45, 0},
    {"Alt-0", "\x1B" "0", K, 0, 129, 0},
    {"Alt-1", "\x1B" "1", K, 0, 120, 0},
    {"Alt-9", "\x1B" "9", K, 0, 128, 0},
    {"Alt-minus", "\x1B-", K, 0, 130, 0},
    {"Alt-=", "\x1B=", K, 0, 131, 0},
    {"Alt-Backspace", "\x1B\x7F", K, 0, 14, 0},
    {"Alt-Enter", "\x1B\r", K, 0, 28, 0},
    {"Alt-[ alone", "\x1B[", K, 0, 26, 0},
    {"Alt-O alone", "\x1BO", K, 0, 24, 0},
    {"Alt-x, eighth bit", "\xF8", K, 0, 45, 0},
    {"Alt-0, eighth bit", "\xB0", K, 0, 129, 0},
    {"Alt-minus, eighth bit", "\xAD", K, 0, 130, 0},
    {"Alt-=, eighth bit", "\xBD", K, 0, 131, 0},
    {"Alt-a, eighth bit, no UTF-8 follows", "\xE1", K, 0, 30, 0},
    {"Alt-a, eighth bit, then a letter", "\xE1z", K, 0, 30, 1},
    {"Ctrl-Break", "\x1B\x03", KeyEvent::Break, 0, 0, 0},
    {"Ctrl-Break, eighth bit", "\x83", KeyEvent::Break, 0, 0, 0},
    {"Ctrl-Alt-B sends a line break", "\x1B\x02", KeyEvent::LineBreak, 0, 0, 0},
    {"line break, eighth bit", "\x82", KeyEvent::LineBreak, 0, 0, 0},
    {"Ctrl-B is for the host", "\x02", K, 2, 0, 0},
    {"Alt-B is still Alt-B", "\x1B" "b", K, 0, 48, 0},
    {"shell escape code 255", "\x1B\x1A", K, 255, 0, 0},
    {"keypad Enter in application mode", "\x1BOM", K, 13, 0, 0},
    {"focus report", "\x1B[I", I, 0, 0, 0},
    {"private sequence", "\x1B[?1;2c", I, 0, 0, 0},
    {"unknown tilde key", "\x1B[99~", I, 0, 0, 0},
    {"Esc, then a key without an Alt form", "\x1B!", K, 27, 0, 1},
    {"Esc Esc is two Escs", "\x1B\x1B", K, 27, 0, 1},
};

class KeyDecoderTable : public testing::TestWithParam<Row> {};

TEST_P(KeyDecoderTable, Whole) {
    const Row& r = GetParam();
    KeyDecoder d;
    auto bytes = reinterpret_cast<const uint8_t*>(r.bytes.data());
    // The last argument says that no more bytes are coming, so even a lone Esc has to be settled
    // now.
    DecodedKey k = d.decode(bytes, r.bytes.size(), true);
    size_t len = r.length ? r.length : r.bytes.size();
    EXPECT_EQ(k.event, r.event);
    EXPECT_EQ(k.length, len);
    // Rows for other events carry zeros as fillers, so their key code is not compared.
    if (r.event == KeyEvent::Key) {
        EXPECT_EQ(k.key, (pc::KeyCode{r.ch, r.ext}));
    }
}

// As the bytes arrive one by one, every proper prefix either waits for
// more or is already the key; once they have all come, the key is there
// without waiting for the delay, unless it is a prefix of longer ones.
TEST_P(KeyDecoderTable, ByteAtATime) {
    const Row& r = GetParam();
    KeyDecoder d;
    auto bytes = reinterpret_cast<const uint8_t*>(r.bytes.data());
    size_t len = r.length ? r.length : r.bytes.size();
    // The loop stops before the key's own length: ESC [ A is tried with one and two bytes, while
    // Esc Esc, whose key is one byte long, is not tried here at all.
    for (size_t n = 1; n < len; ++n)
        EXPECT_EQ(d.decode(bytes, n, false).event, KeyEvent::Incomplete) << "after " << n << " bytes";
    DecodedKey k = d.decode(bytes, r.bytes.size(), false);
    // A lone Esc, or ESC [ as Alt-[, is complete yet may also start a longer sequence, so only
    // this second call, with waiting over, can settle it.
    if (k.event == KeyEvent::Incomplete) k = d.decode(bytes, r.bytes.size(), true);
    EXPECT_EQ(k.event, r.event);
    EXPECT_EQ(k.length, len);
    if (r.event == KeyEvent::Key) {
        EXPECT_EQ(k.key, (pc::KeyCode{r.ch, r.ext}));
    }
}

// Test names may hold only letters, digits and underscores, so Ctrl-Break becomes Ctrl_Break. They
// must also be unique, so two rows may not differ in punctuation alone: Alt-= and a row called
// Alt-- would both become Alt__. The cast keeps isalnum from being given a negative value.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, testing::ValuesIn(kRows), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

// Decodes a whole string as the last input there will be and keeps just the keys; ignored
// sequences and breaks are skipped. The loop ends only because each call takes at least one byte.
std::vector<pc::KeyCode> decodeAll(const KeyDecoder& d, const std::string& s) {
    std::vector<pc::KeyCode> keys;
    auto p = reinterpret_cast<const uint8_t*>(s.data());
    size_t pos = 0;
    while (pos < s.size()) {
        DecodedKey k = d.decode(p + pos, s.size() - pos, true);
        if (k.event == KeyEvent::Key) keys.push_back(k.key);
        pos += k.length;
    }
    return keys;
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    KeyDecoder d;
    // In order: a, Up, F1, e acute, Alt-minus and a lone Esc, which counts as a key only because
    // nothing follows it.
    std::vector<pc::KeyCode> want = {{'a', 0}, {0, 72}, {0, 59}, {0x82, 0}, {0, 130}, {27, 0}};
    EXPECT_EQ(decodeAll(d, "a\x1B[A\x1BOP\xC3\xA9\x1B-\x1B"), want);
}

TEST(KeyDecoder, NotYetFinishedSequencesWait) {
    KeyDecoder d;
    // Each of these can still grow into a table row: ESC [ [ needs only a C to be F3, and E2 94
    // lacks the last byte of a box line.
    for (std::string s : {"\x1B", "\x1B[", "\x1B[1;", "\x1B[24;5", "\x1BO", "\xC3", "\xE2\x94", "\x1B[["}) {
        auto p = reinterpret_cast<const uint8_t*>(s.data());
        EXPECT_EQ(d.decode(p, s.size(), false).event, KeyEvent::Incomplete) << s.substr(1);
    }
}

TEST(KeyDecoder, OverlongAndSurrogateFormsAreNotCharacters) {
    KeyDecoder d;
    // C0 80 (an overlong NUL), ED A0 80 (a surrogate), E0 80 80 (overlong):
    // the lead byte is taken alone, never the character they would spell.
    for (std::string s : {"\xC0\x80", "\xED\xA0\x80", "\xE0\x80\x80"}) {
        auto p = reinterpret_cast<const uint8_t*>(s.data());
        // A length of 2 or 3 would mean that the malformed sequence had been accepted as one
        // character.
        EXPECT_EQ(d.decode(p, s.size(), true).length, 1u);
    }
}

TEST(KeyDecoder, LatinOneTerminalSendsCharactersNotAlt) {
    // With the second argument false, a high byte is a Latin-1 character. E9 therefore gives 82,
    // the PC code for é, at once, without waiting for UTF-8 bytes that might follow.
    KeyDecoder d({}, false);
    const uint8_t e[] = {0xE9};  // é
    DecodedKey k = d.decode(e, 1, false);
    EXPECT_EQ(k.event, KeyEvent::Key);
    EXPECT_EQ(k.key, (pc::KeyCode{0x82, 0}));
}

TEST(KeyDecoder, TerminalDescriptionSequencesComeFirst) {
    // One sequence the table does not have, one that gives Up the code of Down (80), and a single
    // byte, which must not take over the letter x.
    KeyDecoder d({{"\x1B[200z", {0, 59}}, {"\x1B[A", {0, 80}}, {"x", {0, 1}}});
    EXPECT_EQ(decodeAll(d, "\x1B[200z"), (std::vector<pc::KeyCode>{{0, 59}}));
    EXPECT_EQ(decodeAll(d, "\x1B[A"), (std::vector<pc::KeyCode>{{0, 80}}));  // the description wins
    EXPECT_EQ(decodeAll(d, "x"), (std::vector<pc::KeyCode>{{'x', 0}}));      // single bytes keep their meaning
    // Four of the six bytes of the first described sequence: the decoder has to wait for the rest.
    const uint8_t partial[] = {0x1B, '[', '2', '0'};
    EXPECT_EQ(d.decode(partial, sizeof partial, false).event, KeyEvent::Incomplete);
}

}  // namespace
}  // namespace zemu::host
