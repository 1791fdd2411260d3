/*
 * Hands request entries from the threads that serve connections to one writer thread, which turns
 * them into JSON lines. Both sides share a queue, a drop count and refusal counts under a single
 * mutex. The writer swaps these out in batches and does the formatting and file output with the
 * mutex released. Closing sets a flag, and the writer drains what is left before it is joined.
 */
#include "backend/access_log.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include "backend/json_text.h"

namespace gameserver {
namespace {

constexpr std::size_t kMaxPath = 200;
constexpr std::chrono::milliseconds kBatchTime{20};
constexpr std::size_t kWakeAt = 256;
constexpr std::chrono::seconds kRefusalSummary{1};

std::string utcText(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(at);
    // The part of a second that the calendar fields lack: 1500 ms since the epoch gives second 1
    // and ".500".
    auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

}  // namespace

AccessLog::AccessLog(const std::string& target) : out_(stdout), owned_(false) {
    if (!target.empty()) {
        // "a" keeps the lines already in the file; "e" closes the descriptor on exec, so a child
        // program does not inherit it.
        out_ = std::fopen(target.c_str(), "ae");
        if (!out_)
            throw std::runtime_error("cannot open access log " + target + ": " +
                                     std::strerror(errno));
        owned_ = true;
    }
    // Started last, because run() uses out_ and a throw above must not leave a thread running.
    writer_ = std::thread([this] { run(); });
}

AccessLog::~AccessLog() {
    {
        // Set under the mutex, or the writer could check the flag, miss the change and sleep
        // through the notification.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    // The writer uses out_ until its last batch is written, so the join has to come before the
    // close.
    writer_.join();
    if (owned_) std::fclose(out_);
}

std::string AccessLog::loggedPath(const std::string& path) {
    // Tested before the length, so no part of a token shows however long the path is.
    if (path.rfind("/pay/", 0) == 0) return "/pay/***";
    return path.size() > kMaxPath ? path.substr(0, kMaxPath) + "..." : path;
}

// Written by hand: a line per request made as a JSON document cost about as much as the
// request itself.
std::string AccessLog::line(const Queued& q) {
    const AccessEntry& e = q.entry;
    std::string line = "{\"event\":\"request\",\"time\":";
    appendJsonString(line, utcText(q.at));
    line += ",\"remote\":";
    appendJsonString(line, e.remote);
    line += ",\"method\":";
    appendJsonString(line, e.method);
    line += ",\"path\":";
    appendJsonString(line, loggedPath(e.path));
    line += ",\"status\":";
    appendJsonNumber(line, e.status);
    line += ",\"bytes_in\":";
    appendJsonNumber(line, static_cast<int64_t>(e.bytes_in));
    line += ",\"bytes_out\":";
    appendJsonNumber(line, static_cast<int64_t>(e.bytes_out));
    if (e.code) {
        line += ",\"code\":";
        appendJsonNumber(line, *e.code);
    }
    if (e.replayed) line += ",\"replayed\":true";
    if (e.ms) {
        // Milliseconds to the microsecond, without trailing zeros (but one digit after the point).
        char ms[48];
        const int n = std::snprintf(ms, sizeof ms, "%.3f", std::round(*e.ms * 1000) / 1000);
        std::string_view text(ms, n > 0 ? static_cast<std::size_t>(n) : 0);
        // "1.500" becomes "1.5" and "2.000" becomes "2.0".
        while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.')
            text.remove_suffix(1);
        line += ",\"ms\":";
        line += text;
    }
    line += "}\n";
    return line;
}

void AccessLog::write(AccessEntry entry) {
    // Taken before the lock, so waiting for the mutex does not shift the logged time.
    const auto now = std::chrono::system_clock::now();
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) {
            ++dropped_;
            return;
        }
        queue_.push_back(Queued{std::move(entry), now});
        // The writer looks by itself every kBatchTime; waking it for each line would cost a
        // thread switch per request.
        if (queue_.size() < kWakeAt) return;
    }
    // Notified after the mutex is released, so the writer does not wake only to block on it.
    wake_.notify_one();
}

bool AccessLog::isRefusal(int status, std::optional<int> code) {
    if (status >= 400 && status < 500) return true;
    if (status == 503) return true;
    // A reply with status 200 and code 429 counts as a refusal; one with status 200 and code 400
    // does not.
    return code && (*code == 429 || *code == 503);
}

void AccessLog::refused(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refused_[reason];
}

void AccessLog::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Releases the mutex while asleep. A timeout goes on like a wake-up, so a few queued lines
        // wait about 20 ms at most for a batch to start.
        wake_.wait_for(lock, kBatchTime, [this] { return closing_ || queue_.size() >= kWakeAt; });
        const auto now = std::chrono::steady_clock::now();
        std::map<std::string, uint64_t> refused;
        // Counts stay in refused_ until a second has passed since the last summary; closing writes
        // them at once.
        if (!refused_.empty() && (closing_ || now - summarised_ >= kRefusalSummary)) {
            refused.swap(refused_);
            summarised_ = now;
        }
        if (queue_.empty() && refused.empty() && !closing_) continue;
        if (queue_.empty() && refused.empty()) return;  // closing with nothing left
        std::deque<Queued> batch;
        // Swapping takes the whole queue in constant time, so write() is hardly held up and can
        // refill the empty queue meanwhile.
        batch.swap(queue_);
        uint64_t dropped = dropped_;
        dropped_ = 0;
        lock.unlock();
        if (dropped > 0) {
            std::string note =
                "{\"event\":\"log_lines_dropped\",\"count\":" + std::to_string(dropped) + "}\n";
            std::fwrite(note.data(), 1, note.size(), out_);
        }
        for (const Queued& q : batch) {
            const std::string text = line(q);
            std::fwrite(text.data(), 1, text.size(), out_);
        }
        if (!refused.empty()) {
            const std::string time = utcText(std::chrono::system_clock::now());
            for (const auto& [reason, count] : refused) {
                std::string note = "{\"event\":\"refused\",\"time\":";
                appendJsonString(note, time);
                note += ",\"reason\":";
                appendJsonString(note, reason);
                note += ",\"count\":";
                appendJsonNumber(note, static_cast<int64_t>(count));
                note += "}\n";
                std::fwrite(note.data(), 1, note.size(), out_);
            }
        }
        // One flush per batch rather than per line.
        std::fflush(out_);
        // The wait and the shared fields at the top of the loop need the mutex held again.
        lock.lock();
    }
}

}  // namespace gameserver
