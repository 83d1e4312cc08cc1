// Frame time of the desktop build: a whole engine frame (UI layout, events, drawing every camera, the GUI
// pass through Dear ImGui) and presenting it, on the first loading screen and with three panels open.
//
// With a display (run it under `xvfb-run -a -s "-screen 0 1024x1024x24"` on a machine without one) the frame
// goes to a 540 x 960 window; the Offscreen variants draw into the software surface a headless screenshot
// uses and need no display. "CPU" is this thread's time per frame, "Time" the wall-clock time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"
#include "platform/device/Device.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiSystem.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace {

using namespace platform;

// The frame-rate meter's kind of GUI: one label in a corner, every frame.
class FpsLabel : public Component {
    QTYPE(FpsLabel, Component)
public:
    // The text is constant, so the label costs the same each frame and keeps the GUI pass from
    // being empty.
    void OnGuiPass() override { Gui::Label(Rect{4, 4, 120, 20}, "FPS 60.0"); }
};

// Lays out one UI node from its two anchors. Where the anchors differ on an axis, size is added to
// the stretched extent; where they meet, size is the extent itself. The loading bar, with anchors
// 0.1 to 0.9 and size {0, 36}, is thus 80% of its parent's width and 36 units high.
RectTransform* Stretch(GameObject* go, Vector2 aMin, Vector2 aMax, Vector2 size = {0, 0},
                       Vector2 pos = {0, 0}) {
    auto* rt = go->UseTransform<RectTransform>();
    rt->SetAnchorMin(aMin);
    rt->SetAnchorMax(aMax);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// A 256 x 256 atlas page of coloured cells, cut into 16 sprites.
std::shared_ptr<SpriteAtlas> MakeAtlas() {
    PixelImage page;
    page.width = page.height = 256;
    page.rgba.resize(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Four bytes per pixel, row by row: x = 1, y = 1 starts at byte (256 + 1) * 4 = 1028.
            auto* p = &page.rgba[(static_cast<size_t>(y) * 256 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            // The two cell indices add up to at most 3 + 3 = 6, so the value peaks at 240 and
            // still fits a byte.
            p[2] = static_cast<std::uint8_t>((x / 64 + y / 64) * 40);
            // The first two columns and rows of each 64-pixel cell are transparent, which leaves
            // visible gaps between the cells.
            p[3] = (x % 64 < 2 || y % 64 < 2) ? 0 : 255;
        }
    // WritePng takes a path while the atlas is given encoded bytes, so the page goes through a
    // temporary file that is removed once read.
    std::string path = "/tmp/archery-desktop-bench-page.png";
    WritePng(page, path);
    std::string png;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) png.append(buf, n);
        std::fclose(f);
    }
    std::remove(path.c_str());
    std::vector<Sprite::Info> sprites;
    // Cells are numbered row by row, four to a row: sprite 5 starts at x = 64, y = 64.
    for (int i = 0; i < 16; ++i)
        sprites.push_back({"cell" + std::to_string(i),
                           0,
                           {static_cast<float>(i % 4 * 64), static_cast<float>(i / 4 * 64), 64, 64},
                           {0.5f, 0.5f},
                           {12, 12, 12, 12},
                           100});
    return SpriteAtlas::Create("bench", {{256, 256, png}}, sprites);
}

// Owns everything one benchmark run draws with. Members are destroyed in reverse order, so the
// device, which the session receives as a bare pointer, outlives both session and engine.
struct Scene {
    std::shared_ptr<HeadlessDevice> device = std::make_shared<HeadlessDevice>();
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DesktopSession> session;
    std::shared_ptr<SpriteAtlas> atlas;
    // This and percent stay null unless AddLoadingScreen runs; Frame tests them before use.
    Image* fill = nullptr;
    Text* percent = nullptr;
    // Set last in the constructor. While it is false, engine and session may be null, so callers
    // check it before anything else.
    bool ok = false;

    explicit Scene(bool window) {
        device->MutableFacts().SetScreen(540, 960);
        std::unique_ptr<DesktopWindow> w;
        if (window) {
            WindowOptions o;
            w = DesktopWindow::Open(o);
        } else {
            w = DesktopWindow::OpenOffscreen(540, 960);
        }
        if (!w) return;
        Engine::Options eo;
        eo.fixedFrameTime = 1.0 / 60;
        engine = std::make_unique<Engine>(eo);
        // The session below is started with this same device, so the engine and the window side
        // share one screen description.
        engine->services().Set<Device>(device);
        GuiSystem::Install(*engine);
        DesktopSession::Options so;
        so.sound = false;
        session = DesktopSession::Start(*engine, std::move(w), device.get(), so);
        atlas = MakeAtlas();
        GameObject::Create("fps")->AddComponent<FpsLabel>();
        // The template camera and canvas of the entry object.
        MakePanelCamera("ui", 20, -1);
        ok = true;
    }
    ~Scene() {
        // Without a window the constructor returned before making the engine, so there is nothing
        // to shut down.
        if (!engine) return;
        engine->Quit();
        // Ends the session while the engine and the atlas still exist; left to member order, the
        // atlas reference would go first.
        session.reset();
    }

    // A panel's camera and camera-mode canvas at its level, as the UI module places them.
    GameObject* MakePanelCamera(const std::string& name, float depth, int level) {
        auto camGo = GameObject::Create(name + "_camera");
        // Each level sits 200 units further along negative z: level -1 is at 0, level 0 at -200
        // and level 3 at -800.
        camGo->transform()->SetLocalPosition({0, -100, -200.f * static_cast<float>(level + 1)});
        auto cam = camGo->AddComponent<Camera>();
        cam->SetDepth(depth);
        cam->SetOrthographicSize(9.6f);
        // Clearing depth alone keeps the colours drawn by earlier cameras, so panels stack instead
        // of wiping each other out.
        cam->SetClearFlags(CameraClearFlags::Depth);
        // The camera sees just the UI layer, so the canvas object below has to be put on that
        // layer to be drawn.
        cam->SetCullingMask(Layers::MaskOf(Layers::UI));
        auto canvasGo = GameObject::Create(name + "_canvas");
        canvasGo->SetLayer(Layers::UI);
        auto scaler = canvasGo->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
        // The 540 x 960 screen is exactly half of this on both axes, so a layout unit comes to
        // half a pixel.
        scaler->SetReferenceResolution({1080, 1920});
        auto canvas = canvasGo->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(cam);
        canvasGo->AddComponent<GraphicRaycaster>();
        return canvasGo.get();
    }

    void AddLoadingScreen() {
        GameObject* canvas = MakePanelCamera("first_loading_panel", 1000, 3);
        auto bg = GameObject::Create("background", canvas);
        Stretch(bg.get(), {0, 0}, {1, 1});
        bg->AddComponent<Image>()->SetColor({0.07f, 0.09f, 0.14f, 1});
        auto bar = GameObject::Create("bar", canvas);
        Stretch(bar.get(), {0.1f, 0.12f}, {0.9f, 0.12f}, {0, 36});
        bar->AddComponent<Image>()->SetColor({0.16f, 0.16f, 0.2f, 1});
        auto f = GameObject::Create("fill", bar.get());
        // The negative size leaves a margin of 4 units on every side of the bar.
        Stretch(f.get(), {0, 0}, {1, 1}, {-8, -8});
        fill = f->AddComponent<Image>().get();
        fill->SetType(ImageType::Filled);
        fill->SetFillMethod(FillMethod::Horizontal);
        fill->SetColor({0.35f, 0.8f, 0.3f, 1});
        auto t = GameObject::Create("progress_text", canvas);
        Stretch(t.get(), {0.5f, 0.12f}, {0.5f, 0.12f}, {300, 60}, {0, 64});
        percent = t->AddComponent<Text>().get();
        percent->SetFontSize(40);
        percent->SetAlignment(TextAnchor::MiddleCenter);
        auto tip = GameObject::Create("tip", canvas);
        Stretch(tip.get(), {0.5f, 0.2f}, {0.5f, 0.2f}, {900, 60});
        auto tipText = tip->AddComponent<Text>();
        tipText->SetFontSize(32);
        tipText->SetAlignment(TextAnchor::MiddleCenter);
        tipText->SetText("正在加载资源,请稍候……");
    }

    // A full screen of a dynamic panel: a background, 12 rows of a sliced button with an icon and two labels.
    void AddPanel(int level) {
        // Depths rise by 4 per level (20, 24, 28), so higher panels draw later, and all stay below
        // the loading screen's 1000.
        GameObject* canvas = MakePanelCamera("panel" + std::to_string(level), 20 + 4.f * level, level);
        auto bg = GameObject::Create("background", canvas);
        Stretch(bg.get(), {0, 0}, {1, 1});
        auto bgImage = bg->AddComponent<Image>();
        bgImage->SetSprite(atlas->GetSprite("cell5"));
        bgImage->SetType(ImageType::Sliced);
        bgImage->SetColor({1, 1, 1, 0.9f});
        for (int row = 0; row < 12; ++row) {
            auto item = GameObject::Create("row" + std::to_string(row), bg.get());
            // Rows hang from the top edge, 130 high at a step of 145, leaving gaps of 15. Row 11
            // is at -100 - 1595 = -1695, still within the 1920 reference height.
            Stretch(item.get(), {0, 1}, {1, 1}, {-80, 130}, {0, -100.f - 145.f * row});
            auto img = item->AddComponent<Image>();
            img->SetSprite(atlas->GetSprite("cell" + std::to_string(row % 16)));
            img->SetType(ImageType::Sliced);
            item->AddComponent<Button>();
            auto icon = GameObject::Create("icon", item.get());
            Stretch(icon.get(), {0, 0.5f}, {0, 0.5f}, {100, 100}, {70, 0});
            icon->AddComponent<Image>()->SetSprite(atlas->GetSprite("cell" + std::to_string((row + 3) % 16)));
            auto name = GameObject::Create("name", item.get());
            // Widening by -160 and shifting by 60 insets the text 140 units on the left, clear of
            // the icon, and 20 on the right. The name takes the row's upper half, info the lower.
            Stretch(name.get(), {0, 0.5f}, {1, 1}, {-160, 0}, {60, 0});
            auto nameText = name->AddComponent<Text>();
            nameText->SetFontSize(36);
            nameText->SetText("关卡 " + std::to_string(level * 100 + row) + " Level");
            auto info = GameObject::Create("info", item.get());
            Stretch(info.get(), {0, 0}, {1, 0.5f}, {-160, 0}, {60, 0});
            auto infoText = info->AddComponent<Text>();
            infoText->SetFontSize(28);
            infoText->SetColor({1, 0.9f, 0.3f, 1});
            infoText->SetText("奖励 x" + std::to_string(row * 10));
        }
    }

    // Runs one complete frame: input, engine step, then presenting. On the loading screen,
    // progress cycles through 0 to 100, so the bar and its text change every frame.
    void Frame(int n) {
        if (fill) fill->SetFillAmount(static_cast<float>(n % 101) / 100.f);
        // Pads to two digits: 7 gives "07%", 100 gives "100%".
        if (percent) percent->SetText(std::string(n % 101 < 10 ? "0" : "") + std::to_string(n % 101) + "%");
        session->PollEvents();
        engine->Step();
        session->Present();
    }
};

// Shared body of the four benchmarks. Building the scene and the warm-up frames come before the
// state loop, so they are not timed. The library may call this several times to settle on an
// iteration count, and each call builds a new scene.
void RunFrames(benchmark::State& state, bool window, bool loading, int panels) {
    if (window) {
        const char* d = std::getenv("DISPLAY");
        // An unset and an empty DISPLAY both count as no display; the run is reported as an error
        // before any window is tried.
        if (!d || !*d) {
            state.SkipWithError("no display: run under xvfb-run");
            return;
        }
    }
    Scene s(window);
    if (!s.ok) {
        state.SkipWithError("the window cannot be opened");
        return;
    }
    if (loading) s.AddLoadingScreen();
    for (int level = 0; level < panels; ++level) s.AddPanel(level);
    for (int i = 0; i < 5; ++i) s.Frame(i);  // textures and texts made once
    int n = 0;
    for (auto _ : state) s.Frame(++n);
    const auto& st = s.session->renderer().stats();
    state.counters["graphics"] = st.graphics;
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["triangles"] = st.triangles;
    // Shows which renderer produced the numbers, since timings from different ones are not
    // comparable.
    state.SetLabel(s.session->window().rendererName());
}

void BM_WindowLoadingScreen(benchmark::State& state) {
    RunFrames(state, true, true, 0);
}
// No loading screen here, so fill and percent stay null and Frame changes no content: this
// measures redrawing static panels.
void BM_WindowThreePanels(benchmark::State& state) {
    RunFrames(state, true, false, 3);
}
void BM_OffscreenLoadingScreen(benchmark::State& state) {
    RunFrames(state, false, true, 0);
}
void BM_OffscreenThreePanels(benchmark::State& state) {
    RunFrames(state, false, false, 3);
}

BENCHMARK(BM_WindowLoadingScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowThreePanels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffscreenLoadingScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffscreenThreePanels)->Unit(benchmark::kMillisecond);

}  // namespace
