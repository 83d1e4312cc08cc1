#pragma once
// A script of timed input, one JSON object per line, each with the frame it fires on (the number of frames
// run before it: 0 is before the first frame) and one action:
//
//     {"frame": 240, "tap": "home_panel/start_button"}   press and release at the centre of a UI object
//     {"frame": 300, "down": [270, 480]}                 pointer down / "move" / "up" at screen pixels
//     {"frame": 320, "key": "Escape"}                    a key pressed, released the next frame
//     {"frame": 900, "pause": true}                      the app pauses ("resume": true resumes it)
//     {"frame": 910, "screenshot": "end.png"}            the frame drawn, written as a PNG
//     {"frame": 920, "quit": true}                       the run stops after the frame
//
// A tap names a UI object by the name of its panel root (or canvas) and a "/"-separated path under it, or
// by its own name where that is unique under the root ("home_panel/start_button"). Screen pixels count from
// the bottom left. Blank lines are skipped. A line that cannot be read, or a tap on an object not on screen,
// is logged as an error naming the line, and the rest of the script goes on.
//
// Reading is strict and bounded: a line is at most 4096 bytes, a script at most 100000 lines.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/gui/Keys.h"

namespace platform {

class Engine;
class GameObject;

class InputScript {
public:
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxLines = 100000;
    static constexpr size_t kMaxFileBytes = 16u << 20;

    struct Action {
        enum class Kind { Down, Move, Up, Tap, Key, Pause, Resume, Screenshot, Quit } kind = Kind::Tap;
        int line = 0;  // 1-based, for the log
        long long frame = 0;
        Vector2 at;
        std::string text;  // the tap's path, the screenshot's file
        KeyCode key = KeyCode::None;
    };

    // What the run does for the actions the platform cannot do itself.
    struct Hooks {
        std::function<void(const std::string& file)> screenshot;
    };

    // Bad lines are logged and left out; `name` (the file) goes into the log lines.
    static InputScript Parse(std::string_view text, std::string name = "input script");
    // Null with a logged error when the file cannot be read.
    static std::optional<InputScript> Load(const std::string& path);

    const std::vector<Action>& actions() const { return actions_; }
    int errors() const { return errors_; }
    bool HasScreenshots() const;
    // Whether the frame about to run (numbered by the frames run before it) is one a screenshot is taken of.
    bool ScreenshotAt(long long frame) const;

    // Before the engine steps frame `frame`: input, keys and pause/resume of the lines of that frame.
    void BeforeFrame(Engine& engine, long long frame);
    // After it is drawn: screenshots and quit.
    void AfterFrame(Engine& engine, long long frame, const Hooks& hooks);

    // The UI object a tap names; null with the reason when there is none or it is ambiguous.
    static GameObject* FindTapTarget(std::string_view path, std::string& why);
    // The centre of the object's rectangle in screen pixels; false with the reason when it is not on screen.
    static bool ScreenCentre(GameObject& target, Vector2& centre, std::string& why);

private:
    void Error(const Action& a, const std::string& what) const;

    std::string name_;
    std::vector<Action> actions_;  // by frame, then line
    size_t next_ = 0;
    int errors_ = 0;
};

}  // namespace platform
