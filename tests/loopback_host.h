// Hostile hosts as processes of their own: a TCP server on the loopback (a
// port it chose) that takes one connection and runs a script on it, and
// probes of another process's CPU time and memory.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace zemu::test {

class LoopbackHost {
public:
    // serve runs in a child process with the connected socket (blocking,
    // sends time out after 100 ms); afterwards the child keeps the
    // connection open and reads nothing until it is ended. A small
    // receiveBuffer makes a host that never reads fill up soon.
    explicit LoopbackHost(std::function<void(int connection)> serve, int receiveBuffer = 0);
    ~LoopbackHost();  // ends the child, by its id
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

// For serve functions. Sends block again and again for ms milliseconds;
// returns true early once the terminal has taken nothing for a second.
bool sendRepeatedly(int fd, const std::string& block, int ms);
bool sendAll(int fd, const std::string& data, int ms = 10000);
// Reads for ms milliseconds (or until the peer closes).
std::string receiveFor(int fd, int ms);
// Creates an empty file: how a serve function tells the test something happened.
void touch(const std::string& path);

// Clock ticks of CPU time (user and system) a process has used; -1 once it is gone.
long cpuTicks(pid_t pid);
// The most memory the process has held so far (VmHWM), in kB; -1 once it is gone.
long peakRssKb(pid_t pid);
// Waits for the process to go; the milliseconds it took, or -1 after timeoutMs.
long msUntilGone(pid_t pid, int timeoutMs);

}  // namespace zemu::test
