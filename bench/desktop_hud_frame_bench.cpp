// The whole game's desktop frame, as the program runs it over the built package from an empty data folder:
// first on the launch loading screen, then, after a script clicks through the story, the level card and the
// study tip, with the in-level HUD over level 1. With a display (`xvfb-run -a -s "-screen 0 1024x1024x24"`)
// the frames go to a 540 x 960 window; without one to the off-screen surface. "CPU" is this thread's time
// per frame. Last, the same level filled up to 20 characters, the most a level is built for: no shipped
// level has that many, so the extra ones are copies of level 1's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/ui/QUIModule.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Role.h"
#include "game/screens/MGamePanel.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Window.h"
#include "platform/device/AnalyticsSession.h"
#include "platform/device/Device.h"
#include "platform/device/NativeBridge.h"
#include "platform/gui/GuiSystem.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"
#include "platform/io/Prefs.h"
#include "platform/io/Settings.h"
#include "platform/ui/InputScript.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

const std::string kPackage = ARCHERY_PACKAGE_DIR;
const fs::path kLevelOne =
    fs::path(ARCHERY_SOURCE_DIR) / "content/uiproject/Assets/QBundles/Levels/level_001.prefab";
constexpr int kCrowd = 20;
constexpr long kLoadingFrames = 120;  // well inside the launch loading
constexpr long kInLevel = 1000;       // the study tip closed, the level running

class Game {
public:
    Game() : data_(fs::temp_directory_path() / ("archery-hud-bench-" + std::to_string(getpid()))) {
        fs::remove_all(data_);
        fs::create_directories(data_);
        const fs::path script = data_ / "play.jsonl";
        std::ofstream(script) << "{\"frame\": 400, \"tap\": \"story_panel/next\"}\n"
                                 "{\"frame\": 430, \"tap\": \"story_panel/next\"}\n"
                                 "{\"frame\": 460, \"tap\": \"story_panel/complete\"}\n"
                                 "{\"frame\": 560, \"tap\": \"gamestart_panel/ui/card/startgame\"}\n"
                                 "{\"frame\": 950, \"tap\": \"study_panel/OK\"}\n";
        script_ = InputScript::Load(script.string());
        static const fs::path folder = data_;
        std::atexit([] { fs::remove_all(folder); });
        Log::SetFilter(LogLevel::Error);
        auto settings = std::make_shared<DeploymentSettings>();
        settings->LoadPackage(kPackage);
        engine_.services().Set<DeploymentSettings>(settings);
        auto facts = DeviceFacts::FromEnvironment();
        facts.rawAssetFolder = kPackage;
        facts.persistentDataFolder = data_.string();
        device_ = std::make_shared<HeadlessDevice>(std::move(facts));
        device_->MutableFacts().SetScreen(540, 960);
        engine_.services().Set<Device>(device_);
        engine_.services().Set<PreferencesStore>(
            std::make_shared<SqlitePreferencesStore>(SqlitePreferencesStore::PathIn(data_.string())));
        AudioSystem::Install(engine_);
        GuiSystem::Install(engine_);
        RecordingNativeBridge::Install(engine_);
        AnalyticsSession::Current().LoadOrCreateUserId((data_ / "analytics_user_id").string());
        const char* display = std::getenv("DISPLAY");
        std::unique_ptr<DesktopWindow> window;
        if (display && *display) window = DesktopWindow::Open(WindowOptions{});
        if (!window) window = DesktopWindow::OpenOffscreen(540, 960);
        windowed_ = window && !window->offscreen();
        DesktopSession::Options so;
        so.sound = false;
        desktop_ = DesktopSession::Start(engine_, std::move(window), device_.get(), so);
        std::string text, error;
        auto json =
            ReadFile(JoinPath(kPackage, "resources/launch.scene.json"), text) ? ParseJson(text) : nullptr;
        auto scene = json ? BuildScene(*json, &error) : nullptr;
        if (!scene || !script_ || !desktop_) return;
        engine_.SwitchSceneNow(scene);
        ok_ = true;
    }
    ~Game() { fs::remove_all(data_); }
    bool ok() const { return ok_; }
    bool windowed() const { return windowed_; }
    long frame() const { return frame_; }
    const SceneRenderer::Stats& drawn() const { return desktop_->renderer().stats(); }

