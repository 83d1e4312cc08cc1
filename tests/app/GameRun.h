#pragma once
// The command line of a headless run of the built game over a data folder, at a fixed clock, writing the
// bridge's calls to `bridgeLog`; callers append their own options.
#include <string>
#include <vector>

namespace archery::apptest {

inline std::vector<std::string> GameRunArgv(const std::string& dataDir, const std::string& bridgeLog,
                                            const char* frames) {
    return {ARCHERY_BINARY_DIR "/app/archery",
            "--headless",
            "--frames",
            frames,
            "--data-dir",
            dataDir,
            "--bridge-log",
            bridgeLog,
            "--clock",
            "2026-03-02 09:00:00"};
}

}  // namespace archery::apptest
