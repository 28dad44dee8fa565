// The HostSystem of a POSIX machine: files, environment, programs; and the
// event loop the machine waits on, which a program run by exec shares.
#pragma once
#include <functional>
#include <string>

#include "host/os/poll_event_loop.h"
#include "pc/peripherals.h"

namespace zemu::host {

class PosixHost : public pc::HostSystem {
public:
    std::optional<std::string> environment(const std::string& name) override;
    pc::HostFile openFile(const std::string& path, pc::OpenMode mode, int& error) override;
    long readFile(int id, uint8_t* buf, size_t n) override;
    long writeFile(int id, const uint8_t* buf, size_t n) override;
    long seekFile(int id, long offset, int whence) override;
    bool truncateFile(int id, long length) override;
    bool closeFile(int id) override;
    bool writeStandardError(const uint8_t* buf, size_t n) override;
    bool execute(const std::string& program, const std::string& tail,
                 const std::function<void()>& service) override;
    std::string ownProgramFile() override { return ownProgram; }

    std::string shellCommand;  // what "C:\COMMAND.COM" runs; empty: $SHELL or /bin/sh
    std::string ownProgram;
    PollEventLoop events;
    // Where the standard error handle writes; unset: file descriptor 2.
    std::function<bool(const uint8_t*, size_t)> standardError;
};

// The DOS name of the command shell, in any directory.
bool isCommandShell(const std::string& program);

}  // namespace zemu::host
