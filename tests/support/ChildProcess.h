#pragma once
// A program run as a child process: an environment of its own, its output captured, its end awaited.
//
//   auto r = testing_support::RunChild({.argv = {binary, "--frames", "5"}, .set = {"HOME=" + home}});
//   EXPECT_EQ(r.exitCode, 0) << r.err;
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct ChildOptions {
    std::vector<std::string> argv{};  // argv[0] is the program's path
    std::vector<std::string> set{};   // "NAME=value" entries, each replacing an inherited one
    // Names left out of the inherited environment; "NAME*" leaves out every name with that prefix.
    std::vector<std::string> unset{};
    bool captureOutput = true;  // false: the standard output and error go to /dev/null
};

struct ChildResult {
    int exitCode = -1;  // the exit status; 128 + the signal when one ended it; -1 when it never started
    std::string out, err;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the child; false (and a test failure) when it cannot. The child inherits every descriptor that
    // is not close-on-exec.
    bool Start(const ChildOptions& options);
    pid_t pid() const { return pid_; }
    void Kill();
    // Reads the captured output to its end and waits for the child.
    ChildResult Wait();

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

// Starts the child and waits for it.
ChildResult RunChild(const ChildOptions& options);

// The program's path on PATH; empty when there is none.
std::string OnPath(const std::string& name);

}  // namespace testing_support
