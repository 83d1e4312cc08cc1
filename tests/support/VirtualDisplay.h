#pragma once
// A virtual X display of its own for one test: Xvfb picks a free display number itself and reports it
// (-displayfd), so tests that run at the same time never race for one, as `xvfb-run -a` does.
#include <string>

#include "tests/support/ChildProcess.h"

namespace testing_support {

class VirtualDisplay {
public:
    // Empty when Xvfb is not installed.
    static std::string ServerPath();

    // Starts the server with one screen of `screen` ("WxHxD"); false (and a test failure) when it does not
    // come up.
    bool Start(const std::string& screen = "1024x1024x24");
    // ":N" once started.
    const std::string& display() const { return display_; }

private:
    ChildProcess server_;
    std::string display_;
};

}  // namespace testing_support
