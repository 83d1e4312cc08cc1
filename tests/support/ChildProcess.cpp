/*
 * Runs a program through posix_spawn and gathers what it prints and how it ends. Start builds the
 * environment and the descriptor set-up, spawns, and keeps the child's pid and the read ends of
 * two pipes; Wait drains those pipes, reaps the child and clears all three. An object therefore
 * holds one child at a time, and can start another once Wait has returned. A pid or descriptor of
 * -1 means there is none.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace testing_support {

namespace {

std::string_view NameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// An entry ending in '*' compares only the part before it: "LC_*" matches LC_ALL, and a lone "*"
// matches every name.
bool Unset(std::string_view name, const std::vector<std::string>& unset) {
    for (std::string_view u : unset) {
        const bool prefix = !u.empty() && u.back() == '*';
        if (prefix ? name.substr(0, u.size() - 1) == u.substr(0, u.size() - 1) : name == u) return true;
    }
    return false;
}

std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view name = NameOf(*e);
        bool replaced = false;
        // Only the names are compared, so "HOME=/tmp/x" drops an inherited HOME whatever its
        // value; the new entry is appended after the loop.
        for (const auto& s : options.set) replaced = replaced || NameOf(s) == name;
        if (!replaced && !Unset(name, options.unset)) env.emplace_back(*e);
    }
    env.insert(env.end(), options.set.begin(), options.set.end());
    return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn; the
// closing null ends the array as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Kill();
        Wait();
    }
    Close(out_);
    Close(err_);
}

bool ChildProcess::Start(const ChildOptions& options) {
    if (options.argv.empty() || pid_ > 0) {
        ADD_FAILURE() << "no program to start, or one already running";
        return false;
    }
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.captureOutput) {
        // Close-on-exec keeps the original pipe descriptors out of the child; the dup2 copies made
        // on 1 and 2 do stay open there.
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot make the output pipes: " << std::strerror(errno);
            for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
                if (fd >= 0) ::close(fd);
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> argv = options.argv, env = ChildEnvironment(options);
    auto cargv = Pointers(argv), cenv = Pointers(env);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: a pipe reports its end only when every copy is
    // closed, so Wait would otherwise block forever.
    for (int fd : {outPipe[1], errPipe[1]})
        if (fd >= 0) ::close(fd);
    out_ = outPipe[0];
    err_ = errPipe[0];
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        pid_ = -1;
        Close(out_);
        Close(err_);
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return false;
    }
    return true;
}

void ChildProcess::Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

ChildResult ChildProcess::Wait() {
    ChildResult result;
    // Both pipes are read together: a child that fills one while the other is awaited would never end.
    while (out_ >= 0 || err_ >= 0) {
        // poll skips a negative descriptor, so a pipe that has already ended simply drops out of
        // the later rounds.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come while data is still buffered, so it leads to a read too; the pipe
            // is closed only when read returns 0 or fails.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                Close(i == 0 ? out_ : err_);
        }
    }
    Close(out_);
    Close(err_);
    if (pid_ <= 0) return result;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgetting the reaped pid keeps a later Kill or the destructor from signalling an unrelated
    // process that was given the same number.
    pid_ = -1;
    // A child that exits with 3 gives 3; one ended by SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ChildResult RunChild(const ChildOptions& options) {
    ChildProcess child;
    if (!child.Start(options)) return {};
    return child.Wait();
}

std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        // "/usr/bin::/bin" is tried as /usr/bin, then the current directory for the empty entry,
        // then /bin.
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace testing_support
