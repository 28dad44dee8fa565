// The telnet line's input path: arbitrary bytes from the server over a
// socket, decoded into the host's data. The first input byte chooses the
// form: 0 (even) sends the rest as it stands, commands and all; 1 (odd)
// sends it as data, escaped as a server must (IAC doubled), and the
// decoded bytes must then be exactly that data, with the NUL that pads a
// CR outside binary mode dropped. Its next bit (2) makes the line a remote
// serial port's (COM-PORT-OPTION), whose data is the port's bytes, NULs
// and all, and whose modem and line state stay within their bits. Either
// way the line must end once the server has closed, and report the end
// and any protocol error once.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_rig.h"
#include "host/lines/telnet_line.h"

namespace {

std::string escaped(const uint8_t* data, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += char(data[i]);
        if (data[i] == 0xFF) s += char(0xFF);
    }
    return s;
}

// Outside binary mode (which the server never offered) CR NUL is CR.
std::string withoutCrPadding(const uint8_t* data, size_t n) {
    std::string s;
    bool afterCr = false;
    for (size_t i = 0; i < n; ++i) {
        if (!(afterCr && data[i] == 0)) s += char(data[i]);
        afterCr = data[i] == '\r';
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zemu::fuzz::require;
    zemu::fuzz::countInput(size);
    if (size == 0) return 0;
    bool asData = data[0] & 1;
    bool comPort = data[0] & 2;
    std::string wire = asData ? escaped(data + 1, size - 1) : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

    int fds[2];
    require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0, "socketpair failed");
    int server = fds[1];
    int notices = 0;
    std::string got;
    {
        zemu::host::TelnetLine line(fds[0], "fuzz", [&](const std::string&) { ++notices; },
                                    [] { return std::vector<std::string>{"D460"}; }, comPort);
        // The socket buffer holds every input the fuzzer makes (max_len).
        require(write(server, wire.data(), wire.size()) == ssize_t(wire.size()), "short write to the socket");
        shutdown(server, SHUT_WR);
        uint8_t buf[512];
        for (int pass = 0; !line.finished(); ++pass) {
            require(pass < 100000, "the line never ended after the server closed", pass);
            size_t n = line.receive(buf, sizeof buf);
            require(n <= sizeof buf, "receive returned more than asked", long(n));
            got.append(reinterpret_cast<const char*>(buf), n);
            require((line.modemStatus() & 0x0F) == 0, "modem status outside the MSR's line bits", line.modemStatus());
            require((line.lineErrors() & ~0x1E) == 0, "line errors outside LSR bits 1-4");
            // Whatever the line answers is read, so it never waits on us.
            char answers[4096];
            while (read(server, answers, sizeof answers) > 0) {
            }
        }
        require(!line.closedReason().empty(), "the line ended without saying why");
    }
    close(server);
    require(got.size() <= wire.size(), "more bytes decoded than were sent", long(got.size()));
    require(notices <= 2, "an end or an error reported more than once", notices);
    if (asData) {
        std::string sent = comPort ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                   : withoutCrPadding(data + 1, size - 1);
        require(got == sent, "escaped data did not come through as sent",
                long(got.size()));
    }
    return 0;
}
