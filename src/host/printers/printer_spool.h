// A printer port whose bytes are handed to a background writer, so that a
// slow or stuck destination (a print command, a device) never holds up the
// terminal. A pause in printing ends the job: a print command then gets
// the end of its input and runs, a file is closed until the next print.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/peripherals.h"

namespace zemu::host {

// Where the printed bytes go. Called on the writer's thread only.
class PrintSink {
public:
    virtual ~PrintSink() = default;
    // Starts a job: opens the file, starts the command. False with a reason.
    virtual bool begin(std::string& error) = 0;
    // Writes all of data; gives up (false) when abandon becomes true.
    virtual bool put(const uint8_t* data, size_t n, const std::atomic<bool>& abandon, std::string& error) = 0;
    // Ends the job; false with a reason (a command that failed).
    virtual bool end(const std::atomic<bool>& abandon, std::string& error) = 0;
};

class SpoolPrinter : public pc::Printer {
public:
    struct Timing {
        std::chrono::milliseconds jobPause{2000};  // quiet time that ends a job
        std::chrono::milliseconds atEnd{3000};     // longest wait for delivery at the end
    };
    // port names the printer in messages ("LPT1").
    SpoolPrinter(std::string port, std::unique_ptr<PrintSink> sink, std::function<void(const std::string&)> notice,
                 Timing timing);
    SpoolPrinter(std::string port, std::unique_ptr<PrintSink> sink, std::function<void(const std::string&)> notice)
        : SpoolPrinter(std::move(port), std::move(sink), std::move(notice), Timing{}) {}
    // Delivers what is still queued, waiting at most Timing::atEnd.
    ~SpoolPrinter() override;
    SpoolPrinter(const SpoolPrinter&) = delete;
    SpoolPrinter& operator=(const SpoolPrinter&) = delete;

    // Queues the bytes; never waits. False when the destination has failed
    // (the failure is reported once through the notice).
    bool write(const uint8_t* data, size_t n) override;
    bool flush() override;

    // A shorter wait for delivery at the end (a break ends zemu at once).
    void limitEndWait(std::chrono::milliseconds most) { timing_.atEnd = std::min(timing_.atEnd, most); }
    // Bytes queued or being written now.
    size_t pendingBytes();
    // Blocks until nothing is pending and no job is open, or the time is up.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    void run();
    void reportFailures();

    std::string port_;
    std::unique_ptr<PrintSink> sink_;
    std::function<void(const std::string&)> notice_;
    Timing timing_;

    std::mutex mutex_;
    std::condition_variable wake_;   // the writer: work or stop
    std::condition_variable idle_;   // waiters: the writer has caught up
    std::vector<uint8_t> queue_;
    size_t inFlight_ = 0;
    bool jobOpen_ = false;
    bool jobFailed_ = false;  // the job under way has failed: the rest of it is dropped
    bool stopping_ = false;
    bool overflowing_ = false;
    std::chrono::steady_clock::time_point lastPut_{};
    std::vector<std::string> failures_;  // found by the writer, not yet reported
    size_t lost_ = 0;                    // bytes that could not be delivered
    bool failed_ = false;
    std::atomic<bool> abandon_{false};
    std::thread writer_;
};

}  // namespace zemu::host
