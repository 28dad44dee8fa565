// How a connection is written on the command line.
#include <gtest/gtest.h>

#include "host/lines/connections.h"

namespace zemu::test {
namespace {

struct HostPortCase {
    const char* text;
    // Used when text names no port of its own. An empty string means there is nothing to fall back
    // on, so the port has to be in text.
    const char* defaultPort;
    const char* host;  // nullptr: an error whose message contains port
    const char* port;
};

// Square brackets keep the colons of an IPv6 address apart from the one before the port, and they
// are not part of the resulting host: "[fe80::1]" with default "23" gives host "fe80::1" and port
// "23".
TEST(ConnectionSpec, HostAndPort) {
    const HostPortCase cases[] = {
        {"example.org:2323", "23", "example.org", "2323"},
        {"example.org", "23", "example.org", "23"},
        {"[::1]:23", "", "::1", "23"},
        {"[fe80::1]", "23", "fe80::1", "23"},
        {"example.org", "", nullptr, "the port is missing"},
        {":23", "23", nullptr, "the host is missing"},
        {"[::1", "23", nullptr, "']' is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.host) {
            host::HostPort hp = host::parseHostPort(c.text, c.defaultPort, "tcp");
            EXPECT_EQ(hp.host, c.host);
            EXPECT_EQ(hp.port, c.port);
        } else {
            try {
                // The result is dropped because only the exception matters. If none comes,
                // ADD_FAILURE records that and the loop goes on to the next case.
                host::parseHostPort(c.text, c.defaultPort, "tcp");
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.port), std::string::npos) << e.what();
            }
        }
    }
}

// Messages are compared whole, so the endings taken from the system's error texts must match too.
// A misspelt kind such as "telent:" is tried as a device path, and that is why its message adds
// the list of accepted forms. /dev/null exists, so it fails as not being a serial device, not as
// missing.
TEST(ConnectionSpec, WhatCannotBeOpenedSaysWhatAndWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"tcp:localhost", "tcp:localhost: the port is missing (tcp:HOST:PORT)"},
        {"telnet::23", "telnet::23: the host is missing (telnet:HOST:PORT)"},
        {"rfc2217:ser2net-host", "rfc2217:ser2net-host: the port is missing (rfc2217:HOST:PORT)"},
        {"/nonexistent/ttyUSB9", "cannot open serial device /nonexistent/ttyUSB9: No such file or directory"},
        {"/dev/null", "/dev/null is not a serial device: Inappropriate ioctl for device"},
        {"telent:host:23",
         "cannot open serial device telent:host:23: No such file or directory (a connection is exec:COMMAND, "
         "telnet:HOST:PORT, tcp:HOST:PORT, rfc2217:HOST:PORT, file:PATH or a device path)"},
        {"file:/nonexistent/capture", "cannot open /nonexistent/capture: No such file or directory"},
    };
    for (const auto& [spec, message] : cases) {
        try {
            host::makeConnection(spec, {});
            ADD_FAILURE() << spec << " opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace zemu::test
