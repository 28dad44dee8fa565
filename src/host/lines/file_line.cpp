/*
 * Replays a file as the host's output, and copies sent bytes into another file. FileLine treats a
 * read error like the end of the file, so both make finished() true. RecordingLine keeps fd_ open
 * while its record is good; after a failure or finish() it is -1 and bytes still pass, unrecorded.
 */
#include "host/lines/file_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zemu::host {

FileLine::FileLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
}

FileLine::~FileLine() {
    if (fd_ >= 0) ::close(fd_);
}

size_t FileLine::receive(uint8_t* buf, size_t cap) {
    if (eof_) return 0;
    for (;;) {
        ssize_t n = ::read(fd_, buf, cap);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof_ = true;
            return 0;
        }
        return size_t(n);
    }
}

RecordingLine::RecordingLine(pc::Line& inner, const std::string& path) : ForwardingLine(inner), path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

RecordingLine::~RecordingLine() {
    if (fd_ >= 0) ::close(fd_);
}

void RecordingLine::fail(int err) {
    if (failure_.empty()) failure_ = "cannot record the bytes sent in " + path_ + ": " + std::strerror(err);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string RecordingLine::finish() {
    // Cleared before the close, so that fail() cannot close the same descriptor twice.
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) fail(errno);
    return failure_;
}

size_t RecordingLine::transmit(const uint8_t* buf, size_t n) {
    // Sent first, since only what inner_ took is recorded: of 10 bytes offered and 6 taken, 6 are
    // written, and the other 4 are not recorded twice if offered again.
    size_t taken = inner_.transmit(buf, n);
    size_t done = 0;
    while (fd_ >= 0 && done < taken) {
        ssize_t w = ::write(fd_, buf + done, taken - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            fail(w < 0 ? errno : EIO);
            break;
        }
        done += size_t(w);
    }
    return taken;
}

}  // namespace zemu::host
