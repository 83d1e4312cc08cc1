/*
 * Parses scripts with one JSON object per line and plays them against a small UI, checking clicks,
 * key and pause callbacks, screenshots and the log. Parsing reports malformed lines and counts
 * them; lines that parse but cannot act, such as a tap on an inactive object, are reported while
 * the script runs. For a given frame, BeforeFrame, Step and AfterFrame must be called in that
 * order with the same frame number. The frame counter goes up during Step, so what a line for
 * frame N causes is recorded with N + 1.
 */
#include "platform/ui/InputScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/gui/GuiSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// Records what reaches a component: pause changes in order of arrival, and the counter value of
// the frames in which Escape went down.
class Pausable : public Component {
    QTYPE(Pausable, Component)
public:
    std::vector<bool> seen;
    std::vector<int> keyFrames;
    void OnAppPause(bool paused) override { seen.push_back(paused); }
    void OnGuiPass() override {
        if (auto* gui = GuiSystem::Find(); gui && gui->GetKeyDown(KeyCode::Escape))
            keyFrames.push_back(engine()->time().frameCount);
    }
    Engine* engine() const { return Engine::Current(); }
};

class InputScriptTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        uitest::InstallScreen(engine(), 540, 960);
        GuiSystem::Install(engine());
        canvas = uitest::MakeCanvas("canvas", nullptr);
        auto panel = uitest::MakeImage("home_panel", canvas.object.get(), {540, 960});
        auto row = uitest::MakeImage("row", panel->gameObject(), {540, 200}, {0, -300});
        // The offsets add up from the screen centre (270, 480): row at (270, 180), button at (370,
        // 180), covering x 270 to 470 and y 140 to 220. The pointer test presses at these numbers.
        auto start = uitest::MakeImage("start_button", row->gameObject(), {200, 80}, {100, 0});
        start->gameObject()->AddComponent<Button>()->onClick().AddListener([this] { ++clicks; });
        uitest::MakeImage("label", row->gameObject(), {50, 50});
        // A second label below home_panel makes that name ambiguous for a tap.
        uitest::MakeImage("label", start->gameObject(), {50, 50});
        auto away = uitest::MakeImage("away", panel->gameObject(), {50, 50}, {2000, 0});
        auto hidden = uitest::MakeImage("hidden", panel->gameObject(), {50, 50});
        hidden->gameObject()->SetActive(false);
    }

    // Runs the script's frames as the app's run loop does.
    std::vector<std::string> Run(InputScript& script, int frames) {
        std::vector<std::string> shots;
        InputScript::Hooks hooks;
        hooks.screenshot = [&](const std::string& file) {
            shots.push_back(file + "@" + std::to_string(engine().time().frameCount));
        };
        // The frame number is read before Step raises it, and quit is tested between frames, so
        // the frame that asks to quit still finishes. A later call goes on from the current
        // counter: 3 frames and then 10 cover 0 to 2 and 3 to 12.
        for (int i = 0; i < frames && !engine().quitRequested(); ++i) {
            long long frame = engine().time().frameCount;
            script.BeforeFrame(engine(), frame);
            engine().Step();
            script.AfterFrame(engine(), frame, hooks);
        }
        return shots;
    }

    uitest::CanvasSet canvas;
    int clicks = 0;
};

// The three taps reach the same button: by path from below the root, with the row left out, and
// from the root itself.
TEST_F(InputScriptTest, TapPressesAButtonByPathOrUniqueName) {
    auto script = InputScript::Parse(R"({"frame": 2, "tap": "home_panel/row/start_button"}
{"frame": 4, "tap": "home_panel/start_button"}
{"frame": 6, "tap": "canvas/home_panel/row/start_button"}
)");
    EXPECT_EQ(script.errors(), 0);
    Run(script, 3);
    EXPECT_EQ(clicks, 1);
    Run(script, 10);
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(log().Contains(LogLevel::Error, "input script"));
}

