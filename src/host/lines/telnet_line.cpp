#include "host/lines/telnet_line.h"

#include <libtelnet.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "host/os/one_shot_timer.h"

namespace zemu::host {

namespace {
// Which options we agree to: ours (WILL) and the server's (DO).
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};
// A remote serial port: the same, and the COM-PORT-OPTION.
constexpr telnet_telopt_t kComPortOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {comport::kOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};
// How long a BREAK holds the remote line at space, as tcsendbreak does.
constexpr int kBreakMs = 250;
// How long data waits for a remote port's server to take the option.
constexpr uint64_t kSettleMs = 2000;

constexpr uint8_t kNaws[4] = {0, 80, 0, 24};
// Encoded bytes held for the socket before transmit says "busy" and the
// server is no longer read. One read's answers can add a few times the
// read to it, no more.
constexpr size_t kOutLimit = 1 << 16;
constexpr size_t kReadChunk = 8192;
constexpr uint8_t Cr = 0x0D;
}  // namespace

TelnetLine::TelnetLine(int socket, const std::string& peer, std::function<void(const std::string&)> notice,
                       std::function<std::vector<std::string>()> terminalTypes, bool comPort)
    : socket_(socket, peer), notice_(std::move(notice)), terminalTypes_(std::move(terminalTypes)), comPort_(comPort) {
    telnet_ = telnet_init(comPort ? kComPortOptions : kOptions, &TelnetLine::onEvent, 0, this);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
    if (comPort_) telnet_negotiate(telnet_, TELNET_WILL, comport::kOption);
    settleDeadlineMs_ = steadyMs() + kSettleMs;
    pushOutput();
}

TelnetLine::~TelnetLine() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetLine::onEvent(telnet_t*, telnet_event_t* ev, void* self) { static_cast<TelnetLine*>(self)->handle(*ev); }

void TelnetLine::handle(telnet_event_t& ev) {
    switch (ev.type) {
    case TELNET_EV_DATA: received(reinterpret_cast<const uint8_t*>(ev.data.buffer), ev.data.size); break;
    case TELNET_EV_SEND: out_.insert(out_.end(), ev.data.buffer, ev.data.buffer + ev.data.size); break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
        if (ev.neg.telopt == TELNET_TELOPT_BINARY) remoteBinary_ = ev.type == TELNET_EV_WILL;
        break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
        if (ev.neg.telopt == TELNET_TELOPT_BINARY) localBinary_ = ev.type == TELNET_EV_DO;
        if (ev.type == TELNET_EV_DO && ev.neg.telopt == TELNET_TELOPT_NAWS)
            telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, reinterpret_cast<const char*>(kNaws), sizeof kNaws);
        if (comPort_ && ev.neg.telopt == comport::kOption) {
            if (ev.type == TELNET_EV_DO) comPortAgreed();
            else comPortOn_ = false;
            settleComPort();
        }
        break;
    case TELNET_EV_SUBNEGOTIATION:
        // Only notifications are taken; nothing the server sends is answered.
        if (comPortOn_ && ev.sub.telopt == comport::kOption)
            comport::serverSuboption(reinterpret_cast<const uint8_t*>(ev.sub.buffer), ev.sub.size, remote_);
        break;
    case TELNET_EV_TTYPE:
        if (ev.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, nextTerminalType().c_str());
        break;
    case TELNET_EV_ERROR:
        if (!errorReported_ && notice_) notice_("telnet: " + socket_.peer() + ": " + ev.error.msg);
        errorReported_ = true;
        break;
    default: break;
    }
}

std::string TelnetLine::nextTerminalType() {
    std::vector<std::string> types = terminalTypes_ ? terminalTypes_() : std::vector<std::string>();
    if (types.empty()) types = {"D460"};
    // The last name twice tells the server the list has ended; asked once
    // more, a client starts it again.
    if (typesOffered_ > types.size()) typesOffered_ = 0;
    return types[std::min(typesOffered_++, types.size() - 1)];
}

void TelnetLine::received(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = data[i];
        // Outside binary mode the server sends CR as CR NUL.
        bool padding = afterCr_ && b == 0 && !remoteBinary_ && !comPort_;
        afterCr_ = b == Cr;
        if (!padding) in_.push_back(b);
    }
}

bool TelnetLine::pushOutput() {
    while (outStart_ < out_.size()) {
        size_t w = socket_.write(out_.data() + outStart_, out_.size() - outStart_);
        if (w == 0) {
            if (outStart_ > out_.size() / 2) {
                out_.erase(out_.begin(), out_.begin() + long(outStart_));
                outStart_ = 0;
            }
            return false;
        }
        outStart_ += w;
    }
    out_.clear();
    outStart_ = 0;
    return true;
}

bool TelnetLine::backedUp() const { return out_.size() - outStart_ >= kOutLimit; }

