/*
 * Sends each message to the registered captures and, when echo is on, to stderr. One mutex guards
 * the capture list, the echo flag and the entries of every capture, so writing and reading may
 * happen on different threads. A capture registers itself on construction and leaves on
 * destruction.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace Kavro {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    bool echo = true;
};
LogState& State() {
    static LogState state;
    return state;
}
const char* LevelTag(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}
} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    for (LogCapture* c : s.captures)
        c->Add(level, text);
    if (s.echo) {
        // The precision bounds the text because a string_view need not end in a null character.
        std::fprintf(stderr, "[%s] %.*s\n", LevelTag(level), static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
    }
}

void Log::SetEchoToStderr(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

LogCapture::LogCapture() {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(State().mutex);
    auto& v = State().captures;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Takes no lock: Write calls it with the mutex held, and locking a std::mutex again on the same
// thread is undefined behaviour.
void LogCapture::Add(LogLevel level, std::string_view text) {
    entries_.push_back({level, std::string(text)});
}

// Returns a copy, so the caller can read it after the lock is released while other threads keep
// logging.
std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(State().mutex);
    return entries_;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(State().mutex);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text == text;
    }));
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(State().mutex);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    entries_.clear();
}

} // namespace Kavro
