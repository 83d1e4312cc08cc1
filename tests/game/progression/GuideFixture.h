#pragma once
// The tutorial over a small game: an entry with the save, a UI module holding the screens the tutorial
// names (each with pre-placed, empty content that tests fill with widgets by path), the pause screen and an
// overlay whose current step the test sets, and the tutorial module; guide rows registered by the test.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QEntry.h"
#include "framework/ui/QUIModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MGuideInput.h"
#include "game/progression/MGuideModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MStudyPanel.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Selectable.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace guide_test {

using namespace archery;
using progression_test::RegisterSheet;

// The overlay, with its current step set by the test (the drawing is not the tutorial's affair).
class TestGuidePanel : public MGuidePanel {
    QTYPE(TestGuidePanel, MGuidePanel)
public:
    void SetCurrent(std::shared_ptr<MGuideDynamicData> step) { _currentDyData = std::move(step); }
};

class GuideUIModule : public qelto::QUIModule {
    QTYPE(GuideUIModule, qelto::QUIModule)
public:
    // No loading panels: only the screens.
    void Initialize() override {
        QModule::Initialize();
        Add<MHomePanel>();
        Add<MStoryPanel>();
        Add<MGamePanel>();
        Add<MStudyPanel>();
        Add<MOverPanel>();
        Add<MStandbyTaskPanel>();
        Add<MVideoPopPanel>();
        Add<MWeaponPanel>();
        Add<MGameStartPanel>();
        Add<MPausePanel>();
        Add<TestGuidePanel>();
    }

private:
    template <class T>
    void Add() {
        auto panel = qelto::QPanel::Create<T>();
        // Pre-placed content: a child of the panel's canvas named after its template.
        auto content = platform::GameObject::Create(panel->templateName(), panel->canvasObject());
        content->SetLayer(platform::Layers::UI);
        auto* rect = content->template UseTransform<platform::RectTransform>();
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetSizeDelta({0, 0});
        AddLogic(panel, true);
    }
};

class GuideEntry : public qelto::QEntry {
    QTYPE(GuideEntry, qelto::QEntry)
public:
    void AddAllModules() override {
        AddModule(qelto::QArchiveModule::ReadFromPrefs<MArchive>());
        AddModule(std::make_shared<GuideUIModule>());
        AddModule(std::make_shared<MGuideModule>());
    }
};

// One guide row, built condition by condition, each condition with its parameter list:
//     Spec(1001).Trigger(kOnTop, {"1"}).Complete(kTargetClick).Targets({"a/b", "a/b"})
struct RowSpec {
    using Params = std::vector<std::string>;
    int key = 0;
    std::vector<int> trigger, complete, archive;
    std::vector<Params> triggerParams, completeParams, archiveParams;
    std::vector<std::string> targetParams;
    int targetType = 1;
    bool clickMask = false;

    RowSpec& Trigger(int kind, Params params = {}) {
        trigger.push_back(kind);
        triggerParams.push_back(std::move(params));
        return *this;
    }
    RowSpec& Complete(int kind, Params params = {}) {
        complete.push_back(kind);
        completeParams.push_back(std::move(params));
        return *this;
    }
    RowSpec& Archive(int kind, Params params = {}) {
        archive.push_back(kind);
        archiveParams.push_back(std::move(params));
        return *this;
    }
    // A step with no archive condition is retired at its first launch; LevelBalance is never set, so this
    // one is never retired.
    RowSpec& KeepOpen() { return Archive(1); }
    RowSpec& Targets(std::vector<std::string> paths) {
        targetParams = std::move(paths);
        return *this;
    }
    RowSpec& Type(int type) {
        targetType = type;
        return *this;
    }
    RowSpec& ClickMask() {
        clickMask = true;
        return *this;
    }
    // The parameter column shorter than the condition column.
    RowSpec& DropTriggerParams() {
        triggerParams.clear();
        return *this;
    }
};
inline RowSpec Spec(int key) {
    RowSpec s;
    s.key = key;
    return s;
}

inline platform::Json RowJson(const RowSpec& s) {
    auto lists = [](const std::vector<std::vector<std::string>>& params) {
        platform::Json out = platform::Json::array();
        for (const auto& p : params) out.push_back({{"list", p}});
        return out;
    };
    return {{"key", s.key},
            {"triggerConditions", s.trigger},
            {"triggerParams", lists(s.triggerParams)},
            {"completeConditions", s.complete},
            {"completeParams", lists(s.completeParams)},
            {"archiveConditions", s.archive},
            {"archiveParams", lists(s.archiveParams)},
            {"clickMask", s.clickMask},
            {"mask", true},
            {"targetType", s.targetType},
            {"targetParams", s.targetParams}};
}

// Condition numbers, for short row tables.
constexpr int kPre = 1, kOnTop = 2, kClosed = 3, kPassLevel = 4, kStars = 5;
constexpr int kAnyClick = 1, kTargetClick = 2, kOpened = 3, kStar = 4, kTasks = 5;
constexpr int kBalance = 1, kGuideDone = 2;