size_t TelnetLine::receive(uint8_t* buf, size_t cap) {
    comPortSettling();
    pushOutput();
    if (inStart_ == in_.size() && !socket_.closed() && !backedUp()) {
        in_.clear();
        inStart_ = 0;
        uint8_t raw[kReadChunk];
        size_t n = socket_.read(raw, std::min(cap, sizeof raw));
        if (n) telnet_recv(telnet_, reinterpret_cast<const char*>(raw), n);
        pushOutput();  // answers to what the server asked
    }
    size_t n = std::min(cap, in_.size() - inStart_);
    if (n) std::memcpy(buf, in_.data() + inStart_, n);
    inStart_ += n;
    if (socket_.justClosed() && notice_) notice_(socket_.reason());
    return n;
}

void TelnetLine::encode(const uint8_t* buf, size_t n) {
    // A remote serial port's stream is the port's bytes, whatever the
    // server said of binary mode (ser2net hands a CR's NUL to the port).
    if (localBinary_ || comPort_) {
        telnet_send(telnet_, reinterpret_cast<const char*>(buf), n);
        return;
    }
    // Outside binary mode a CR goes out as CR NUL.
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        if (buf[i] != Cr) continue;
        telnet_send(telnet_, reinterpret_cast<const char*>(buf + from), i + 1 - from);
        telnet_send(telnet_, "", 1);
        from = i + 1;
    }
    if (from < n) telnet_send(telnet_, reinterpret_cast<const char*>(buf + from), n - from);
}

bool TelnetLine::comPortSettling() {
    if (!comPort_ || comPortSettled_) return false;
    if (steadyMs() < settleDeadlineMs_) return true;
    settleComPort();
    return false;
}

void TelnetLine::settleComPort() {
    if (comPortSettled_) return;
    comPortSettled_ = true;
    if (!held_.empty()) encode(held_.data(), held_.size());
    held_.clear();
    held_.shrink_to_fit();
    pushOutput();
}

size_t TelnetLine::transmit(const uint8_t* buf, size_t n) {
    if (socket_.closed()) return n;
    if (n == 0) {
        pushOutput();
        return 0;
    }
    if (comPortSettling()) {
        // The remote port has its old settings until the server has taken
        // the program's: what is sent meanwhile (the start-up string) waits.
        size_t take = std::min(n, kOutLimit - held_.size());
        held_.insert(held_.end(), buf, buf + take);
        return take;
    }
    if (!pushOutput() && backedUp()) return 0;
    size_t take = std::min(n, kOutLimit);
    encode(buf, take);
    pushOutput();
    return take;
}

uint8_t TelnetLine::modemStatus() {
    if (socket_.closed()) return pc::ModemCts | pc::ModemDsr;
    return comPortOn_ ? remote_.modem : pc::ModemCts | pc::ModemDsr | pc::ModemDcd;
}

void TelnetLine::sendComPort(const std::vector<comport::Suboption>& suboptions) {
    for (const comport::Suboption& s : suboptions)
        telnet_subnegotiation(telnet_, comport::kOption, reinterpret_cast<const char*>(s.data()), s.size());
    pushOutput();
}

void TelnetLine::comPortAgreed() {
    if (comPortOn_) return;
    comPortOn_ = true;
    sendComPort(comport::opening());
    // What the program set before the server agreed goes now.
    sent_.reset();
    if (wanted_) {
        sendComPort(comport::settingsChanges(nullptr, *wanted_));
        sent_ = wanted_;
    }
    if (wantedModem_) sendComPort(comport::modemControl(wantedModem_->first, wantedModem_->second));
}

void TelnetLine::configure(const pc::LineSettings& s) {
    if (!comPort_) return;
    wanted_ = s;
    if (!comPortOn_ || socket_.closed()) return;
    sendComPort(comport::settingsChanges(sent_ ? &*sent_ : nullptr, s));
    sent_ = s;
}

void TelnetLine::setModemControl(bool dtr, bool rts) {
    if (!comPort_) return;
    wantedModem_ = {dtr, rts};
    if (comPortOn_ && !socket_.closed()) sendComPort(comport::modemControl(dtr, rts));
}

uint8_t TelnetLine::lineErrors() {
    uint8_t e = remote_.lineErrors;
    remote_.lineErrors = 0;
    return e;
}

bool TelnetLine::sendBreak() {
    if (socket_.closed()) return false;
    if (!comPort_) {
        telnet_iac(telnet_, TELNET_BREAK);
        pushOutput();
        return true;
    }
    if (!comPortOn_) return false;
    sendComPort({comport::control(comport::BreakOn)});
    ::poll(nullptr, 0, kBreakMs);
    sendComPort({comport::control(comport::BreakOff)});
    return true;
}

}  // namespace zemu::host
