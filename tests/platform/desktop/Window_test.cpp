/*
 * Opens real desktop windows over the engine and checks what window, mouse and key events turn
 * into: quitting, clicks, pauses, key states, a new screen size and a saved picture. Events travel
 * two ways: Push puts them on SDL's queue, to be polled by the next Frame, while
 * session_->input()->Handle takes them at once. Open must succeed before Frame, id or session_ are
 * used, because they all go through the session it creates. The last two tests need neither window
 * nor engine and check only the size limits and the key table.
 */
#include "platform/desktop/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Input.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/Keys.h"
#include "platform/io/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Selectable.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace {

using platform::GameObject;
using platform::Vector2;

// Keeps what the application hooks saw; saves a preference when the application quits, as the game's archive
// does.
class Witness : public platform::Component {
    QTYPE(Witness, platform::Component)
public:
    // Kept in order, so a test can compare the whole sequence and notice a repeated pause.
    std::vector<bool> pauses;
    // Latched: once a frame has seen Tab go down it stays true, so the test can ask after the step
    // is over.
    bool tabSeen = false;
    void OnAppPause(bool paused) override { pauses.push_back(paused); }
    void OnFrame() override { tabSeen = tabSeen || platform::Keyboard::GetKeyDown(platform::KeyCode::Tab); }
    void OnAppQuit() override {
        // The store is looked up at quit time; with none registered the hook writes nothing.
        if (auto* prefs = platform::Engine::Current()->services().Find<platform::PreferencesStore>()) {
            prefs->SetString("quit_hook", "ran");
            prefs->Save();
        }
    }
};

SDL_Event WindowEvent(Uint32 windowId, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    return e;
}

// Type and state have to agree, so both come from `down`; a click is two of these, a press and
// then a release.
SDL_Event MouseButton(Uint32 windowId, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Starts each test with a 540 x 960 headless screen and no window; a test calls Open itself, with
// its own size if it needs one.
class DesktopWindowTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        device_ = uitest::InstallScreen(engine(), 540, 960);
    }
    // The session was started on the engine and the device, so it has to go before the engine is
    // torn down.
    void TearDown() override {
        session_.reset();
        EngineFixture::TearDown();
    }
    // A window session as the run makes one (sound off: CI has no audio device).
    bool Open(platform::WindowOptions options = {}) {
        // Set over whatever the caller passed, because the resize and screenshot tests read the
        // last frame back.
        options.keepLastFrame = true;
        std::string error;
        auto window = platform::DesktopWindow::Open(options, &error);
        EXPECT_TRUE(window) << error;
        if (!window) return false;
        platform::DesktopSession::Options so;
        so.sound = false;
        // The window now belongs to the session and is reached through session_->window(); the
        // device is passed as a bare pointer, so device_ must outlive the session.
        session_ = platform::DesktopSession::Start(engine(), std::move(window), device_.get(), so);
        return session_ != nullptr;
    }
    // SDL copies the event into its queue, so a local one is fine. A failed assertion here leaves
    // only this helper; the test itself goes on.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Polling comes first, so an event pushed before the call already counts in this step;
    // presenting comes last, so the window shows what the step produced.
    void Frame() {
        session_->PollEvents();
        engine().Step();
        session_->Present();
    }
    Uint32 id() { return session_->window().windowId(); }

    std::shared_ptr<platform::HeadlessDevice> device_;
    std::unique_ptr<platform::DesktopSession> session_;
};

