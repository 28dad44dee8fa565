// The window's keyboard as the machine's waits see it: keys that arrive
// with the events a break check reads must wake the wait that follows, and
// keys nobody takes must not keep waking it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/window/window_keyboard.h"
#include "support.h"

namespace zemu::host::window {
namespace {

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(WindowKeyboard, KeysReadWithABreakCheckWakeTheNextWaitOnce) {
    const int quietWindow = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(quietWindow, 0);
    test::TestKeyboard none;
    WindowKeyboard* self = nullptr;
    std::string arriving;  // what the next look at the window's events brings
    WindowKeyboard kb(none, quietWindow, [&] {
        if (!arriving.empty()) self->type(arriving);
        arriving.clear();
    }, PastePace{});
    self = &kb;

    EXPECT_FALSE(readable(kb.pollFd()));
    // A middle-button paste taken in by a break check, as the machine makes
    // before it sleeps.
    arriving = "ok";
    EXPECT_FALSE(kb.takeBreak());
    EXPECT_TRUE(readable(kb.pollFd()));
    // The next break check, with nothing new, lets the wait sleep: a
    // program that takes no keys (a full transmitter) does not spin.
    EXPECT_FALSE(kb.takeBreak());
    EXPECT_FALSE(readable(kb.pollFd()));
    pc::KeyCode k{};
    ASSERT_TRUE(kb.readKey(k));
    EXPECT_EQ(k.ch, 'o');
    ASSERT_TRUE(kb.readKey(k));
    EXPECT_EQ(k.ch, 'k');
    EXPECT_FALSE(kb.readKey(k));
    EXPECT_FALSE(readable(kb.pollFd()));
    ::close(quietWindow);
}

}  // namespace
}  // namespace zemu::host::window
