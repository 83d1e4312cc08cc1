/*
 * Carries one run from parsed options to an exit code. Setup goes in dependency order: log sinks,
 * package and settings, data folder, input script, window, then the engine with its services, and
 * last the launch scene, which may use any of them. The frame loop then drives script, engine
 * step, drawing and pacing until the engine asks to quit, a stop signal arrives or the frame count
 * is reached. Setup failures before the engine exists return 1; most later ones are logged and the
 * run goes on. The start-up report and the final screenshot are taken while the engine is still
 * live, before it quits.
 */
#include "app/Run.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/FramePacer.h"
#include "app/StartUpReport.h"
#include "framework/ui/QUIModule.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/device/AdsSdk.h"
#include "platform/device/AnalyticsSession.h"
#include "platform/device/Device.h"
#include "platform/device/NativeBridge.h"
#include "platform/gui/GuiSystem.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "platform/io/Prefs.h"
#include "platform/io/Settings.h"
#include "platform/ui/InputScript.h"
#if ARCHERY_HAS_DESKTOP
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Window.h"
#endif

namespace archery {
namespace {

constexpr const char* kLaunchScene = "resources/launch.scene.json";
constexpr const char* kDefaultProduct = "archery";

// The one thing the signal handler touches. A volatile sig_atomic_t is what standard C++ lets a
// handler write without locks, so logging or quitting has to stay out of the handler.
volatile std::sig_atomic_t stopSignal = 0;

// The loop sees the flag before its next frame, so a stop signal lets the current frame finish and
// the normal shutdown follow.
void OnStopSignal(int) {
    stopSignal = 1;
}

// Sinks are removed when the run ends, so the file is closed before the process exits.
class LogSinks {
public:
    ~LogSinks() {
        for (auto& s : sinks_) platform::Log::RemoveSink(s);
    }
    // The list keeps a reference to each sink because removal in the destructor needs the same
    // pointer. The sink is registered first, since the move leaves the parameter empty.
    void Add(std::shared_ptr<platform::LogSink> sink) {
        platform::Log::AddSink(sink);
        sinks_.push_back(std::move(sink));
    }

private:
    std::vector<std::shared_ptr<platform::LogSink>> sinks_;
};

// The launch scene of the package, or an empty one when the package has none or it cannot be read.
void LoadLaunchScene(platform::Engine& engine, const std::string& package) {
    std::string path = platform::JoinPath(package, kLaunchScene);
    if (!platform::FileExists(path)) {
        platform::Log::Warning(std::string("launch scene ") + kLaunchScene +
                               " is not in the install package; starting with an empty scene");
        return;
    }
    std::string text, error;
    if (!platform::ReadFile(path, text)) {
        platform::Log::Error("launch scene " + path + " cannot be read; starting with an empty scene");
        return;
    }
    auto json = platform::ParseJson(text, &error);
    // A parse failure and a build failure both end as a null scene with the reason in error, so
    // one check below covers the two.
    auto scene = json ? platform::BuildScene(*json, &error) : nullptr;
    if (!scene) {
        platform::Log::Error("launch scene " + path + " is broken (" + error +
                             "); starting with an empty scene");
        return;
    }
    engine.SwitchSceneNow(scene);
    platform::Log::Info("launch scene " + scene->name() + " loaded");
}

// Call after the overrides are applied: the product name, version and id are copied into the facts
// here, and a later override would not reach them.
std::shared_ptr<platform::HeadlessDevice> MakeDevice(const platform::DeploymentSettings& settings,
                                                     const std::string& package, const std::string& data) {
    auto facts = platform::DeviceFacts::FromEnvironment();
    facts.productName = settings.Get("product.name", kDefaultProduct);
    facts.appVersion = settings.Get("app.version");
    facts.applicationId = settings.Get("app.id");
    facts.rawAssetFolder = package;
    facts.persistentDataFolder = data;
    return std::make_shared<platform::HeadlessDevice>(std::move(facts));
}

}  // namespace

int RunApp(const AppOptions& options, const std::string& executablePath) {
    LogSinks sinks;
    platform::Log::SetFilter(platform::LogLevel::Info);
    // The terminal sink goes in before the log file is tried, so a failure to open that file still
    // shows on the terminal.
    sinks.Add(std::make_shared<platform::TerminalLogSink>(isatty(STDERR_FILENO) == 1));
    if (!options.logFile.empty()) {
        auto file = std::make_shared<platform::FileLogSink>(options.logFile);
        if (!file->IsOpen()) {
            platform::Log::Error("the log file " + options.logFile + " cannot be opened");
            return 1;
        }
        sinks.Add(file);
    }

    std::string package = options.packageDir.empty() ? DefaultPackageDir(executablePath) : options.packageDir;
    std::error_code ec;
    // weakly_canonical accepts a path whose tail does not exist, so "/opt/build/bin/../package"
    // becomes "/opt/build/package" even when the folder is absent. On an error the path stays as
    // given.
    if (auto canonical = std::filesystem::weakly_canonical(package, ec); !ec) package = canonical.string();
    if (!platform::DirectoryExists(package))
        platform::Log::Warning("the install package folder " + package + " does not exist");

    // Overrides go in before anything reads a setting: the product name picks the data folder.
    auto settings = std::make_shared<platform::DeploymentSettings>();
    settings->LoadPackage(package);
    for (const auto& [key, value] : options.settings) settings->Override(key, value);

    std::string data = options.dataDir;
    if (data.empty())
        data = DefaultDataDir(settings->Get("product.name", kDefaultProduct), std::getenv("XDG_DATA_HOME"),
                              std::getenv("HOME"));
    if (data.empty()) {
        platform::Log::Error("no home folder to keep data in; give one with --data-dir");
        return 1;
    }
    if (!platform::CreateDirectories(data)) {
        platform::Log::Error("the data folder " + data + " cannot be created");
        return 1;
    }
    // Loaded before a window or an engine exists, so a script that cannot be loaded ends the run
    // with nothing to tear down.
    std::optional<platform::InputScript> script;
    if (!options.inputScript.empty()) {
        script = platform::InputScript::Load(options.inputScript);
        if (!script) return 1;
    }
    const bool scriptShots = script && script->HasScreenshots();
    int screenW = options.window ? options.window->first : 540;
    int screenH = options.window ? options.window->second : 960;
#if ARCHERY_HAS_DESKTOP
    std::unique_ptr<platform::DesktopWindow> window;
    if (!options.headless) {
        platform::WindowOptions wo;
        wo.width = screenW;
        wo.height = screenH;
        wo.title = settings->Get("product.name", kDefaultProduct);
        // Screenshots are saved after Present, so the window is asked to keep the last frame
        // whenever the option or the script may want one.
        wo.keepLastFrame = !options.screenshot.empty() || scriptShots;
        window = platform::DesktopWindow::Open(wo);
        if (!window) platform::Log::Warning("no window could be opened; running headless");
    }
    // Reached both with --headless and when opening a window failed; the off-screen window exists
    // just to have something to take pictures from.
    if (!window && (!options.screenshot.empty() || scriptShots))
        window = platform::DesktopWindow::OpenOffscreen(screenW, screenH);
    // An off-screen window does not count as windowed, so taking a screenshot leaves a headless
    // run on its fixed time step. Worked out here because the window pointer is moved away further
    // down.
    bool windowed = window && !window->offscreen();
#else
    constexpr bool windowed = false;
    if (!options.headless) platform::Log::Warning("this build has no window; running headless");
    if (!options.screenshot.empty() || scriptShots)
        platform::Log::Warning("this build cannot take screenshots");
#endif

    // A window runs on real time; a headless run steps 1/60 s per frame.
    platform::Engine::Options engineOptions;
    // Zero selects real time. With the fixed step, 600 headless frames are 10 s of game time
    // however fast they run.
    if (windowed) engineOptions.fixedFrameTime = 0;
    platform::Engine engine(engineOptions);
    // Clock and seed are set before the launch scene is loaded, so code that runs while it is
    // built already sees the fixed time and the seeded numbers.
    if (options.clock) engine.SetClock(std::make_shared<platform::FixedClock>(*options.clock));
    if (options.seed) engine.random().Seed(*options.seed);
    engine.services().Set<platform::DeploymentSettings>(settings);
    auto device = MakeDevice(*settings, package, data);
    // Without --window the device facts keep their own screen size; the 540x960 default above
    // applies to the window alone.
    if (options.window) device->MutableFacts().SetScreen(screenW, screenH);
    engine.services().Set<platform::Device>(device);
    engine.services().Set<platform::PreferencesStore>(
        std::make_shared<platform::SqlitePreferencesStore>(platform::SqlitePreferencesStore::PathIn(data)));
    auto http = std::make_shared<platform::CurlHttpClient>();
    for (const auto& rule : options.connectTo)
        if (!http->AddConnectTo(rule)) platform::Log::Error("--connect-to " + rule + " refused");
    if (!options.caFile.empty() && !http->SetCaFile(options.caFile))
        platform::Log::Error("--ca-file " + options.caFile + " cannot be used");
    engine.services().Set<platform::HttpClient>(http);
    // The hook holds its own reference to the client, so polling stays valid for as long as the
    // engine keeps the hook.
    engine.onBeginFrame = [http] { http->Poll(); };
    platform::AudioSystem::Install(engine);
    platform::GuiSystem::Install(engine);
    auto bridge = platform::RecordingNativeBridge::Install(engine);
    if (!options.bridgeLog.empty() && !bridge->StreamTo(options.bridgeLog))
        platform::Log::Error("the bridge log " + options.bridgeLog + " cannot be opened");
    platform::AdsSdk::Current()->SetMode(options.ads);
    // A static flag, so it is written with false too, and a later run in the same process does not
    // inherit it.
    qelto::QUIModule::developerRun = options.developer;
    platform::Log::Info(std::string("archery: the ads SDK answers in mode ") +
                        platform::AdsModeName(options.ads));
    platform::AnalyticsSession::Current().LoadOrCreateUserId(platform::JoinPath(data, "analytics_user_id"));
    platform::Log::Info("archery: package " + package + ", data " + data + ", clock " +
                        engine.clock().Now().Format());

#if ARCHERY_HAS_DESKTOP
    // After the headless services, which the window's replace.
    platform::DesktopSession::Options desktopOptions;
    desktopOptions.recordCanvasNames = !options.screenshot.empty() || scriptShots;
    // Takes over the window, which is null from here on; later code goes through desktop, checked
    // for null, and windowed.
    auto desktop = platform::DesktopSession::Start(engine, std::move(window), device.get(), desktopOptions);
#endif

    LoadLaunchScene(engine, package);

    // Cleared before the handlers are installed: a signal left from an earlier run is forgotten,
    // while one that arrives after this point is kept.
    stopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // A counted run goes as fast as it can unless told to keep real time; an open-ended one keeps to the
    // target frame rate (60 by default).
    const bool paced = !options.frames || options.realtime;
    FramePacer pacer = SystemFramePacer();
    long ran = 0;
    platform::InputScript::Hooks scriptHooks;
#if ARCHERY_HAS_DESKTOP
    scriptHooks.screenshot = [&desktop](const std::string& file) {
        if (desktop) desktop->SaveScreenshot(file);
    };
#endif
    // The count is tested before the frame, so --frames 0 sets everything up, steps nothing and
    // still reports.
    while (!engine.quitRequested() && !stopSignal && (!options.frames || ran < *options.frames)) {
#if ARCHERY_HAS_DESKTOP
        if (desktop) {
            desktop->PollEvents();
            // Off-screen, only the frames looked at are drawn: a counted run's last, the script's shots.
            if (!windowed)
                desktop->SetDrawing(!options.frames || ran + 1 == *options.frames ||
                                    (script && script->ScreenshotAt(ran)));
        }
#endif
        // The script gets the same zero-based frame number on both sides of the step. Its input
        // goes in before the engine steps, and AfterFrame comes after Present, so a script's
        // screenshot shows the frame just finished.
        if (script) script->BeforeFrame(engine, ran);
        engine.Step();
#if ARCHERY_HAS_DESKTOP
        if (desktop) desktop->Present();
#endif
        if (script) script->AfterFrame(engine, ran, scriptHooks);
        ++ran;
        // The rate is read afresh each frame, so a change made by the game takes effect at once.
        if (paced) pacer.EndFrame(platform::Time::targetFrameRate());
    }
    // Default handling comes back before the shutdown, so a second Ctrl-C can end the process if
    // quitting hangs.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    platform::Log::Info("archery: quitting after " + std::to_string(ran) + " frames at " +
                        engine.clock().Now().Format());
    // Has to come before Quit, because the status is read from the live entry and its panels.
    platform::Out(FormatStartUpReport(ReadStartUpStatus()));
    int exitCode = 0;
#if ARCHERY_HAS_DESKTOP
    // Asked for while the desktop session still exists; a picture that cannot be saved turns the
    // exit code to 1.
    if (desktop && !options.screenshot.empty() && !desktop->SaveScreenshot(options.screenshot)) exitCode = 1;
#endif
    engine.Quit();
#if ARCHERY_HAS_DESKTOP
    desktop.reset();  // after the quit hooks, which may still stop sounds and draw nothing more
#endif
    return exitCode;
}

}  // namespace archery
