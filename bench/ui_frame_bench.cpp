// Per-frame cost of the UI toolkit: the canvas layout and rect sync pass before drawing, one raycast under
// the pointer, and a frame with animators, on a screen of a few hundred elements.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace {

using namespace platform;

// The engine is declared before the roots, so it exists before any object is created and is
// destroyed only after the roots are released.
struct Screen3Panels {
    Engine engine;
    std::vector<std::shared_ptr<GameObject>> roots;

    Screen3Panels() {
        auto device = std::make_shared<HeadlessDevice>();
        device->MutableFacts().SetScreen(540, 960);
        // The device is registered before any canvas exists, so that the scalers find the 540 x
        // 960 screen at their first layout.
        engine.services().Set<Device>(device);
        for (int level = 1; level <= 3; ++level) {
            auto root = GameObject::Create("panel" + std::to_string(level));
            auto camGo = GameObject::Create("camera", root.get());
            // Cameras are set apart by level: z is -400, -600 and -800, and depth 24, 28 and 32.
            camGo->transform()->SetLocalPosition({0, -100, -200.f * (level + 1)});
            auto cam = camGo->AddComponent<Camera>();
            cam->SetDepth(20 + 4.f * level);
            cam->SetOrthographicSize(9.6f);
            auto canvasGo = GameObject::Create("canvas", root.get());
            auto scaler = canvasGo->AddComponent<CanvasScaler>();
            scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
            // The screen is half the reference size both ways (540 / 1080 and 960 / 1920), so
            // matching width or height gives the same factor of 0.5.
            scaler->SetReferenceResolution({1080, 1920});
            scaler->SetMatchWidthOrHeight(1);
            auto canvas = canvasGo->AddComponent<Canvas>();
            canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            canvas->SetWorldCamera(cam);
            canvasGo->AddComponent<GraphicRaycaster>();
            auto content = GameObject::Create("content", canvasGo.get());
            auto* crt = content->UseTransform<RectTransform>();
            // Anchors in opposite corners with no size delta make the content fill its canvas,
            // which the rows' own anchors then build on.
            crt->SetAnchorMin({0, 0});
            crt->SetAnchorMax({1, 1});
            crt->SetSizeDelta({0, 0});
            content->AddComponent<Animator>()->SetController(AnimatorController::Default());
            // 20 rows of a button with an icon and two labels: 100 elements per panel.
            for (int row = 0; row < 20; ++row) {
                auto item = GameObject::Create("row" + std::to_string(row), content.get());
                item->AddComponent<Image>();
                item->AddComponent<Button>();
                // Fetched after the Image and Button are added, because the calls below rely on
                // the transform being a RectTransform by then.
                auto* rt = dynamic_cast<RectTransform*>(item->transform());
                rt->SetAnchorMin({0, 1});
                rt->SetAnchorMax({1, 1});
                // Anchored across the parent's full width, so -40 means 40 narrower than the
                // content, while 80 is the height itself.
                rt->SetSizeDelta({-40, 80});
                // A pitch of 90 against a height of 80 leaves 10 between rows; y runs from -60 for
                // row 0 to -1770 for row 19.
                rt->SetAnchoredPosition({0, -60.f - 90.f * row});
                // With the row's own Image this makes four graphics a row, 80 a panel and 240 on
                // the screen.
                for (int k = 0; k < 3; ++k) {
                    auto child = GameObject::Create("c", item.get());
                    if (k == 0)
                        child->AddComponent<Image>();
                    else
                        child->AddComponent<Text>()->SetText("label");
                }
            }
            roots.push_back(root);
        }
        // Does the first, full layout during set-up, so that it is not counted in the timed loops.
        Canvas::ForceUpdateCanvases();
    }
};

// Nothing changes between iterations, so this is the cost of a pass over a screen that is already
// laid out.
void BM_CanvasPassBeforeDrawing(benchmark::State& state) {
    Screen3Panels s;
    for (auto _ : state) Canvas::ForceUpdateCanvases();
}
BENCHMARK(BM_CanvasPassBeforeDrawing);

// The point is midway across the 540 wide screen and 60 from its y = 960 edge. The fixture adds no
// event system of its own, so Current() has to supply one once the engine exists.
void BM_RaycastAllUnderThePointer(benchmark::State& state) {
    Screen3Panels s;
    auto* es = EventSystem::Current();
    for (auto _ : state) benchmark::DoNotOptimize(es->RaycastAll({270, 900}));
}
BENCHMARK(BM_RaycastAllUnderThePointer);

// Steps the whole engine, with the Animator on each panel's content running, so the result covers
// more than the canvas pass alone.
void BM_FrameWithThreePanels(benchmark::State& state) {
    Screen3Panels s;
    for (auto _ : state) s.engine.Step();
}
BENCHMARK(BM_FrameWithThreePanels);

}  // namespace
