/*
 * Starts an Xvfb process and learns its display number through a pipe. The server inherits the
 * write end, and Start blocks on the read end until a whole line has come, so a true result means
 * that clients can connect.
 */
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace testing_support {

std::string VirtualDisplay::ServerPath() {
    return OnPath("Xvfb");
}

bool VirtualDisplay::Start(const std::string& screen) {
    const std::string server = ServerPath();
    if (server.empty()) {
        ADD_FAILURE() << "Xvfb is not installed (package xvfb)";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for Xvfb";
        return false;
    }
    // Only the write end goes to the server.
    ::fcntl(fds[1], F_SETFD, 0);
    const bool started = server_.Start(
        {.argv = {server, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
         .captureOutput = false});
    ::close(fds[1]);
    // With this process's write end closed, read returns 0 as soon as the server exits, instead of
    // waiting out the timeout.
    std::string number;
    // The server writes its number and a newline once it accepts clients.
    while (started && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // The minute applies to each wait, not to the whole start.
        if (::poll(&p, 1, 60000) <= 0) break;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        ADD_FAILURE() << "Xvfb did not report a display";
        server_.Kill();
        return false;
    }
    // "7\n" becomes ":7"; the newline proves that no digits are still to come.
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

}  // namespace testing_support
