/*
 * Wraps another keyboard and starts file transfers from inside readKey, when no key is ready.
 * readKey hands the request to carryOut, which empties the UART and the line through flushLine,
 * runs the transfer and leaves its result on row 25; resultShown_ then tells a later readKey to
 * clear it.
 */
#include "host/transfer/transfer_keyboard.h"

#include <poll.h>

#include "host/os/one_shot_timer.h"

namespace zemu::host {

namespace {
constexpr uint64_t kFlushLimitMs = 5000;
}

bool TransferKeyboard::readKey(pc::KeyCode& key) {
    if (inner_.readKey(key)) {
        if (resultShown_) {
            machine_->display().notice("");  // row 25 is the host's again
            resultShown_ = false;
        }
        return true;
    }
    // Keys still in the PC's buffer were typed before the request.
    if (machine_ && requests_ && requests_->pendingRequest() != HostRequest::None && !machine_->keyAvailable()) {
        HostRequest r = requests_->pendingRequest();
        requests_->takeRequest();
        carryOut(r);
    }
    return false;
}

// The caller must have checked that the UART has a line. Returns false after a break or when 5
// seconds were not enough.
bool TransferKeyboard::flushLine(pc::Uart& uart) {
    pc::Line& line = *uart.line();
    const uint64_t until = steadyMs() + kFlushLimitMs;
    while (uart.transmitPending() || line.outputPending()) {
        uart.flush();
        if (line.outputPending()) line.transmit(nullptr, 0);
        if (!uart.transmitPending() && !line.outputPending()) break;
        if (inner_.takeBreak()) break_ = true;
        if (break_ || steadyMs() >= until) return false;
        // Without a descriptor poll gets a count of 0 and merely sleeps 100 ms.
        pollfd p{line.pollFd(), POLLOUT, 0};
        ::poll(&p, p.fd >= 0 ? 1 : 0, 100);
    }
    return true;
}

void TransferKeyboard::carryOut(HostRequest r) {
    pc::Uart* uart = machine_->uart(currentPort_());
    pc::Display& display = machine_->display();
    std::string result;
    if (!uart || !uart->line()) result = "COM" + std::to_string(currentPort_()) + " has no connection: no file transfer";
    else if (!flushLine(*uart)) result = break_ ? "" : "the host takes nothing: no file transfer";
    else
        result = transfer_.run(r == HostRequest::SendFile ? Direction::Send : Direction::Receive, *uart->line(),
                               requests_);
    // An empty result, as after a break, clears the row and leaves nothing for the next key to
    // clear.
    display.notice(result);
    resultShown_ = !result.empty();
    machine_->markDisplayDirty();
}

}  // namespace zemu::host