TEST_F(DesktopWindowTest, ClosingTheWindowRunsTheQuitHooksAndTheSaveIsWritten) {
    DESKTOP_NEEDS_DISPLAY();
    auto dbPath = platform::SqlitePreferencesStore::PathIn(dataDir().string());
    // Registered before the witness is created and the engine quits, since its quit hook saves
    // into whatever store the services hold then.
    engine().services().Set<platform::PreferencesStore>(
        std::make_shared<platform::SqlitePreferencesStore>(dbPath));
    ASSERT_TRUE(Open());
    GameObject::Create("witness")->AddComponent<Witness>();
    // The run's loop: frames until the application asks to quit, then the quit.
    Frame();
    Push(WindowEvent(id(), SDL_WINDOWEVENT_CLOSE));
    int frames = 0;
    // The limit of 100 frames turns a lost close event into a failed assertion instead of an
    // endless loop.
    while (!engine().quitRequested() && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(engine().quitRequested());
    EXPECT_EQ(frames, 1) << "the close is seen in the next frame";
    engine().Quit();
    session_.reset();
    // A second store on the same path reads what reached the file, not what the first one still
    // holds in memory.
    platform::SqlitePreferencesStore reopened(dbPath);
    EXPECT_EQ(reopened.GetString("quit_hook", ""), "ran");
}

TEST_F(DesktopWindowTest, TheApplicationQuitEventAsksToQuitToo) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open());
    SDL_Event e{};
    // Unlike the close event above, this one names no window.
    e.type = SDL_QUIT;
    Push(e);
    Frame();
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(DesktopWindowTest, MouseClickAtAButtonPressesIt) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open());
    auto cam = uitest::MakeCamera("cam", {0, -100, -200}, 20, 4.8f);
    // The position counts from the canvas centre with y upwards: 270 - 135 = 135 across and 480 -
    // 240 = 240 down from the top.
    auto canvas = uitest::MakeCanvas("panel", cam, {540, 960}, 1);
    // 100 x 80 canvas units at the top-left quarter's centre (the canvas is the screen here).
    auto image = uitest::MakeImage("button", canvas.object.get(), {100, 80}, {-135, 240});
    auto button = image->gameObject()->AddComponent<platform::Button>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    Frame();
    // Window pixels, top-left origin: the button's centre is at (135, 240).
    Push(MouseButton(id(), true, 120, 230));
    // Released at another point than the press, but both lie on the button, which spans 85 to 185
    // across and 200 to 280 down, so they make one click.
    Push(MouseButton(id(), false, 150, 250));
    Frame();
    Frame();
    EXPECT_EQ(clicks, 1);
    // Off the button nothing happens.
    Push(MouseButton(id(), true, 400, 800));
    Push(MouseButton(id(), false, 400, 800));
    Frame();
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopWindowTest, FocusLossPausesAndFocusBackResumes) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open());
    auto witness = GameObject::Create("witness")->AddComponent<Witness>();
    Frame();
    witness->pauses.clear();  // whatever the window manager did while opening
    bool wasPaused = engine().paused();
    auto* input = session_->input();
    ASSERT_NE(input, nullptr);
    // The window may have opened without focus; giving it focus first makes the test start from a
    // running engine.
    if (wasPaused) input->Handle(WindowEvent(id(), SDL_WINDOWEVENT_FOCUS_GAINED));
    // Cleared again, because the focus event just above may have added a resume.
    witness->pauses.clear();
    input->Handle(WindowEvent(id(), SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(engine().paused());
    input->Handle(WindowEvent(id(), SDL_WINDOWEVENT_FOCUS_LOST));  // twice: still one pause
    input->Handle(WindowEvent(id(), SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(engine().paused());
    EXPECT_EQ(witness->pauses, (std::vector<bool>{true, false}));
    // A pause the game made itself is not lifted by focus coming back.
    engine().Pause(true);
    // No focus loss came before this gain, so there is no pause of the input's own to lift.
    input->Handle(WindowEvent(id(), SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(engine().paused());
}

TEST_F(DesktopWindowTest, KeysReachTheGuiPass) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open());
    auto witness = GameObject::Create("witness")->AddComponent<Witness>();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id();
    e.key.keysym.sym = SDLK_TAB;
    // Handled directly and followed by a bare Step, so nothing is polled from the real window in
    // between.
    session_->input()->Handle(e);
    engine().Step();
    EXPECT_TRUE(witness->tabSeen);
    // No key-up has come yet, so the key still counts as held after the step.
    EXPECT_TRUE(platform::Keyboard::GetKey(platform::KeyCode::Tab));
    e.type = SDL_KEYUP;
    session_->input()->Handle(e);
    engine().Step();
    EXPECT_FALSE(platform::Keyboard::GetKey(platform::KeyCode::Tab));
}

TEST_F(DesktopWindowTest, AResizedWindowIsTheNewScreen) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open({360, 640}));
    EXPECT_EQ(platform::Screen::width(), 360);
    EXPECT_EQ(platform::Screen::height(), 640);
    SDL_SetWindowSize(session_->window().window(), 300, 500);
    // The window system answers in its own time.
    for (int i = 0; i < 200 && platform::Screen::width() != 300; ++i) {
        // At most 200 rounds of 10 ms, about two seconds plus the frames' own time, before the
        // checks below fail.
        SDL_Delay(10);
        Frame();
    }
    EXPECT_EQ(platform::Screen::width(), 300);
    EXPECT_EQ(platform::Screen::height(), 500);
    EXPECT_EQ(session_->window().width(), 300);
    platform::PixelImage img;
    // The loop ends right after a Frame that saw the new width, so the frame read here was
    // presented after the change.
    ASSERT_TRUE(session_->window().ReadLastFrame(img));
    EXPECT_EQ(img.width, 300);
    EXPECT_EQ(img.height, 500);
}

TEST_F(DesktopWindowTest, TheScreenshotIsTheLastFrameShown) {
    DESKTOP_NEEDS_DISPLAY();
    ASSERT_TRUE(Open({200, 300}));
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto image = uitest::MakeImage("box", canvas.object.get(), {100, 100});
    image->SetColor({0, 1, 0, 1});
    Frame();
    testing_support::TempDir dir;
    auto path = (dir.path() / "shot.png").string();
    ASSERT_TRUE(session_->SaveScreenshot(path));
    platform::PixelImage img;
    ASSERT_TRUE(platform::ReadPng(path, img));
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 300);
    // The 100 x 100 box is centred in 200 x 300, covering 50 to 150 across and 100 to 200 down.
    // The middle (100, 150) is therefore green, and (10, 15) lies outside it.
    EXPECT_EQ(desktoptest::RgbAt(img, 0.5f, 0.5f), 0x00FF00u);
    EXPECT_EQ(desktoptest::RgbAt(img, 0.05f, 0.05f), 0x000000u);
}

