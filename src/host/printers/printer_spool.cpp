/*
 * Queues printed bytes for one background thread, which groups them into jobs and passes them to
 * the sink. The caller's side appends under mutex_ and starts the thread at the first bytes; run
 * takes the whole queue at once and calls the sink with the mutex released. Failures travel back
 * through failures_ and reach the notice on the thread that calls write, flush or the destructor.
 * writer_ and failed_ are used without the mutex, so those calls belong on one thread.
 */
#include "host/printers/printer_spool.h"

#include <signal.h>

namespace zemu::host {

namespace {
// Beyond this much unprinted output the destination is plainly not taking it.
constexpr size_t kQueueLimit = 16u << 20;
}  // namespace

SpoolPrinter::SpoolPrinter(std::string port, std::unique_ptr<PrintSink> sink,
                           std::function<void(const std::string&)> notice, Timing timing)
    : port_(std::move(port)), sink_(std::move(sink)), notice_(std::move(notice)), timing_(timing) {}

SpoolPrinter::~SpoolPrinter() {
    if (!writer_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // Stopping ends an open job without its pause, so this normally takes only as long as the
    // delivery. When the time runs out, abandon_ makes the sink give up, which lets the join below
    // return.
    if (!idle_.wait_for(lock, timing_.atEnd, [&] { return queue_.empty() && inFlight_ == 0 && !jobOpen_; }))
        abandon_ = true;
    lock.unlock();
    writer_.join();
    reportFailures();
}

bool SpoolPrinter::write(const uint8_t* data, size_t n) {
    reportFailures();
    if (n == 0) return !failed_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A piece is queued whole or dropped whole. With 16,777,000 bytes pending, 200 more fit
        // under the limit of 16,777,216, but 300 are lost. One message covers a run of drops until
        // a piece fits again.
        if (queue_.size() + inFlight_ + n > kQueueLimit) {
            lost_ += n;
            if (!overflowing_) failures_.push_back("the printer is not taking data; output is lost");
            overflowing_ = true;
        } else {
            overflowing_ = false;
            queue_.insert(queue_.end(), data, data + n);
        }
    }
    if (!writer_.joinable()) {
        // The writer never takes the signals meant for the terminal (nor
        // SIGPIPE: a command that stops reading is an error, not an end).
        sigset_t all, old;
        sigfillset(&all);
        // A new thread inherits the mask of its creator, so the signals are blocked before it
        // starts and the caller's own mask is put back after.
        pthread_sigmask(SIG_SETMASK, &all, &old);
        writer_ = std::thread([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    wake_.notify_one();
    reportFailures();
    return !failed_;
}

bool SpoolPrinter::flush() {
    reportFailures();
    return !failed_;
}

size_t SpoolPrinter::pendingBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + inFlight_;
}

bool SpoolPrinter::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && inFlight_ == 0 && !jobOpen_; });
}

void SpoolPrinter::reportFailures() {
    std::vector<std::string> found;
    size_t lost = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        found.swap(failures_);
        lost = lost_;
        // The count is kept until there is a message to carry it; bytes dropped later from a
        // failed job appear with the next failure.
        if (!found.empty()) lost_ = 0;
    }
    if (found.empty()) return;
    failed_ = true;
    if (!notice_) return;
    for (size_t i = 0; i < found.size(); ++i) {
        bool last = i + 1 == found.size();
        notice_(port_ + ": " + found[i] + (last && lost ? " (" + std::to_string(lost) + " bytes not printed)" : ""));
    }
}

void SpoolPrinter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A failed job also lasts until the pause, so its late bytes are dropped and not tried as
        // a new job. With a pause of 2000 ms, bytes put 1500 ms after the last ones still belong
        // to the same job.
        bool inJob = jobOpen_ || jobFailed_;
        auto pauseOver = [&] { return inJob && std::chrono::steady_clock::now() - lastPut_ >= timing_.jobPause; };
        if (queue_.empty() && !stopping_ && !pauseOver()) {
            if (inJob) wake_.wait_until(lock, lastPut_ + timing_.jobPause);
            else wake_.wait(lock);
            continue;
        }
        std::string error;
        if (!queue_.empty() && jobFailed_) {
            // The rest of a job that failed is not tried: one report per job.
            lost_ += queue_.size();
            queue_.clear();
            lastPut_ = std::chrono::steady_clock::now();
        } else if (!queue_.empty()) {
            std::vector<uint8_t> chunk;
            chunk.swap(queue_);
            // Keeps the chunk counted in the limit and in waitIdle while it is in neither the
            // queue nor the sink's hands for good.
            inFlight_ = chunk.size();
            bool open = jobOpen_;
            lock.unlock();
            bool ok = open || sink_->begin(error);
            if (ok) {
                open = true;
                ok = sink_->put(chunk.data(), chunk.size(), abandon_, error);
            }
            lock.lock();
            // Stays true when begin worked but put failed, so that end still runs and releases
            // what begin opened.
            jobOpen_ = open;
            inFlight_ = 0;
            lastPut_ = std::chrono::steady_clock::now();
            if (!ok) {
                lost_ += chunk.size();
                failures_.push_back(error);
                jobFailed_ = true;
            }
            if (abandon_) {
                lost_ += queue_.size();
                queue_.clear();
            }
        } else if (inJob) {
            bool ok = true;
            if (jobOpen_) {
                lock.unlock();
                ok = sink_->end(abandon_, error);
                lock.lock();
            }
            // Cleared only after end returns, so waiters are not told of idleness while a command
            // is still finishing. Bytes queued meanwhile start a new job.
            jobOpen_ = false;
            if (!ok && !jobFailed_) failures_.push_back(error);
            jobFailed_ = false;
        } else {
            break;  // stopping, and everything is out
        }
        if (queue_.empty() && !jobOpen_) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace zemu::host
