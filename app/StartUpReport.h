#pragma once
// What a person would have seen when a run ends: how far the framework's start-up got.
#include <optional>
#include <string>

namespace archery {

struct StartUpStatus {
    bool entryAlive = false;            // an entry component is live
    bool initialized = false;           // the configuration was read and the modules are up
    bool launchCompleted = false;       // the launch loader finished and the game took over
    std::optional<int> loadingPercent;  // the first loading screen's bar, when that screen exists
    bool loadingOpen = false;           // the first loading screen is open or opening
    std::string gameState;              // the game machine's trunk state (full type name), or empty
    std::string topScreen;              // the opened top panel of the opening-order stack, or empty
    std::string overScreen;             // the opened fixed-depth panel above it, or empty
};

// Read from the running framework.
StartUpStatus ReadStartUpStatus();
// One line, e.g. "archery: start-up reached launch completion (loading 100%, loading screen closed, top
// screen archery::MStoryPanel under archery::MGuidePanel)".
std::string FormatStartUpReport(const StartUpStatus& status);

}  // namespace archery
