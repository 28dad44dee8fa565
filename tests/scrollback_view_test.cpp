// The scrollback: rows kept up to their bound, shown above the live rows
// with a marker on row 25 while the user looks back, anchored on the rows
// being read while the host goes on, and the keys that page through them
// taken before the machine sees any key.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "host/display/scrollback.h"
#include "host/display/scrollback_view.h"
#include "host/keyboard/key_names.h"
#include "support.h"

namespace zemu::host {
namespace {

using Row = std::array<uint8_t, Scrollback::kRowBytes>;

// Checks the kept rows, the view that shows them and the keyboard filter that moves it, all in
// memory. Rows numbered "old n" go into a Scrollback, a Screen of "live n" rows is rendered
// through a ScrollbackView, and the TestDisplay beneath records the page it was last given.
// Reading the row numbers back from that page tells where the view stands. The view needs a
// rendered live screen before it is moved, as the tests do.
Row rowOf(const std::string& text) {
    Row r{};
    for (size_t c = 0; c < 80; ++c) {
        r[2 * c] = uint8_t(c < text.size() ? text[c] : ' ');
        r[2 * c + 1] = 0x07;
    }
    return r;
}

std::string textOf(const uint8_t* row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(row[2 * c]);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct Screen {
    std::array<uint8_t, pc::kPageBytes> page{};
    Screen() {
        for (int r = 0; r < 25; ++r) {
            Row row = rowOf("live " + std::to_string(r + 1));
            std::memcpy(page.data() + r * 160, row.data(), 160);
        }
    }
    // The view points into this Screen's own page, so a test can change the page and render again,
    // or compare pointers to see that it was passed on uncopied.
    pc::ScreenView view() const {
        pc::ScreenView v;
        v.page = page.data();
        v.cursorCol = 3;
        v.cursorRow = 5;
        return v;
    }
};

void keep(Scrollback& s, int from, int to) {
    // The row is a temporary that ends with the statement; tests that read rows back later rely on
    // the scrollback having copied the bytes.
    for (int i = from; i <= to; ++i) s.rowScrolledOff(rowOf("old " + std::to_string(i)).data());
}

TEST(Scrollback, KeepsTheNewestRowsUpToItsBound) {
    Scrollback s(3);
    keep(s, 1, 5);
    ASSERT_EQ(s.size(), 3u);
    // total() counts rows that were dropped too, while row(0) is the oldest one still kept.
    EXPECT_EQ(s.total(), 5u);
    EXPECT_EQ(textOf(s.row(0)), "old 3");
    EXPECT_EQ(textOf(s.row(2)), "old 5");
    Scrollback none(0);
    keep(none, 1, 5);
    EXPECT_EQ(none.size(), 0u);
}

TEST(ScrollbackView, ShowsOldRowsAboveTheLiveOnesWithAMarkerAndGoesBack) {
    Scrollback s(100);
    keep(s, 1, 30);
    test::TestDisplay shown;
    ScrollbackView view(shown, s);
    Screen live;
    const Screen before = live;
    view.render(live.view());
    EXPECT_EQ(shown.last.page, live.page.data());

    // A page is 24 rows, leaving row 25 for the marker: 30 kept, 24 back, so the top is old 30 -
    // 24 + 1 = 7.
    view.older(ScrollbackView::kPageRows);
    EXPECT_EQ(textOf(shown.last.page), "old 7");
    EXPECT_EQ(textOf(shown.last.page + 23 * 160), "old 30");
    EXPECT_NE(textOf(shown.last.page + 24 * 160).find("SCROLLBACK -24/30"), std::string::npos);
    EXPECT_EQ(shown.last.page[24 * 160 + 1], 0x70);
    EXPECT_TRUE(shown.last.cursorShape & 0x2000) << "no cursor over old rows";

    // 24 - 22 leaves the view 2 back: old 29 and old 30 on top, then live 1 to 22, with the marker
    // on row 25.
    view.newer(ScrollbackView::kPageRows - 2);  // two rows back: the live rows below them
    EXPECT_EQ(textOf(shown.last.page), "old 29");
    EXPECT_EQ(textOf(shown.last.page + 2 * 160), "live 1");
    EXPECT_EQ(textOf(shown.last.page + 23 * 160), "live 22");

    view.older(1000);  // no further than the oldest row kept
    EXPECT_EQ(view.back(), 30u);
    EXPECT_EQ(textOf(shown.last.page), "old 1");

    view.live();
    EXPECT_EQ(shown.last.page, live.page.data());
    EXPECT_EQ(live.page, before.page) << "the text page is never written";
}

TEST(ScrollbackView, StaysOnTheRowsBeingReadWhileTheHostGoesOn) {
    Scrollback s(40);
    keep(s, 1, 30);
    test::TestDisplay shown;
    ScrollbackView view(shown, s);
    Screen live;
    view.render(live.view());
    view.older(5);
    ASSERT_EQ(textOf(shown.last.page), "old 26");
    // The distance back grows with the host's output: 5 + 3 = 8, and 33 - 8 + 1 is still old 26.
    // After 47 more rows it would be 55, but 40 are kept, so it stops there and old 41 is on top.
    keep(s, 31, 33);  // the host scrolls three more rows off meanwhile
    std::memcpy(live.page.data(), rowOf("new text").data(), 160);
    view.render(live.view());
    EXPECT_EQ(view.back(), 8u);
    EXPECT_EQ(textOf(shown.last.page), "old 26");
    keep(s, 34, 80);  // past the bound: the view keeps to the oldest row left
    view.render(live.view());
    EXPECT_EQ(view.back(), 40u);
    EXPECT_EQ(textOf(shown.last.page), "old 41");
}

TEST(ScrollbackView, ANoticeWaitsWhileOldRowsAreShown) {
    Scrollback s(10);
    keep(s, 1, 10);
    struct NoticeDisplay : test::TestDisplay {
        void notice(const std::string& text) override { notices.push_back(text); }
        std::vector<std::string> notices;
    } shown;
    ScrollbackView view(shown, s);
    Screen live;
    view.render(live.view());
    std::vector<bool> showing;
    view.onShowing = [&](bool on) { showing.push_back(on); };
    view.older(3);
    view.notice("the host went away");
    view.older(3);
    view.live();
    // The second older() finds the view already looking back, so onShowing reports one true and
    // one false, not a call for each move.
    EXPECT_EQ(shown.notices, (std::vector<std::string>{"", "the host went away"}));
    EXPECT_EQ(showing, (std::vector<bool>{true, false}));
}

TEST(ScrollbackKeyboard, PageKeysNeverReachTheMachineAndAnotherKeyGoesBackAndIsKept) {
    Scrollback s(100);
    keep(s, 1, 50);
    test::TestDisplay shown;
    ScrollbackView view(shown, s);
    Screen live;
    view.render(live.view());
    test::TestKeyboard typed;
    ScrollbackKeyboard keys(typed, &view);
    typed.press(view::OlderPage);
    typed.press(view::OlderLines);
    typed.press(view::NewerLines);
    typed.press(view::OlderLines);
    pc::KeyCode k;
    // One call takes all four view keys and moves the view by 24 + 3 - 3 + 3 = 27, yet returns
    // false since none of them is for the machine.
    EXPECT_FALSE(keys.readKey(k));
    EXPECT_EQ(view.back(), 24u + 3u);
    typed.type("x");
    ASSERT_TRUE(keys.readKey(k));
    EXPECT_EQ(k, (pc::KeyCode{'x', 0}));
    EXPECT_EQ(view.back(), 0u);
    EXPECT_EQ(shown.last.page, live.page.data());
    typed.press(view::OlderPage);
    typed.press(view::NewerPage);
    typed.press(view::NewerPage);  // past the live screen: stays live
    EXPECT_FALSE(keys.readKey(k));
    EXPECT_EQ(view.back(), 0u);
}

TEST(ScrollbackKeyboard, WithoutAScrollbackThePageKeysAreAltPgUpAndAltPgDn) {
    test::TestKeyboard typed;
    // With no view to move, the two line keys vanish and the two page keys come out in order, as
    // extended codes with a zero character.
    ScrollbackKeyboard keys(typed, nullptr);
    typed.press(view::OlderLines);
    typed.press(view::OlderPage);
    typed.press(view::NewerLines);
    typed.press(view::NewerPage);
    pc::KeyCode k;
    ASSERT_TRUE(keys.readKey(k));
    EXPECT_EQ(k, (pc::KeyCode{0, ext::AltPgUp}));
    ASSERT_TRUE(keys.readKey(k));
    EXPECT_EQ(k, (pc::KeyCode{0, ext::AltPgDn}));
    EXPECT_FALSE(keys.readKey(k));
}

}  // namespace
}  // namespace zemu::host
