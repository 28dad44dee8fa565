/*
 * Turns a connection spec, such as telnet:HOST:PORT or a device path, into a pc::Line.
 * makeConnection tries the known prefixes in turn and takes what is left as a serial device;
 * programFor prepares the shell or command behind exec:, and parseHostPort splits network
 * addresses. When reconnect is set, network and device lines are wrapped in a ReconnectingLine
 * together with a function that makes the line again.
 */
#include "host/lines/connections.h"

#include <cstdlib>
#include <stdexcept>

#include "host/lines/file_line.h"
#include "host/lines/pty_line.h"
#include "host/lines/reconnecting_line.h"
#include "host/lines/serial_device_line.h"
#include "host/lines/session_environment.h"
#include "host/lines/tcp_line.h"
#include "host/lines/telnet_line.h"
#include "host/lines/terminal_description.h"

namespace zemu::host {

namespace {
// rest is written only on a match, so a chain of tries can share one variable.
bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

PtyProgram programFor(const std::string& command, const ConnectionContext& c) {
    PtyProgram p;
    p.term = c.term.empty() ? terminalDescriptionName(c.terminalType && c.terminalType() == "ANSI", c.keySet) : c.term;
    p.keys = c.keySet;
    // Where zemu's own entries are; a TERMINFO of the user's own stays
    // first and ours is searched after it.
    if (std::string dir = zemuTerminfoDirectory(); !dir.empty()) {
        const char* own = std::getenv("TERMINFO");
        const char* dirs = std::getenv("TERMINFO_DIRS");
        // If the user has TERMINFO but no TERMINFO_DIRS, the value ends in a colon; ncurses reads
        // the empty entry as its built-in default location.
        if (!own || !*own) p.environment.push_back("TERMINFO=" + dir);
        else p.environment.push_back("TERMINFO_DIRS=" + dir + ":" + (dirs ? dirs : ""));
    }
    for (std::string& kv : sessionEnvironment(c.term)) p.environment.push_back(std::move(kv));
    p.environment.insert(p.environment.end(), c.environment.begin(), c.environment.end());
    if (command.empty()) {
        std::string shell = c.shell;
        if (shell.empty()) {
            const char* s = std::getenv("SHELL");
            // An empty SHELL counts as unset.
            shell = (s && *s) ? s : "/bin/sh";
        }
        p.argv = {shell};
        // /bin/bash is named bash. Without a slash, npos + 1 wraps to 0 and the whole text is
        // kept.
        p.name = shell.substr(shell.find_last_of('/') + 1);
    } else {
        // Running the command through sh lets it use arguments, quotes and pipes.
        p.argv = {"/bin/sh", "-c", command};
        // Named in messages on row 25: keep it short.
        p.name = "'" + (command.size() > 40 ? command.substr(0, 37) + "..." : command) + "'";
    }
    return p;
}
}  // namespace

HostPort parseHostPort(const std::string& text, const std::string& defaultPort, const std::string& kind) {
    HostPort hp;
    std::string rest;
    if (!text.empty() && text[0] == '[') {  // [IPv6]:PORT
        size_t close = text.find(']');
        if (close == std::string::npos) throw std::runtime_error(kind + ":" + text + ": a ']' is missing");
        hp.host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') throw std::runtime_error(kind + ":" + text + ": ':' PORT expected after ']'");
        if (!rest.empty()) rest.erase(0, 1);
        hp.port = rest;
    } else {
        // The last colon separates the port, so an IPv6 address has to be in brackets: a bare ::1
        // would split into host ":" and port "1".
        size_t colon = text.rfind(':');
        hp.host = colon == std::string::npos ? text : text.substr(0, colon);
        hp.port = colon == std::string::npos ? "" : text.substr(colon + 1);
    }
    // A trailing colon with nothing after it also gets the default. Where the default is empty, as
    // for tcp and rfc2217, the port must be given or the check below throws.
    if (hp.port.empty()) hp.port = defaultPort;
    if (hp.host.empty()) throw std::runtime_error(kind + ":" + text + ": the host is missing (" + kind + ":HOST:PORT)");
    if (hp.port.empty()) throw std::runtime_error(kind + ":" + text + ": the port is missing (" + kind + ":HOST:PORT)");
    return hp;
}

