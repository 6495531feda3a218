#include "transcript/background_writer.h"

#include <chrono>
#include <utility>

namespace kyr {

BackgroundTranscriptWriter::~BackgroundTranscriptWriter() {
    Close();
}

bool BackgroundTranscriptWriter::Open(const std::string& path, const TranscriptHeader& header,
                                      std::string& error, TranscriptWriter::Mode mode) {
    if (!writer_.Open(path, header, error, mode)) {
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool BackgroundTranscriptWriter::Append(Record record) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queuedBytes_ < maxQueued_ || failed_ || closing_; });
    if (failed_ || closing_ || !thread_.joinable()) {
        return false;
    }
    queuedBytes_ += record.data.size();
    queue_.push_back(std::move(record));
    // Only a waiting thread needs waking: one wake-up per batch, not per record.
    if (idle_) {
        idle_ = false;
        changed_.notify_all();
    }
    return true;
}

void BackgroundTranscriptWriter::Run() {
    std::deque<Record> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            idle_ = true;
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            idle_ = false;
            if (queue_.empty()) {
                return;  // closing, and everything is written
            }
            if (!closing_ && queuedBytes_ < maxQueued_ / 2) {
                // Records come in bursts (a request, its answer's pieces): gathered
                // for a moment they cost the forwarding thread one wake-up of this
                // one, and the disk one write, instead of one each.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                lock.lock();
            }
            batch.swap(queue_);
        }
        std::size_t bytes = 0;
        bool ok = true;
        for (const Record& r : batch) {
            bytes += r.data.size();
            ok = ok && writer_.AppendUnflushed(r);
        }
        ok = ok && writer_.Flush();
        batch.clear();
        std::lock_guard lock(mutex_);
        queuedBytes_ -= bytes;
        if (!ok && !failed_) {
            failed_ = true;
            error_ = writer_.LastError();
        }
        changed_.notify_all();
    }
}

bool BackgroundTranscriptWriter::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    writer_.Close();
    std::lock_guard lock(mutex_);
    return !failed_;
}

std::string BackgroundTranscriptWriter::LastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace kyr