    // Adds copies of the running level's characters, from its template, in a row along the ground until it
    // has `total`; returns how many it has then.
    int FillLevel(int total) {
        archery::Level* level = nullptr;
        for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()})
            for (const auto& root : scene->roots())
                if (auto found = root->GetComponentsInChildren<archery::Level>(); !level && !found.empty())
                    level = found.front();
        std::string text;
        if (!level || !ReadFile(kLevelOne.string(), text)) return 0;
        auto json = ParseJson(text);
        std::vector<Json> roles;
        if (json && json->contains("children"))
            for (const Json& child : (*json)["children"])
                if (child.dump().find("\"archery::RoleEntity\"") != std::string::npos) roles.push_back(child);
        auto count = [level] {
            return static_cast<int>(
                level->gameObject()->GetComponentsInChildren<archery::RoleEntity>().size());
        };
        for (int i = count(); i < total && !roles.empty(); ++i) {
            Json role = roles[static_cast<size_t>(i) % roles.size()];
            role["name"] = "Crowd" + std::to_string(i);
            role["pos"] = {-4.75 + 0.5 * i, -1.1, 6 + 0.1 * i};
            auto tmpl = ObjectTemplate::FromJson(std::move(role));
            if (!tmpl) return count();
            tmpl->Instantiate(level->gameObject());
        }
        return count();
    }

    void Frame() {
        desktop_->PollEvents();
        desktop_->SetDrawing(true);
        script_->BeforeFrame(engine_, frame_);
        engine_.Step(1.0 / 60);
        desktop_->Present();
        script_->AfterFrame(engine_, frame_, {});
        ++frame_;
    }

private:
    fs::path data_;
    Engine engine_;
    std::shared_ptr<HeadlessDevice> device_;
    std::unique_ptr<DesktopSession> desktop_;
    std::optional<InputScript> script_;
    long frame_ = 0;
    bool windowed_ = false, ok_ = false;
};

// Left to the process's end: the window's teardown after main's return is not worth measuring or risking.
Game& TheGame() {
    static Game* game = new Game;
    return *game;
}

bool HudOpen() {
    auto ui = qelto::Q::UIModule();
    auto hud = ui ? ui->GetPanel<archery::MGamePanel>() : nullptr;
    return hud && hud->isOpened();
}

// Reference: the launch loading screen's frame, the first frames of the run.
void BM_LoadingScreenFrame(benchmark::State& st) {
    auto& game = TheGame();
    if (!game.ok()) return st.SkipWithError("the package or the window is missing");
    for (auto _ : st) game.Frame();
    st.counters["windowed"] = game.windowed();
}
BENCHMARK(BM_LoadingScreenFrame)->Iterations(kLoadingFrames)->Unit(benchmark::kMillisecond);

// The in-level HUD over level 1 with its characters, after the script has played to it.
void BM_HudOverLevelFrame(benchmark::State& st) {
    auto& game = TheGame();
    if (!game.ok()) return st.SkipWithError("the package or the window is missing");
    while (game.frame() < kInLevel) game.Frame();
    if (!HudOpen()) return st.SkipWithError("the script did not reach the level");
    for (auto _ : st) game.Frame();
    st.counters["draw_calls"] = game.drawn().drawCalls;
    st.counters["triangles"] = game.drawn().triangles;
    st.counters["windowed"] = game.windowed();
}
BENCHMARK(BM_HudOverLevelFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The same with 20 characters on the level.
void BM_HudOverCrowdedLevelFrame(benchmark::State& st) {
    auto& game = TheGame();
    if (!game.ok()) return st.SkipWithError("the package or the window is missing");
    while (game.frame() < kInLevel) game.Frame();
    if (!HudOpen()) return st.SkipWithError("the script did not reach the level");
    const int characters = game.FillLevel(kCrowd);
    if (characters < kCrowd) return st.SkipWithError("the level could not be filled");
    game.Frame();  // the new characters' first frame sets them up
    for (auto _ : st) game.Frame();
    st.counters["characters"] = characters;
    st.counters["draw_calls"] = game.drawn().drawCalls;
    st.counters["triangles"] = game.drawn().triangles;
    st.counters["windowed"] = game.windowed();
}
BENCHMARK(BM_HudOverCrowdedLevelFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
