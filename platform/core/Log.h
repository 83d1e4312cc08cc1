#pragma once
// The engine log: three levels, a filter, pluggable sinks. Texts are kept verbatim (UTF-8, colour tags
// included).
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);  // "INFO", "WARNING", "ERROR"

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Writes to stderr; colour tags may become ANSI colours when the stream is a terminal.
class TerminalLogSink : public LogSink {
public:
    explicit TerminalLogSink(bool ansiColours);
    void Write(LogLevel level, std::string_view text) override;

private:
    bool ansi_;
};

// One entry per line: the level first, then the text verbatim (line breaks inside the text are kept).
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(LogLevel level, std::string_view text) override;

private:
    std::FILE* file_ = nullptr;
};

struct LogEntry {
    LogLevel level;
    std::string text;
};

// Keeps every entry for tests.
class CaptureLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
    std::vector<LogEntry> Entries() const;
    void Clear();
    // True when some entry of the level (any level when null) contains the fragment.
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(std::string_view fragment) const;

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Entries below the filter level are dropped before they reach any sink.
    static void SetFilter(LogLevel level);
    static LogLevel Filter();

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
};

// Outside input (file values, URLs, documents, server answers) enters a log line through this: whole up to
// `limit` bytes, else its head, cut at a character boundary, then "…(N bytes)" with the full length. A huge
// value must not turn into a huge log.
inline constexpr std::size_t kLogExcerptBytes = 256;
std::string LogExcerpt(std::string_view text, std::size_t limit = kLogExcerptBytes);

// The standard output, apart from the log (reports of a run, not log entries).
void Out(std::string_view text);

}  // namespace platform