TEST_F(InputScriptTest, PointerLinesReachTheEventSystem) {
    // Down on the button, a drag off it and back, up on it: one click.
    auto script = InputScript::Parse(R"({"frame": 0, "down": [370, 180]}
{"frame": 1, "move": [370, 400]}
{"frame": 2, "move": [370, 181]}
{"frame": 3, "up": [370, 181]}
)");
    Run(script, 5);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputScriptTest, BadLinesAndMissedTapsAreReportedAndTheRunGoesOn) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A row's place in the table is its line number in the script, and the messages spell that
    // number out. A row put in the middle shifts those after it, and the lines appended below.
    const Case cases[] = {
        {R"({"frame": 1, "tap": )", "line 1: not JSON"},
        {R"([1, 2])", "line 2: not a JSON object"},
        {R"({"tap": "home_panel/start_button"})", "line 3: \"frame\" must be"},
        {R"({"frame": -1, "quit": true})", "line 4: \"frame\" must be"},
        {R"({"frame": 1, "jump": true})", "line 5: unknown member \"jump\""},
        {R"({"frame": 1, "down": [1]})", "line 6: a pointer position"},
        {R"({"frame": 1, "down": [1, 2], "up": [1, 2]})", "line 7: more than one action"},
        {R"({"frame": 1, "key": "Hyper"})", "line 8: unknown key"},
        {R"({"frame": 1, "pause": false})", "line 9: the action's value must be true"},
        {R"({"frame": 1, "screenshot": ""})", "line 10: a screenshot needs a file name"},
        {R"({"frame": 1})", "line 11: no action"},
    };
    std::string text;
    for (auto& c : cases) text += std::string(c.line) + "\n";
    // 4097 spaces and the x make 4098 bytes. The expected message spells out 4096, so it must
    // change along with the constant.
    text += std::string(InputScript::kMaxLineBytes + 1, ' ') + "x\n";  // line 12
    text += R"({"frame": 2, "tap": "home_panel/away"})"
            "\n";  // 13: off screen
    text += R"({"frame": 2, "tap": "home_panel/hidden"})"
            "\n";  // 14: inactive
    text += R"({"frame": 2, "tap": "home_panel/label"})"
            "\n";  // 15: two of them
    text += R"({"frame": 2, "tap": "nowhere/start_button"})"
            "\n";  // 16
    text += R"({"frame": 3, "tap": "home_panel/start_button"})"
            "\n";  // still runs
    auto script = InputScript::Parse(text, "script.jsonl");
    EXPECT_EQ(script.errors(), 12);
    for (auto& c : cases)
        EXPECT_TRUE(log().Contains(LogLevel::Error, std::string("script.jsonl ") + c.message)) << c.message;
    EXPECT_TRUE(log().Contains(LogLevel::Error, "script.jsonl line 12: longer than 4096 bytes"));
    Run(script, 5);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "line 13: tap \"home_panel/away\": canvas/home_panel/away is not on screen"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "line 14: tap \"home_panel/hidden\": canvas/home_panel/hidden is not active"));
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "line 15: tap \"home_panel/label\": more than one \"label\""));
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "line 16: tap \"nowhere/start_button\": no object \"nowhere\""));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputScriptTest, KeyPauseScreenshotAndQuitAct) {
    auto probe = GameObject::Create("probe")->AddComponent<Pausable>();
    // Lines are deliberately out of frame order, since the frame number decides when one acts.
    // Frames 0 to 6 run, paused or not, which leaves the counter at 7 and the line for frame 9
    // unused.
    auto script = InputScript::Parse(R"({"frame": 5, "screenshot": "end.png"}
{"frame": 1, "key": "Escape"}
{"frame": 2, "pause": true}
{"frame": 3, "resume": true}
{"frame": 6, "quit": true}
{"frame": 9, "screenshot": "never.png"}
)");
    EXPECT_TRUE(script.HasScreenshots());
    EXPECT_TRUE(script.ScreenshotAt(5));
    EXPECT_FALSE(script.ScreenshotAt(4));
    auto shots = Run(script, 20);
    EXPECT_THAT(probe->keyFrames, ElementsAre(2));
    EXPECT_THAT(probe->seen, ElementsAre(true, false));
    // Taken after the frame it names was run; the run stops after frame 6.
    EXPECT_THAT(shots, ElementsAre("end.png@6"));
    EXPECT_EQ(engine().time().frameCount, 7);
}

TEST_F(InputScriptTest, ScreenshotWithoutAHookIsAnError) {
    auto script = InputScript::Parse(R"({"frame": 0, "screenshot": "a.png"})", "s");
    // Stepped by hand because Run supplies a screenshot hook; the empty braces here pass none.
    script.BeforeFrame(engine(), 0);
    engine().Step();
    script.AfterFrame(engine(), 0, {});
    EXPECT_TRUE(log().Contains(LogLevel::Error, "s line 1: this run cannot take screenshots"));
}

TEST_F(InputScriptTest, LoadRefusesWhatItCannotRead) {
    EXPECT_FALSE(InputScript::Load((dataDir() / "missing.jsonl").string()));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "missing.jsonl cannot be read"));
}

}  // namespace
}  // namespace platform