class GuideFixture : public progression_test::ProgressionFixture {
protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        facts().SetScreen(540, 960);
    }

    void RegisterGuide(const std::vector<RowSpec>& rows) {
        platform::Json json = platform::Json::array();
        for (const auto& r : rows) json.push_back(RowJson(r));
        sheet_ = RegisterSheet<GuideSheetData>("guide", json);
    }
    std::shared_ptr<const GuideRowData> Row(int key) const { return sheet_->GetRowData(key, true); }

    // Registers and initialises the modules; the launch reconciliation is the test's call.
    void StartGuide() {
        entryObject_ = platform::GameObject::Create("entry");
        auto canvasObject = platform::GameObject::Create("Canvas", entryObject_.get());
        auto cameraObject = platform::GameObject::Create("UICamera", canvasObject.get());
        auto camera = cameraObject->AddComponent<platform::Camera>();
        camera->SetOrthographicSize(4.8f);
        auto scaler = canvasObject->AddComponent<platform::CanvasScaler>();
        scaler->SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({540, 960});
        auto canvas = canvasObject->AddComponent<platform::Canvas>();
        canvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
        entryObject_->AddComponent<GuideEntry>();
        Frames(1);
        platform::Log::SetFilter(platform::LogLevel::Info);
        save_ = qelto::Q::ArchiveModule<MArchive>();
        ui_ = qelto::Q::UIModule();
        guide_ = qelto::Q::Module<MGuideModule>();
        overlay_ = ui_ ? ui_->GetPanel<TestGuidePanel>() : nullptr;
        ASSERT_TRUE(save_ && ui_ && guide_ && overlay_);
        guide_->onGuideTrigger += [this](const MGuideModule::Step& s, bool shown) {
            Note("T" + std::to_string(s->key()) + (shown ? "+" : "-"));
        };
        guide_->onGuideComplete += [this](const MGuideModule::Step& s, bool done) {
            Note("C" + std::to_string(s->key()) + (done ? "+" : "-"));
        };
        guide_->onGuideArchive +=
            [this](const MGuideModule::Step& s) { Note("A" + std::to_string(s->key())); };
    }
    void Launch() {
        StartGuide();
        guide_->InitAfterLaunch();
    }

    std::shared_ptr<MGuideDynamicData> Step(int key) const { return save_->guideDict().GetData(key); }

    // A widget under a screen's content by "/"-path (missing parents made on the way), centred at `pos`
    // (anchored position), with an image that takes raycasts and, when asked, a button.
    platform::GameObject* Widget(const std::shared_ptr<qelto::QPanel>& panel, const std::string& path,
                                 platform::Vector2 size, platform::Vector2 pos, bool button) {
        // The content before the screen binds it at its first opening.
        platform::GameObject* parent = panel->canvasObject()->Find(panel->templateName());
        std::string rest = path;
        platform::GameObject* go = nullptr;
        while (!rest.empty()) {
            auto slash = rest.find('/');
            std::string name = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            go = parent->Find(name);
            if (!go) {
                auto made = platform::GameObject::Create(name, parent);
                made->SetLayer(platform::Layers::UI);
                made->UseTransform<platform::RectTransform>();
                go = made.get();
            }
            parent = go;
        }
        auto* rect = dynamic_cast<platform::RectTransform*>(go->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(pos);
        if (!go->GetComponent<platform::Image>()) go->AddComponent<platform::Image>();
        if (button && !go->GetComponent<platform::Button>()) {
            auto b = go->AddComponent<platform::Button>();
            const std::string name = go->Name();
            b->onClick().AddListener([this, name] { Note("click " + name); });
        }
        return go;
    }
    // The screen point of a widget through its screen's camera.
    static platform::Vector2 ScreenPointOf(const std::shared_ptr<qelto::QPanel>& panel,
                                           platform::GameObject* go) {
        platform::Canvas::ForceUpdateCanvases();
        auto p = panel->camera()->WorldToScreenPoint(
            dynamic_cast<platform::RectTransform*>(go->transform())->position());
        return {p.x, p.y};
    }

    template <class T>
    std::shared_ptr<T> Open() {
        auto panel = ui_->GetPanel<T>();
        ui_->OpenPanel(panel, true);
        EXPECT_TRUE(RunUntil([&] { return panel->isOpened(); })) << T::StaticType().FullName();
        return panel;
    }
    template <class T>
    void Close() {
        auto panel = ui_->GetPanel<T>();
        ui_->ClosePanel(panel, true);
        EXPECT_TRUE(RunUntil([&] { return panel->isClosed(); })) << T::StaticType().FullName();
    }

    void Note(const std::string& what) { seen_.push_back(what); }

    std::shared_ptr<GuideSheetData> sheet_;
    std::shared_ptr<qelto::QUIModule> ui_;
    std::shared_ptr<MGuideModule> guide_;
    std::shared_ptr<TestGuidePanel> overlay_;
    std::vector<std::string> seen_;
};

}  // namespace guide_test
