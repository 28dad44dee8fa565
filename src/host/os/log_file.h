// A file the user named for a log: opened once, written as the session
// goes, never read. A log that cannot be opened or written is told once
// (a notice on row 25) and stops; the session goes on without it. It is
// readable by its owner only: what a host sends can hold what the user
// typed (echoed passwords too).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zemu::host {

class LogFile {
public:
    enum class Start { Truncate, Append };
    using Notice = std::function<void(const std::string&)>;

    // what: how the notice names the log ("the session log").
    LogFile(const std::string& path, Start start, std::string what, Notice notice);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void write(const uint8_t* data, size_t n);
    void write(const std::string& text) { write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    bool open() const { return fd_ >= 0; }

private:
    void fail(int err);

    std::string path_;
    std::string what_;
    Notice notice_;
    int fd_ = -1;
};

}  // namespace zemu::host
