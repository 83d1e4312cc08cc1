#pragma once
// The `archery` command line. Header-only so the app tests can parse command lines without the program.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/device/AdsSdk.h"

namespace archery {

struct AppOptions {
    bool headless = false;
    std::optional<int> frames;  // run until quit when not given
    bool realtime = false;      // a counted run keeps to the target frame rate too
    std::string packageDir;     // empty: the package built beside the binary
    std::string dataDir;        // empty: the XDG data folder of the product
    std::string logFile;        // empty: the terminal only
    std::optional<platform::DateTime> clock;
    std::optional<std::uint64_t> seed;
    std::vector<std::pair<std::string, std::string>> settings;  // deployment-setting overrides, in order
    std::vector<std::string> connectTo;                         // HOST:PORT:ADDR:PORT routes for HTTP
    std::string caFile;                                         // an extra CA file to trust
    std::string bridgeLog;                                      // JSON lines of the native bridge's calls
    std::optional<std::pair<int, int>> window;                  // --window WxH: the screen's size in pixels
    std::string screenshot;                                     // a PNG of the last frame
    std::string inputScript;                                    // timed input, one JSON object per line
    platform::AdsMode ads{};                                    // how the simulated ads SDK answers (fill)
    bool developer = false;  // the developer panels' keys: Tab diagnostics, F1 cheat window, F2 language
};

struct ParseOutcome {
    bool run = false;    // false: exit with exitCode, printing output (stdout) and error (stderr)
    int exitCode = 0;    // 2 for a usage error
    std::string output;  // --help
    std::string error;
};

constexpr int kUsageError = 2;
constexpr const char* kClockFormat = "yyyy-MM-dd HH:mm:ss";

constexpr int kMaxWindowSide = 16384;

// "540x960": two whole numbers from 1 to kMaxWindowSide joined by 'x'.
inline bool ParseWindowSize(std::string_view text, int& width, int& height) {
    auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto number = [](std::string_view part, int& out) {
        if (part.empty() || part.size() > 5) return false;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return ec == std::errc() && end == part.data() + part.size() && out >= 1 && out <= kMaxWindowSide;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// A deployment-setting key: non-empty, no spaces or control characters.
inline bool IsSettingKey(std::string_view key) {
    if (key.empty()) return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

inline ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& out) {
    CLI::App app("The archery game. Runs headless or in a window; every option has a default that serves.",
                 "archery");
    AppOptions o;
    int frames = 0;
    std::string clock;
    std::string seed;
    std::vector<std::string> sets;
    std::string ads = platform::AdsModeName(o.ads);
    app.add_flag("--headless", o.headless, "Run with no window");
    auto* framesOpt = app.add_option("--frames", frames, "Run N frames, then quit (default: run until quit)")
                          ->type_name("N")
                          ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    app.add_flag("--realtime", o.realtime,
                 "Keep a counted run to the target frame rate (60 by default), so N frames take N/60 s");
    app.add_option("--package", o.packageDir, "Install package folder (default: <binary dir>/../package)")
        ->type_name("DIR");
    app.add_option("--data-dir", o.dataDir,
                   "Persistent data folder (default: $XDG_DATA_HOME/<product name> or "
                   "~/.local/share/<product name>)")
        ->type_name("DIR");
    app.add_option("--log-file", o.logFile, "Also write the log to FILE, one entry per line")
        ->type_name("FILE");
    auto* clockOpt = app.add_option("--clock", clock, "Fixed local clock starting at that time")
                         ->type_name(std::string("\"") + kClockFormat + "\"");
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random numbers")->type_name("N");
    app.add_option("--connect-to", o.connectTo,
                   "Route HTTP requests for HOST:PORT to ADDR:PORT instead (repeatable; for tests)")
        ->type_name("HOST:PORT:ADDR:PORT")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--ca-file", o.caFile, "Also trust the certificates of FILE (PEM) for HTTPS")
        ->type_name("FILE");
    app.add_option("--bridge-log", o.bridgeLog, "Write every native bridge call to FILE as JSON lines")
        ->type_name("FILE");
    std::string window;
    auto* windowOpt = app.add_option("--window", window,
                                     "Window size in pixels (default 540x960; also the headless screen)")
                          ->type_name("WxH");
    app.add_option("--screenshot", o.screenshot,
                   "Write the last frame to FILE as a PNG (in a headless run too, drawn off-screen)")
        ->type_name("FILE");
    app.add_option("--input", o.inputScript,
                   "Play the timed input of FILE (JSON lines: taps, pointer, keys, pause, screenshots, quit)")
        ->type_name("FILE");
    app.add_option("--set", sets, "Override a deployment setting for this run (repeatable)")
        ->type_name("KEY=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    app.add_flag("--developer", o.developer,
                 "Developer run: Tab toggles the diagnostics panel, F1 the cheat window (stocks, save "
                 "import, level switch), F2 the language overlay");
    app.add_option("--ads", ads,
                   "How the simulated ads SDK answers: fill (default), fail (every load fails), error (a "
                   "shown video fails) or never")
        ->type_name("MODE")
        ->check(CLI::IsMember({"fill", "fail", "error", "never"}));

    ParseOutcome result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = app.help();
        return result;
    } catch (const CLI::ParseError& e) {
        result.exitCode = kUsageError;
        result.error = std::string("archery: ") + e.what() + "\nRun with --help for the options.";
        return result;
    }

    if (*framesOpt) o.frames = frames;
    platform::AdsModeFromName(ads, o.ads);
    if (*seedOpt) {
        // Digits only: a sign or a value past 64 bits would otherwise wrap silently.
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), value);
        if (seed.empty() || ec != std::errc() || end != seed.data() + seed.size() || seed[0] == '-' ||
            seed[0] == '+') {
            result.exitCode = kUsageError;
            result.error = "archery: --seed: \"" + seed + "\" is not a number from 0 to 18446744073709551615";
            return result;
        }
        o.seed = value;
    }
    if (*clockOpt) {
        o.clock = platform::DateTime::Parse(clock);
        if (!o.clock) {
            result.exitCode = kUsageError;
            result.error =
                "archery: --clock: \"" + clock + "\" is not a valid local time \"" + kClockFormat + "\"";
            return result;
        }
    }
    if (*windowOpt) {
        int w = 0, h = 0;
        if (!ParseWindowSize(window, w, h)) {
            result.exitCode = kUsageError;
            result.error = "archery: --window: \"" + window + "\" is not WxH with sides from 1 to " +
                           std::to_string(kMaxWindowSide);
            return result;
        }
        o.window = std::make_pair(w, h);
    }
    for (const auto& s : sets) {
        auto eq = s.find('=');
        std::string key = eq == std::string::npos ? s : s.substr(0, eq);
        if (eq == std::string::npos || !IsSettingKey(key)) {
            result.exitCode = kUsageError;
            result.error = "archery: --set: \"" + s + "\" is not KEY=VALUE";
            return result;
        }
        o.settings.emplace_back(std::move(key), s.substr(eq + 1));
    }
    out = std::move(o);
    result.run = true;
    return result;
}

// "<binary dir>/../package" for the binary at executablePath (the build puts both under the build folder).
inline std::string DefaultPackageDir(const std::string& executablePath) {
    auto slash = executablePath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : executablePath.substr(0, slash);
    if (dir.empty()) dir = "/";
    return dir + "/../package";
}

// The product's folder under $XDG_DATA_HOME (when absolute) or ~/.local/share; empty when neither is known.
// A product name that cannot be one folder name falls back to "archery".
inline std::string DefaultDataDir(std::string_view productName, const char* xdgDataHome, const char* home) {
    std::string name(productName);
    bool usable = !name.empty() && name != "." && name != "..";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') usable = false;
    if (!usable) name = "archery";
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/" + name;
    if (home && home[0] == '/') return std::string(home) + "/.local/share/" + name;
    return "";
}

}  // namespace archery
