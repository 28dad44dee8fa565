#include "host/os/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zemu::host {

LogFile::LogFile(const std::string& path, Start start, std::string what, Notice notice)
    : path_(path), what_(std::move(what)), notice_(std::move(notice)) {
    // Never waits: a FIFO nobody reads is refused (ENXIO) rather than
    // holding the session, and a write that would wait fails the log.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (start == Start::Append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0600);
    if (fd_ < 0) fail(errno);
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

void LogFile::fail(int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (notice_) notice_("cannot write " + what_ + " " + path_ + ": " + std::strerror(err) + "; it stops here");
}

void LogFile::write(const uint8_t* data, size_t n) {
    while (fd_ >= 0 && n > 0) {
        ssize_t w = ::write(fd_, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            fail(w < 0 ? errno : EIO);
            return;
        }
        data += w;
        n -= size_t(w);
    }
}

}  // namespace zemu::host
