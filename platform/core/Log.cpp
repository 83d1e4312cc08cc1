/*
 * Passes log texts to the registered sinks. Info, Warning and Error lead to Log::Write, which
 * checks the filter, copies the sink list under the lock and calls the sinks after releasing it.
 * Filter and list sit in one process-wide state; with no sinks registered, entries go nowhere. The
 * sinks here write to stderr, to a file or to memory, and two helpers shorten long texts and print
 * to stdout.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// The mutex guards both the filter and the list. The default filter lets every level through.
struct LogState {
    std::mutex mutex;
    LogLevel filter = LogLevel::Info;
    std::vector<std::shared_ptr<LogSink>> sinks;
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: logging may happen during static teardown
    return *state;
}

// Replaces <color=#RRGGBB>…</color> with ANSI colours; other text untouched.
std::string AnsiColours(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 7, "<color=") == 0) {
            size_t end = text.find('>', i);
            if (end != std::string_view::npos) {
                std::string_view value = text.substr(i + 7, end - i - 7);
                // Only "#" plus six digits is handled; other values, such as colour names, stay in
                // the text as written.
                if (value.size() == 7 && value[0] == '#') {
                    auto hex = [&](size_t p) {
                        return std::stoi(std::string(value.substr(p, 2)), nullptr, 16);
                    };
                    try {
                        // "#FF8000" gives "38;2;255;128;0". The sequence is complete before it is
                        // appended, so when stoi throws on a non-hex pair, out is unchanged and
                        // the tag is copied literally.
                        out += "\x1b[38;2;" + std::to_string(hex(1)) + ";" + std::to_string(hex(3)) + ";" +
                               std::to_string(hex(5)) + "m";
                        i = end + 1;
                        continue;
                    } catch (...) {
                    }
                }
            }
        } else if (text.compare(i, 8, "</color>") == 0) {
            // This resets the terminal's style; outer colours are not remembered.
            out += "\x1b[0m";
            i += 8;
            continue;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value cast from outside the enum.
    return "INFO";
}

TerminalLogSink::TerminalLogSink(bool ansiColours) : ansi_(ansiColours) {}

void TerminalLogSink::Write(LogLevel level, std::string_view text) {
    std::string line =
        std::string(LogLevelName(level)) + " " + (ansi_ ? AnsiColours(text) : std::string(text));
    line += '\n';
    // One call for the whole line, so level, text and line end go out together.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

FileLogSink::FileLogSink(const std::string& path) {
    // "wb" empties an existing file and leaves line ends untranslated. If opening fails, file_ is
    // null and Write does nothing.
    file_ = std::fopen(path.c_str(), "wb");
}

FileLogSink::~FileLogSink() {
    if (file_) std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::string_view text) {
    if (!file_) return;
    std::string line = std::string(LogLevelName(level)) + " " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed per entry, so the lines before a crash are not lost in the buffer.
    std::fflush(file_);
}

void CaptureLogSink::Write(LogLevel level, std::string_view text) {
    // Log::Write calls sinks without its own lock, so several threads may arrive here at once.
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(text)});
}

// Returns a copy, which the caller can walk while other threads keep logging.
std::vector<LogEntry> CaptureLogSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool CaptureLogSink::Contains(std::string_view fragment) const {
    // Count takes the lock; taking it here as well would deadlock, as the mutex is not recursive.
    return Count(fragment) > 0;
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(fragment) != std::string::npos;
    });
}

// Counts entries, not occurrences: "aa" counts once for "a".
int CaptureLogSink::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.text.find(fragment) != std::string::npos;
    }));
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

// Calling sinks outside the lock lets a sink log or change the sink list without deadlock. The
// copied shared_ptrs keep a sink alive if it is removed meanwhile, and it may still receive this
// entry.
void Log::Write(LogLevel level, std::string_view text) {
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (level < s.filter) return;
        sinks = s.sinks;
    }
    for (auto& sink : sinks) sink->Write(level, text);
}

void Log::SetFilter(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.filter = level;
}

LogLevel Log::Filter() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.filter;
}

// A sink added twice gets each entry twice; RemoveSink takes out both.
void Log::AddSink(std::shared_ptr<LogSink> sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Log::ClearSinks() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

std::string LogExcerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // text[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
    // back: "aé" (3 bytes) with limit 2 is cut to "a", giving "a…(3 bytes)".
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…(" + std::to_string(text.size()) + " bytes)";
}

void Out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
