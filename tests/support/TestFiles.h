#pragma once
// Files for tests: a temporary folder of the test's own, and whole-file reading and writing.
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh, empty folder under the system's temporary folder (an exception when none can be made), removed
// with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The UTF-8 path of a name inside, as the platform's file functions take it.
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The whole file, or empty when it cannot be read (nothing is logged: a missing file is an answer here).
std::string ReadAll(const std::filesystem::path& path);
// Writes the file whole, making its folders first; a test failure when it cannot.
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

}  // namespace testing_support
