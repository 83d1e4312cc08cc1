/*
 * Turns the command line into options and either prints the parser's answer and exits with its
 * code, or hands over to the run.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/AppOptions.h"
#include "app/Run.h"

namespace {

// The running binary's own path, for the package built beside it.
std::string ExecutablePath(const char* argv0) {
    // The link names the real binary even when it was started through PATH or a symlink, where
    // argv[0] could point to the wrong folder.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    auto fromArg = std::filesystem::absolute(argv0 ? argv0 : "archery", ec);
    return ec ? std::string("archery") : fromArg.string();
}

}  // namespace

int main(int argc, char** argv) {
    archery::AppOptions options;
    auto parsed = archery::ParseAppOptions(argc, argv, options);
    if (!parsed.run) {
        if (!parsed.output.empty()) std::fputs(parsed.output.c_str(), stdout);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitCode;
    }
    return archery::RunApp(options, ExecutablePath(argc > 0 ? argv[0] : nullptr));
}
