// Builds the far end of a COM port from its command-line text:
//   file:PATH          a capture replayed as the host's output
//   exec:COMMAND       COMMAND on a pseudo-terminal (empty: the user's shell)
//   telnet:HOST:PORT   a telnet connection (PORT defaults to 23)
//   tcp:HOST:PORT      a raw TCP connection
//   rfc2217:HOST:PORT  a remote serial port (telnet with the COM-PORT-OPTION)
//   anything else      a serial device
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/lines/key_set.h"
#include "host/os/signals.h"
#include "pc/peripherals.h"

namespace zemu::host {

struct ConnectionContext {
    // A message for the user, such as a host that went away.
    std::function<void(const std::string&)> notice;
    // The terminal type the program emulates now ("D460", "ANSI", ...).
    std::function<std::string()> terminalType;
    // The key set the terminal's tables hold (see key_set.h).
    KeySet keySet = KeySet::Dasher;
    // TERM for programs on a pseudo-terminal (empty: zemu's description of
    // the terminal type and key set), and further NAME=VALUE pairs.
    std::string term;
    std::vector<std::string> environment;
    // The user's shell for a bare "exec:"; empty: $SHELL, else /bin/sh.
    std::string shell;
    // A break signal while connecting ends the start (throws Interrupted).
    BreakWatch breakWatch;
    // Network connections and serial devices come back when they go away.
    bool reconnect = false;
    // A message shown on row 25 and not kept (how reconnecting goes).
    std::function<void(const std::string&)> status;
};

// Throws std::runtime_error with a message fit for the user.
std::unique_ptr<pc::Line> makeConnection(const std::string& spec, const ConnectionContext& context);

// A program or a network peer (exec:, telnet:, tcp:): its host reads what
// the terminal sends first as typed at a prompt, where a stray start-up
// "," makes the first command fail. Serial lines, remote ones (rfc2217:)
// too, keep the default.
bool typesAtAPrompt(const std::string& spec);

// HOST:PORT (or [HOST]:PORT); PORT may be left out when defaultPort is given.
struct HostPort {
    std::string host;
    std::string port;
};
HostPort parseHostPort(const std::string& text, const std::string& defaultPort, const std::string& kind);

}  // namespace zemu::host
