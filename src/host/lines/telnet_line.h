// A telnet connection as a line: binary both ways, suppress-go-ahead, the
// server echoes, the terminal types offered are those of the type emulated
// now, the window is 80 x 24. IAC bytes in the data are escaped both ways.
// A remote serial port (a ser2net port) speaks the COM-PORT-OPTION as
// well: the program's line settings, DTR, RTS and BREAK reach its port,
// and its modem lines and line errors come back.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/lines/com_port_option.h"
#include "host/lines/read_pacing.h"
#include "host/lines/tcp_line.h"
#include "pc/peripherals.h"

struct telnet_t;
union telnet_event_t;

namespace zemu::host {

class TelnetLine : public pc::Line {
public:
    // Takes a connected socket (see connectTcp); peer names it in messages.
    // terminalTypes gives the names to offer, best first; a server that asks
    // again and again gets them in turn, the last one twice (RFC 1091).
    TelnetLine(int socket, const std::string& peer, std::function<void(const std::string&)> notice,
               std::function<std::vector<std::string>()> terminalTypes, bool comPort = false);
    ~TelnetLine() override;
    TelnetLine(const TelnetLine&) = delete;
    TelnetLine& operator=(const TelnetLine&) = delete;

    size_t receive(uint8_t* buf, size_t cap) override;
    size_t transmit(const uint8_t* buf, size_t n) override;
    uint8_t modemStatus() override;
    void configure(const pc::LineSettings& s) override;
    void setModemControl(bool dtr, bool rts) override;
    uint8_t lineErrors() override;
    bool sendBreak() override;
    int pollFd() const override { return socket_.closed() ? -1 : socket_.fd(); }
    bool outputPending() const override { return !socket_.closed() && outStart_ < out_.size(); }
    bool finished() const override { return socket_.closed() && inStart_ == in_.size(); }
    size_t arrivalPiece() const override { return kArrivalPiece; }
    std::string closedReason() const override { return socket_.closed() ? socket_.reason() : std::string(); }
    // A server that asks and asks (option negotiation) without reading the
    // answers is not read until it has taken them.
    bool receiveHeld() const override { return !socket_.closed() && backedUp(); }

private:
    static void onEvent(telnet_t*, telnet_event_t* ev, void* self);
    void handle(telnet_event_t& ev);
    void received(const uint8_t* data, size_t n);
    std::string nextTerminalType();
    bool pushOutput();
    bool backedUp() const;
    void encode(const uint8_t* buf, size_t n);
    bool comPortSettling();
    void settleComPort();
    void sendComPort(const std::vector<comport::Suboption>& suboptions);
    void comPortAgreed();

    SocketPump socket_;
    std::function<void(const std::string&)> notice_;
    std::function<std::vector<std::string>()> terminalTypes_;
    size_t typesOffered_ = 0;  // answers since the list last began
    telnet_t* telnet_ = nullptr;
    std::vector<uint8_t> in_;   // decoded host bytes not yet taken
    size_t inStart_ = 0;
    std::vector<uint8_t> out_;  // encoded bytes for the socket
    size_t outStart_ = 0;
    bool remoteBinary_ = false, localBinary_ = false;
    bool afterCr_ = false;      // NVT: a NUL after CR is padding
    bool errorReported_ = false;
    // The COM-PORT-OPTION: what the program set, what reached the server
    // (only once it has agreed), what the server reports.
    bool comPort_ = false;
    bool comPortOn_ = false;
    bool comPortSettled_ = false;  // the server has answered (or was given time to)
    uint64_t settleDeadlineMs_ = 0;
    std::vector<uint8_t> held_;    // sent before it had
    std::optional<pc::LineSettings> wanted_, sent_;
    std::optional<std::pair<bool, bool>> wantedModem_;  // DTR, RTS
    comport::RemotePort remote_;
};

}  // namespace zemu::host
