// The engine log: three levels, written to standard error and to any capture a test opens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kavro {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace Log {
void Write(LogLevel level, std::string_view text);
inline void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
inline void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
inline void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}
// Standard error output is on by default; quiet runs turn it off.
void SetEchoToStderr(bool echo);
} // namespace Log

// Collects every line written while it lives (from any thread). Captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Lines equal to `text` at `level`.
    int Count(LogLevel level, std::string_view text) const;
    // Whether any line at any level contains `fragment`.
    bool Contains(std::string_view fragment) const;
    void Clear();

private:
    friend void Log::Write(LogLevel, std::string_view);
    void Add(LogLevel level, std::string_view text);
    std::vector<LogEntry> entries_;
};

} // namespace Kavro
