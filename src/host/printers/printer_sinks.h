// The destinations of a printer port: a file appended to, or a command
// that reads the printout on its standard input (one run per print job).
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

#include "host/printers/printer_spool.h"

namespace zemu::host {

class FileSink : public PrintSink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    ~FileSink() override;
    bool begin(std::string& error) override;
    bool put(const uint8_t* data, size_t n, const std::atomic<bool>& abandon, std::string& error) override;
    bool end(const std::atomic<bool>& abandon, std::string& error) override;

private:
    std::string path_;
    int fd_ = -1;
};

class CommandSink : public PrintSink {
public:
    explicit CommandSink(std::string command) : command_(std::move(command)) {}
    ~CommandSink() override;
    bool begin(std::string& error) override;
    bool put(const uint8_t* data, size_t n, const std::atomic<bool>& abandon, std::string& error) override;
    bool end(const std::atomic<bool>& abandon, std::string& error) override;

private:
    std::string command_;
    int pipe_ = -1;
    pid_t pid_ = -1;
};

// "|COMMAND" or a file path. With checkNow a file is opened once now so
// that a mistake shows at once (throws std::runtime_error); otherwise it
// is only made when something is printed.
std::unique_ptr<SpoolPrinter> makePrinter(const std::string& spec, const std::string& port,
                                          std::function<void(const std::string&)> notice, bool checkNow,
                                          SpoolPrinter::Timing timing = {});

}  // namespace zemu::host