TEST(DesktopWindowOptionsTest, OutOfRangeSizesAreRefused) {
    // Zero, negative and far too large; one bad side is enough, as 960 and 540 are accepted
    // elsewhere in these tests.
    for (auto [w, h] : {std::pair{0, 960}, std::pair{540, -1}, std::pair{100000, 10}}) {
        std::string error;
        EXPECT_EQ(platform::DesktopWindow::OpenOffscreen(w, h, &error), nullptr);
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
        platform::WindowOptions o;
        o.width = w;
        o.height = h;
        EXPECT_EQ(platform::DesktopWindow::Open(o, &error), nullptr);
    }
}

TEST(DesktopKeysTest, SdlKeysMapToTheEngineCodes) {
    struct Case {
        int sdl;
        platform::KeyCode key;
    } cases[] = {
        {SDLK_TAB, platform::KeyCode::Tab},
        {SDLK_LALT, platform::KeyCode::LeftAlt},
        {SDLK_RALT, platform::KeyCode::RightAlt},
        {SDLK_a, platform::KeyCode::A},
        {SDLK_z, platform::KeyCode::Z},
        {SDLK_0, platform::KeyCode::Alpha0},
        {SDLK_F12, platform::KeyCode::F12},
        {SDLK_RETURN, platform::KeyCode::Return},
        {SDLK_LEFT, platform::KeyCode::LeftArrow},
        {SDLK_CAPSLOCK, platform::KeyCode::None},
    };
    // Caps Lock stands for the keys without an engine code, which must give None.
    for (const auto& c : cases) EXPECT_EQ(platform::KeyCodeFromSdl(c.sdl), c.key) << c.sdl;
}

}  // namespace
