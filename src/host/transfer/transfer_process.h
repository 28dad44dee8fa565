// A transfer program running with its standard input, output and error on
// pipes of zemu's (not blocking), in a session of its own: it has no way
// to the user's terminal, and the keys typed there send it no signal.
#pragma once
#include <sys/types.h>

#include <string>

#include "host/transfer/transfer_command.h"

namespace zemu::host {

struct TransferProcess {
    pid_t pid = -1;
    int input = -1;     // what it reads: the host's bytes
    int output = -1;    // what it writes: bytes for the host
    int progress = -1;  // its standard error
    TransferProcess() = default;
    ~TransferProcess();
    TransferProcess(const TransferProcess&) = delete;
    TransferProcess& operator=(const TransferProcess&) = delete;
};

// Starts c in directory (empty: here); returns why it could not start,
// or an empty string.
std::string startTransferProcess(const TransferCommand& c, const std::string& directory, TransferProcess& p);

}  // namespace zemu::host
