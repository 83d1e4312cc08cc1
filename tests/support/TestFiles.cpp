/*
 * Gives a test a folder of its own and whole-file access through the platform's file functions.
 * TempDir makes the folder when constructed and deletes the tree when destroyed; ReadAll turns a
 * failed read into an empty string, while WriteAll records a test failure and lets the test go on.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/io/Files.h"

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp needs the six X at the end and overwrites them in place, so afterwards the string
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "archery-test-XXXXXX").string();
    // Without its own folder a test would write into the working folder, beside other test processes.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ReadAll(const std::filesystem::path& path) {
    std::string bytes, error;
    return platform::ReadFile(path.string(), bytes, &error) ? bytes : std::string();
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
    // A bare file name has no parent path, so there is no folder to make.
    if (path.has_parent_path() && !platform::CreateDirectories(path.parent_path().string())) {
        ADD_FAILURE() << "cannot make the folder of " << path.string();
        return;
    }
    if (!platform::WriteFile(path.string(), bytes)) ADD_FAILURE() << "cannot write " << path.string();
}

}  // namespace testing_support
