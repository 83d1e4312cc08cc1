#pragma once
// Files and folders. Paths are UTF-8 strings; every failure is logged as an error and reported by the result.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whole-file binary read; nullopt (and an error log) when the file cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
bool ReadFile(const std::string& path, std::string& out);
// The same, but with `error` set the failure's reason is put there instead of being logged: for callers
// that report it in their own words.
bool ReadFile(const std::string& path, std::string& out, std::string* error);

// Creates or truncates the file; the parent folder must exist.
bool WriteFile(const std::string& path, std::string_view bytes);

// Writes a temporary file in the same folder, flushes it to disk and renames it over the target, so a reader
// (or a crash) sees either the old content or the new one, never a part.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// WriteFileAtomic without its two flushes: the new content replaces the old in one rename, but a power loss
// soon after may leave the file empty or torn. For files whose readers check what they read; SyncFolder
// afterwards makes the names of a whole set of them durable at once. With `error` set, the reason of a
// failure goes there instead of the log (for callers on worker threads, which report it themselves).
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Flushes a folder's entries (files created, renamed or deleted in it) to disk.
bool SyncFolder(const std::string& path);

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);  // a folder (or a link to one)

// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

struct DirectoryEntry {
    std::string name;  // the entry's own name, not a path
    bool isDirectory = false;
};
// The folder's entries sorted by name; empty (and an error log) when it cannot be read.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);

// Deletes a file; true when it does not exist afterwards (a missing file is not an error).
bool DeleteFile(const std::string& path);
// Deletes a folder with everything in it; true when it does not exist afterwards.
bool DeleteDirectory(const std::string& path);

// "a" + "/" + "b", without doubling a separator; an empty side gives the other.
std::string JoinPath(std::string_view a, std::string_view b);

// True for a relative name that stays below whatever root it is joined to: '/'-separated, no empty, "." or
// ".." segment, no leading '/', no backslash, no drive prefix ("C:"), no control characters.
// Names taken from manifests or other outside input pass this before they become a path or a URL.
bool IsSafeRelativeName(std::string_view name);

}  // namespace platform
