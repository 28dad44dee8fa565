// A keyboard the user types on (the terminal's, the window's). Besides PC
// keys it carries the requests that are zemu's own, in their place among
// the keys: readKey gives nothing while one is at the front.
#pragma once
#include "host/keyboard/key_queue.h"
#include "pc/peripherals.h"

namespace zemu::host {

class UserKeyboard : public pc::Keyboard {
public:
    virtual HostRequest pendingRequest() const = 0;
    virtual void takeRequest() = 0;
};

}  // namespace zemu::host
