// The keyboard the machine reads, with zemu's own requests carried out in
// their place among the keys: a file transfer starts only once the
// program has taken and sent every key typed before it, and everything
// typed after it waits. Row 25 tells how the transfer ended until the
// next key.
#pragma once
#include <functional>

#include "host/keyboard/user_keyboard.h"
#include "host/transfer/file_transfer.h"
#include "pc/machine.h"

namespace zemu::host {

class TransferKeyboard : public pc::Keyboard {
public:
    // inner: the keys with the break and the signals; requests: where the
    // requests come from (none for a key script); currentPort: the COM
    // port the program talks to now.
    TransferKeyboard(pc::Keyboard& inner, UserKeyboard* requests, FileTransfer& transfer)
        : inner_(inner), requests_(requests), transfer_(transfer) {}
    // Once the machine and the program are made: requests wait until then.
    void attach(pc::Machine& machine, std::function<int()> currentPort) {
        machine_ = &machine;
        currentPort_ = std::move(currentPort);
    }

    bool readKey(pc::KeyCode& key) override;
    bool takeBreak() override { return transfer_.breakSeen() || break_ || inner_.takeBreak(); }
    void scan() override { inner_.scan(); }
    int pollFd() const override { return inner_.pollFd(); }
    bool finished() const override { return inner_.finished(); }
    bool waitsForQuietLines() const override { return inner_.waitsForQuietLines(); }

private:
    void carryOut(HostRequest r);
    // What the program sent before the request goes out first.
    bool flushLine(pc::Uart& uart);

    pc::Keyboard& inner_;
    UserKeyboard* requests_;
    pc::Machine* machine_ = nullptr;
    std::function<int()> currentPort_;
    FileTransfer& transfer_;
    bool resultShown_ = false;
    bool break_ = false;  // seen while the program's output was flushed
};

}  // namespace zemu::host