// Looks at the prefix alone; rfc2217, file and device specs give false.
bool typesAtAPrompt(const std::string& spec) {
    std::string rest;
    return startsWith(spec, "exec:", rest) || startsWith(spec, "telnet:", rest) || startsWith(spec, "tcp:", rest);
}

std::unique_ptr<pc::Line> makeConnection(const std::string& spec, const ConnectionContext& c) {
    std::string rest;
    if (startsWith(spec, "file:", rest)) return std::make_unique<FileLine>(rest);
    if (startsWith(spec, "exec:", rest)) return std::make_unique<PtyLine>(programFor(rest, c), c.notice);
    // A socket connection, made again with the same addresses when it closes
    // and --reconnect asks for it.
    auto network = [&](const std::string& kind, const std::string& defaultPort,
                       std::function<std::unique_ptr<pc::Line>(int, const std::string&)> make) -> std::unique_ptr<pc::Line> {
        // rest is captured by reference, so network must be called right after the startsWith that
        // filled it.
        HostPort hp = parseHostPort(rest, defaultPort, kind);
        std::string peer = hp.host + ":" + hp.port;
        std::vector<TcpAddress> addresses = resolveTcp(hp.host, hp.port);
        // The first connection is made before any wrapping, so a failure here reaches the caller
        // even with reconnect set. It also has to come before addresses is moved into the redial
        // function.
        auto line = make(connectTcp(addresses, peer, c.breakWatch), peer);
        if (!c.reconnect) return line;
        // make and peer are captured by value because the redial function outlives this call.
        return std::make_unique<ReconnectingLine>(
            std::move(line), redialSocket(std::move(addresses), [make, peer](int fd) { return make(fd, peer); }), spec,
            c.notice, c.status);
    };
    // The terminal type is asked for when types is called, not now, so a type changed in between
    // is seen. D460 stands in when no terminalType function was given.
    auto types = [type = c.terminalType, keys = c.keySet] { return telnetTerminalTypes(type ? type() : "D460", keys); };
    if (startsWith(spec, "telnet:", rest))
        return network("telnet", "23", [c, types](int fd, const std::string& peer) {
            return std::make_unique<TelnetLine>(fd, peer, c.notice, types);
        });
    if (startsWith(spec, "rfc2217:", rest))
        return network("rfc2217", "", [c, types](int fd, const std::string& peer) {
            // The last argument is what sets this line apart from a telnet: one; the spec also has
            // no default port.
            return std::make_unique<TelnetLine>(fd, peer, c.notice, types, true);
        });
    if (startsWith(spec, "tcp:", rest))
        return network("tcp", "", [c](int fd, const std::string& peer) {
            return std::make_unique<TcpLine>(fd, peer, c.notice);
        });
    if (spec.empty()) throw std::runtime_error("a connection is missing");
    try {
        // As with sockets, the device is opened once before wrapping, so a wrong path fails at
        // once instead of being retried.
        auto device = std::make_unique<SerialDeviceLine>(spec, c.notice);
        if (!c.reconnect) return device;
        return std::make_unique<ReconnectingLine>(
            std::move(device),
            redialOpen([spec, notice = c.notice] { return std::make_unique<SerialDeviceLine>(spec, notice); }), spec,
            c.notice, c.status);
    } catch (const std::runtime_error& e) {
        // A spec with a slash was meant as a path, so its error passes unchanged. Something like
        // telent:host:23 has none and gets the list of valid forms added.
        if (spec.find('/') != std::string::npos) throw;
        // Not a path: more likely a mistyped kind of connection.
        throw std::runtime_error(std::string(e.what()) +
                                 " (a connection is exec:COMMAND, telnet:HOST:PORT, tcp:HOST:PORT, rfc2217:HOST:PORT, file:PATH or a device path)");
    }
}

}  // namespace zemu::host
