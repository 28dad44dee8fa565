// Which program a file transfer runs, and with what arguments: lrzsz's sz
// and rz for ZMODEM, sx and rx for XMODEM. The file name the user typed is
// one argument of its own (never read by a shell, never taken for an
// option); a received file never overwrites one that exists, and a name
// the sender gives cannot leave the directory the files land in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zemu::host {

enum class Protocol : uint8_t { Zmodem, Xmodem };
enum class Direction : uint8_t { Send, Receive };

std::string_view protocolName(Protocol p);
// Whether the user names the file: every send, and an XMODEM receive
// (XMODEM carries no name).
bool namesFile(Protocol p, Direction d);

struct TransferCommand {
    std::string program;            // the path that is run
    std::vector<std::string> argv;  // argv[0] is the program's name
};

// programDirectory: where sz, rz, sx and rx are; empty: the first of PATH's
// directories that has the program. Returns an empty program (and says why
// in problem) when there is none.
TransferCommand transferCommand(Protocol p, Direction d, const std::string& file,
                                const std::string& programDirectory, const std::string& path,
                                std::string& problem);

}  // namespace zemu::host
