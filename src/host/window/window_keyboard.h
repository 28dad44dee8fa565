// The window's keyboard as the machine sees it: the keys the window's
// events gave, in the order they came (pastes, paced if asked, and
// zemu's own requests included), then those of a key script if there is
// one. Asking for a key first takes the window's waiting events.
#pragma once
#include <functional>
#include <string>

#include "host/keyboard/key_queue.h"
#include "host/keyboard/user_keyboard.h"
#include "host/os/one_shot_timer.h"

namespace zemu::host::window {

class WindowKeyboard : public UserKeyboard {
public:
    // also: the keys that follow the window's own (a script, or none).
    // windowFd: ready when the window has events.
    WindowKeyboard(pc::Keyboard& also, int windowFd, std::function<void()> takeEvents, PastePace pace = {});
    ~WindowKeyboard() override;
    WindowKeyboard(const WindowKeyboard&) = delete;
    WindowKeyboard& operator=(const WindowKeyboard&) = delete;

    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override;
    int pollFd() const override { return epoll_; }
    bool finished() const override { return queue_.empty() && also_.finished(); }
    bool waitsForQuietLines() const override { return also_.waitsForQuietLines(); }
    HostRequest pendingRequest() const override { return queue_.frontRequest(); }
    void takeRequest() override { queue_.dropRequest(); }

    void press(pc::KeyCode key) { queue_.typed(key); }
    // Character codes (never 0) of a paste.
    void type(const std::string& codes) { queue_.pasted(codes); }
    void request(HostRequest r) { queue_.request(r); }
    void pressBreak() { break_ = true; }

private:
    pc::Keyboard& also_;
    std::function<void()> takeEvents_;
    KeyQueue queue_;
    OneShotTimer paceTimer_;
    int epoll_ = -1;
    // Readable while keys came in with the events a break check read: the
    // wait that may follow must not sleep on them.
    int keysWaiting_ = -1;
    bool break_ = false;
};

}  // namespace zemu::host::window
