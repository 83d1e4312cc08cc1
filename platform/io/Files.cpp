/*
 * Reads, writes, lists and deletes files and folders, and checks and joins path strings. File
 * contents go through POSIX descriptors, which allow flushing and exclusive creation; folder work
 * mostly uses std::filesystem with error codes, so that ordinary failures become results instead
 * of exceptions. The two replacing writers share WriteThroughTemporary and differ in whether data
 * and folder are flushed. Failure texts come from errno, so they have to be built before another
 * system call can change it.
 */
#include "platform/io/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText() {
    return std::strerror(errno);
}

// Writes everything or fails; retries short writes and EINTR.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A bare name such as "save.json" has no parent part; "." then names the current folder, since an
// empty path cannot be opened.
std::string ParentOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool ReadFile(const std::string& path, std::string& out, std::string* error) {
    auto fail = [&](const char* what) {
        if (error)
            *error = ErrnoText();
        else
            Log::Error(std::string(what) + LogExcerpt(path) + ": " + ErrnoText());
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open file ");
    std::string data;
    char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Reported before close, which could overwrite the errno of the failed read.
            bool result = fail("cannot read file ");
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // Assigned only after a complete read, so a failure leaves the caller's string as it was.
    out = std::move(data);
    return true;
}

bool ReadFile(const std::string& path, std::string& out) {
    return ReadFile(path, out, nullptr);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::string data;
    if (!ReadFile(path, data)) return std::nullopt;
    return data;
}

// Truncation happens at open, so a later failure leaves an empty or partial file; the old content
// is already gone.
bool WriteFile(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("cannot create file " + LogExcerpt(path) + ": " + ErrnoText());
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok) Log::Error("cannot write file " + LogExcerpt(path) + ": " + ErrnoText());
    // Some file systems report a delayed write error only at close, so its result counts too. The
    // check of `ok` keeps one failure from being logged twice.
    if (::close(fd) != 0 && ok) {
        Log::Error("cannot write file " + LogExcerpt(path) + ": " + ErrnoText());
        ok = false;
    }
    return ok;
}

namespace {

// A temporary file in the same folder renamed over the target; `flush` puts its bytes on the disk first.
bool WriteThroughTemporary(const std::string& path, std::string_view bytes, bool flush, std::string* error) {
    auto fail = [&](const std::string& what) {
        std::string text = what + ": " + ErrnoText();
        if (error)
            *error = std::move(text);
        else
            Log::Error(text);
        return false;
    };
    static std::atomic<unsigned> counter{0};
    // Unique per process and call, so concurrent writers never share a temporary file.
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // O_EXCL makes the open fail if the name is already taken, for example by a leftover file,
    // instead of writing into it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create file " + LogExcerpt(temp));
    // The flush must come before the rename: otherwise the target name could reach the disk ahead
    // of its bytes.
    bool ok = WriteAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
    if (!ok) fail("cannot write file " + LogExcerpt(temp));
    if (::close(fd) != 0 && ok) ok = fail("cannot write file " + LogExcerpt(temp));
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = fail("cannot replace file " + LogExcerpt(path));
    // After a failure the temporary file is removed; the target has not been touched, because the
    // rename is the last step that can fail.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (!WriteThroughTemporary(path, bytes, true, nullptr)) return false;
    // Make the rename itself durable.
    SyncFolder(ParentOf(path));
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error) {
    return WriteThroughTemporary(path, bytes, false, error);
}

bool SyncFolder(const std::string& path) {
    // O_DIRECTORY makes the open fail when the path is something other than a folder.
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        Log::Error("cannot open folder " + LogExcerpt(path) + ": " + ErrnoText());
        return false;
    }
    bool ok = ::fsync(dir) == 0;
    if (!ok) Log::Error("cannot flush folder " + LogExcerpt(path) + ": " + ErrnoText());
    ::close(dir);
    return ok;
}

bool FileExists(const std::string& path) {
    // With an error code the query does not throw: a path that cannot be examined counts as not
    // existing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool CreateDirectories(const std::string& path) {
    if (path.empty()) {
        Log::Error("cannot create a folder with an empty path");
        return false;
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    // The result rests on what exists now, because create_directories also returns false for a
    // folder that was already there. It also covers another process creating the folder at the
    // same moment.
    if (DirectoryExists(path)) return true;
    Log::Error("cannot create folder " + LogExcerpt(path) + ": " +
               (ec ? ec.message() : std::string("not a folder")));
    return false;
}

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
    std::vector<DirectoryEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        Log::Error("cannot list folder " + LogExcerpt(path) + ": " + ec.message());
        return entries;
    }
    // An error while advancing turns the iterator into the end iterator, which stops the loop. The
    // entries gathered so far are still sorted and returned.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from `ec`, so an entry whose type cannot be read is listed as not a folder
        // and does not end the listing.
        std::error_code typeError;
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    if (ec) Log::Error("cannot list folder " + LogExcerpt(path) + ": " + ec.message());
    // Folder order is unspecified, so sorting makes the result repeatable. The comparison is by
    // bytes: "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

bool DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    Log::Error("cannot delete file " + LogExcerpt(path) + ": " + ErrnoText());
    return false;
}

bool DeleteDirectory(const std::string& path) {
    std::error_code ec;
    // A missing path is no error here and gives true. Symbolic links are removed themselves, not
    // followed.
    fs::remove_all(path, ec);
    if (!ec) return true;
    Log::Error("cannot delete folder " + LogExcerpt(path) + ": " + ec.message());
    return false;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    bool aSep = out.back() == '/';
    bool bSep = b.front() == '/';
    // Both sides bring a separator, so one is dropped: "a/" and "/b" give "a/b".
    if (aSep && bSep) {
        out.append(b.substr(1));
    } else if (aSep || bSep) {
        out.append(b);
    } else {
        out += '/';
        out.append(b);
    }
    return out;
}

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty()) return false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    }
    // A drive prefix would make the name absolute on some systems.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        return false;
    }
    // Walks the segments between slashes. "a/b" yields "a", then "b" with no slash after it, and
    // passes. "/a" starts with an empty segment and "a/" ends with one, so both are refused;
    // "a/../b" fails at its second segment.
    size_t start = 0;
    while (true) {
        size_t end = name.find('/', start);
        std::string_view segment = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace platform
