/*
 * Drives a UI module over a small entry scene and checks the order and the frame in which panel
 * events and callbacks arrive, as well as how panels are stacked. Tests register panels, ask for
 * them to be opened or closed, and advance with Frames; the driver updates the load module first
 * and the UI module after it. State changes and callbacks both go into seen_ with their frame
 * number, so one list shows how they interleave. Opens wait in a queue for the next pass, while
 * parts of a close are delivered inside the call.
 */
#include "framework/ui/QUIModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/services/QGMPanel.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/gui/GuiSystem.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "tests/framework/resources/BundleFixture.h"

namespace uimoduletest {

using qelto::EPanelState;
using qelto::QPanel;
using qelto::QUIModule;

// Distinct panel types, as the module registers one object per type. An empty template path gives an empty
// content object, so their loads finish inside the call; SlowPanel's template comes from a bundle.
class PanelA : public QPanel {
    QTYPE(PanelA, QPanel)
public:
    PanelA() : QPanel("") {}
};
class PanelB : public QPanel {
    QTYPE(PanelB, QPanel)
public:
    PanelB() : QPanel("") {}
};
class PanelC : public QPanel {
    QTYPE(PanelC, QPanel)
public:
    PanelC() : QPanel("") {}
};
// The second constructor argument makes the panel fixed: it stands above the dynamic panels
// whatever the opening order, and focusing does not move it.
class FixedPanel : public QPanel {
    QTYPE(FixedPanel, QPanel)
public:
    FixedPanel() : QPanel("", 0) {}
};
const std::string kSlowBundle = "assets/qbundles/qpanels/slow_panel.prefab";
// Call AddSlowTemplate before opening it, as its template exists only in that bundle.
class SlowPanel : public QPanel {
    QTYPE(SlowPanel, QPanel)
public:
    SlowPanel() : QPanel("uiproject/" + kSlowBundle) {}
};
// No test passes this type to Register, so requests for it exercise the lookup that finds nothing.
class Unregistered : public QPanel {
    QTYPE(Unregistered, QPanel)
public:
    Unregistered() : QPanel("") {}
};

// One observed event or callback, with the frame it came in.
struct Seen {
    std::string what;
    int frame;
    // Equality includes the frame, so comparing whole lists also checks in which pass something
    // happened.
    bool operator==(const Seen&) const = default;
};
// Lets the test library print entries readably, such as "PanelA Opened@12", when a comparison
// fails.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.what << "@" << s.frame;
}

// A load module in the engine's frames, an entry-like root with the template canvas and camera, and a UI
// module over it driven after the load module in every frame.
class UIModuleFixture : public bundles_test::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        // Against the reference width of 1080 set below, this gives a UI scale of 0.5.
        facts().SetScreen(540, 960);
        root_ = platform::GameObject::Create("Entry");
        platform::GameObject::DontDestroyOnLoad(root_.get());
        auto canvasObject = platform::GameObject::Create("Canvas", root_.get());
        auto cameraObject = platform::GameObject::Create("UICamera", canvasObject.get());
        templateCamera_ = cameraObject->AddComponent<platform::Camera>();
        // An unusual size, so that a panel camera carrying it must have copied it from here.
        templateCamera_->SetOrthographicSize(7.5f);
        templateCamera_->SetCullingMask(-1);
        auto scaler = canvasObject->AddComponent<platform::CanvasScaler>();
        scaler->SetReferenceResolution({1080, 1920});
        scaler->SetMatchWidthOrHeight(0);
        auto canvas = canvasObject->AddComponent<platform::Canvas>();
        canvas->SetWorldCamera(templateCamera_);

        // Built last, because the constructor looks for the template canvas and logs an error when
        // there is none.
        ui_ = std::make_shared<QUIModule>(root_.get());
        // Runs in every frame, also after a test has destroyed the module itself, hence the check.
        driver_->after = [this] {
            if (ui_ && !ui_->isDestroyed()) ui_->DoUpdate();
        };
        // The state serves as an index into the names, so their order must match the enum's
        // values.
        ui_->onPanelStateChange.Add([this](std::shared_ptr<QPanel> p, EPanelState state) {
            static const char* names[] = {"Closed", "Opening", "Opened", "Closing"};
            Note(p->Type().Name() + " " + names[static_cast<int>(state)]);
        });
    }
    void TearDown() override {
        // The hook captures this fixture and uses ui_, so it is removed before the module goes
        // away.
        driver_->after = nullptr;
        if (ui_ && !ui_->isDestroyed()) ui_->DoDestroy();
        ui_.reset();
        BundleFixture::TearDown();
    }

    // Returns the panel so that a test can look at its state directly, while requests go through
    // the module by type.
    template <class T>
    std::shared_ptr<T> Register() {
        auto panel = QPanel::Create<T>();
        EXPECT_TRUE(ui_->AddLogic(panel, true));
        return panel;
    }
    // A template bundle for SlowPanel: its load finishes frames after the request.
    void AddSlowTemplate() {
        folder_->Add(kSlowBundle, bundletest::ArchiveOf("slow_panel", platform::AssetKind::ObjectTemplate,
                                                        R"({"name": "slow_panel", "rect": {}})"));
        LoadManifest();
    }

    void Note(const std::string& what) { seen_.push_back({what, platform::Time::frameCount()}); }
    // The name is captured by value, since the callback runs frames later, when the caller's
    // string may be gone.
    qelto::PanelCallBack Callback(const std::string& name) {
        return [this, name](const std::shared_ptr<QPanel>& p) { Note(name + "(" + p->Type().Name() + ")"); };
    }
    // Drops the frames, for tests in which only the order matters.
    std::vector<std::string> SeenNames() const {
        std::vector<std::string> out;
        for (const auto& s : seen_) out.push_back(s.what);
        return out;
    }
    static int Depth(const std::shared_ptr<QPanel>& p) { return static_cast<int>(p->camera()->depth()); }
    static float CameraZ(const std::shared_ptr<QPanel>& p) {
        return p->cameraObject()->transform()->localPosition().z;
    }

    std::shared_ptr<platform::GameObject> root_;
    std::shared_ptr<platform::Camera> templateCamera_;
    std::shared_ptr<QUIModule> ui_;
    std::vector<Seen> seen_;
};

TEST_F(UIModuleFixture, TakesTheTemplateCanvasAndSilencesItsCamera) {
    EXPECT_EQ(ui_->templetCamera(), templateCamera_.get());
    // SetUp gave the camera a mask of -1, which is all layers, so the module must have cleared it.
    EXPECT_EQ(templateCamera_->cullingMask(), 0) << "every panel draws with its own camera";
    EXPECT_NE(ui_->templetCanvasScale(), nullptr);
    EXPECT_FLOAT_EQ(ui_->templetUIScale(), 0.5f) << "540 / 1080, matching the width";
    EXPECT_TRUE(ui_->enableUI());
    ui_->SetEnableUI(false);
    EXPECT_FALSE(templateCamera_->enabled());
    ASSERT_NE(ui_->defaultAnimatorController(), nullptr);
    // A state index of 0 or more means the state was found.
    EXPECT_GE(
        ui_->defaultAnimatorController()->FindState(0, platform::AnimatorController::StringToHash("opening")),
        0);

    auto a = Register<PanelA>();
    EXPECT_EQ(a->canvasObject()->parent(), root_.get()) << "panels live under the entry object";
    EXPECT_FLOAT_EQ(a->camera()->orthographicSize(), 7.5f) << "copied from the template camera";
}

TEST_F(UIModuleFixture, AMissingTemplateCanvasIsLoggedAndNothingIsCopiedFromIt) {
    auto bare = platform::GameObject::Create("BareEntry");
    // A second module over an entry object without a Canvas child; ui_ stays alive beside it.
    auto other = std::make_shared<QUIModule>(bare.get());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "缺少UI系统的模板相机"));
    EXPECT_EQ(other->templetCanvas(), nullptr);
    EXPECT_EQ(other->templetCamera(), nullptr);
    EXPECT_FALSE(other->enableUI());
    // Without a canvas scaler the scale falls back to 1, and panels can still be added and get a
    // camera.
    EXPECT_FLOAT_EQ(other->templetUIScale(), 1.0f);
    auto panel = QPanel::Create<PanelA>();
    EXPECT_TRUE(other->AddLogic(panel, true));
    EXPECT_NE(panel->camera(), nullptr);
    EXPECT_EQ(panel->canvasObject()->parent(), bare.get());
    other->DoDestroy();
    // The second module was a panel host in the meantime, so ui_ is made the current one again
    // before other code relies on it.
    ui_->MakeCurrentPanelHost();
}

TEST_F(UIModuleFixture, ADirectOpenDeliversOpeningOpenedAndTheCallbackInThePassThatOpensIt) {
    auto a = Register<PanelA>();
    ASSERT_TRUE(ui_->OpenPanel<PanelA>(true, Callback("open")));
    EXPECT_TRUE(seen_.empty()) << "nothing from inside the call";
    EXPECT_TRUE(ui_->IsPanelWillOpened<PanelA>());
    // The request only queues the panel; the pass of the next frame opens it and reports
    // everything at once.
    const int frame = platform::Time::frameCount() + 1;
    Frames(1);
    EXPECT_EQ(seen_, (std::vector<Seen>{
                         {"PanelA Opening", frame}, {"PanelA Opened", frame}, {"open(PanelA)", frame}}));
    EXPECT_TRUE(a->isOpened());
    EXPECT_FALSE(a->requestOpened());
    EXPECT_EQ(ui_->dirveList().size(), 1u);

    // Already open: false, no second Opened event, the callback at the next pass.
    seen_.clear();
    // False means that no new opening was started. The callback is still accepted and delivered
    // one pass later.
    EXPECT_FALSE(ui_->OpenPanel<PanelA>(true, Callback("again")));
    EXPECT_TRUE(seen_.empty());
    Frames(1);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"again(PanelA)"}));
}

TEST_F(UIModuleFixture, AnAnimatedOpenDeliversWhenItsAnimationEnds) {
    auto a = Register<PanelA>();
    ASSERT_TRUE(ui_->OpenPanel<PanelA>(false, Callback("open")));
    // The refused request still leaves its callback, which runs after the first one when the
    // opening ends.
    EXPECT_FALSE(ui_->OpenPanel<PanelA>(false, Callback("second"))) << "already queued";
    int frames = 0;
    // The limit of 100 frames keeps a stuck animation from hanging the test.
    while (!a->isOpened() && frames < 100) {
        Frames(1);
        ++frames;
        if (!a->isOpened()) {
            EXPECT_EQ(SeenNames(), (std::vector<std::string>{"PanelA Opening"})) << "frame " << frames;
        }
    }
    ASSERT_TRUE(a->isOpened());
    EXPECT_GT(frames, 2) << "the default opening animation takes a quarter second";
    const int now = platform::Time::frameCount();
    // The Opening entry is compared with its own frame, so only its order is checked. The other
    // three must share the frame in which the loop ended.
    EXPECT_EQ(seen_, (std::vector<Seen>{{"PanelA Opening", seen_.front().frame},
                                        {"PanelA Opened", now},
                                        {"open(PanelA)", now},
                                        {"second(PanelA)", now}}))
        << "both callbacks once, in the pass in which the animation ended";
}

TEST_F(UIModuleFixture, PanelsOpenInRequestOrderEvenWhenALaterOneLoadsFirst) {
    AddSlowTemplate();
    auto slow = Register<SlowPanel>();
    auto b = Register<PanelB>();
    ASSERT_TRUE(ui_->OpenPanel<SlowPanel>(true, Callback("slow")));
    ASSERT_TRUE(ui_->OpenPanel<PanelB>(true, Callback("b")));
    Frames(1);
    EXPECT_TRUE(slow->inLoading()) << "the test needs a load that takes frames";
    EXPECT_TRUE(seen_.empty()) << "B is loaded but waits behind the slow panel";
    ASSERT_TRUE(RunUntil([&] { return slow->isOpened(); }));
    // The pass first starts both openings and then walks over the opened panels, giving each its
    // Opened event and callback together. This is why both Opening entries come first.
    EXPECT_EQ(SeenNames(),
              (std::vector<std::string>{"SlowPanel Opening", "PanelB Opening", "SlowPanel Opened",
                                        "slow(SlowPanel)", "PanelB Opened", "b(PanelB)"}));
    EXPECT_EQ(seen_.front().frame, seen_.back().frame) << "both open in the same pass";
    EXPECT_EQ(ui_->dynamicDepthPanelList(), (std::vector<std::shared_ptr<QPanel>>{slow, b}));
    EXPECT_LT(Depth(slow), Depth(b)) << "the first request stands below";
}

TEST_F(UIModuleFixture, ClosingAQueuedPanelCancelsItAndDropsItsCallbacks) {
    AddSlowTemplate();
    auto slow = Register<SlowPanel>();
    ASSERT_TRUE(ui_->OpenPanel<SlowPanel>(true, Callback("open")));
    // The panel is still loading, so there is no state to close; the request just leaves the
    // queue.
    ui_->ClosePanel<SlowPanel>(true, Callback("close"));
    EXPECT_FALSE(ui_->IsPanelWillOpened<SlowPanel>());
    ASSERT_TRUE(RunUntil([&] { return !slow->inLoading(); }));
    // The load runs to its end despite the cancelling. The extra frames would reveal a panel that
    // opens once its template has arrived.
    Frames(3);
    EXPECT_TRUE(seen_.empty()) << "it never opens, and neither callback runs";
    EXPECT_TRUE(slow->isClosed());
    EXPECT_TRUE(ui_->PendingOpenCallBackPanels().empty());
    EXPECT_TRUE(ui_->PendingCloseCallBackPanels().empty());

    // A later request opens it normally.
    ASSERT_TRUE(ui_->OpenPanel<SlowPanel>(true, Callback("again")));
    ASSERT_TRUE(RunUntil([&] { return slow->isOpened(); }));
    Frames(1);
    // The callback "open" from the cancelled request does not return with the new one.
    EXPECT_EQ(SeenNames(),
              (std::vector<std::string>{"SlowPanel Opening", "SlowPanel Opened", "again(SlowPanel)"}));
}

TEST_F(UIModuleFixture, ReopeningAClosingPanelFinishesTheCloseFirstAndDeliversItsCallbacks) {
    auto a = Register<PanelA>();
    ui_->OpenPanel<PanelA>(true);
    Frames(1);
    ui_->ClosePanel<PanelA>(false, Callback("close"));
    Frames(1);
    // A precondition: had the animation already ended, the reopening below would find a closed
    // panel and test something else.
    ASSERT_TRUE(a->requestClosed()) << "still in its closing animation";
    seen_.clear();
    ASSERT_TRUE(ui_->OpenPanel<PanelA>(true, Callback("open")));
    // No frame has run since the request, so the rest of the close was delivered by OpenPanel
    // itself. The new opening waits for the next pass.
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"PanelA Closed", "close(PanelA)"}))
        << "the close is finished inside the new open";
    EXPECT_FALSE(a->requestClosed());
    Frames(1);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"PanelA Closed", "close(PanelA)", "PanelA Opening",
                                                     "PanelA Opened", "open(PanelA)"}));
}

TEST_F(UIModuleFixture, ClosingAnOpeningPanelDeliversItsOpeningFirst) {
    auto a = Register<PanelA>();
    ui_->OpenPanel<PanelA>(false, Callback("open"));
    Frames(1);
    ASSERT_TRUE(a->requestOpened());
    // The opening must be finished and reported first, so that a listener sees no Closing without
    // an Opened before it. Closed and the close callback follow in the next pass.
    ui_->ClosePanel<PanelA>(true, Callback("close"));
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"PanelA Opening", "PanelA Opened", "open(PanelA)",
                                                     "PanelA Closing"}));
    Frames(1);
    EXPECT_EQ(SeenNames().back(), "close(PanelA)");
    EXPECT_TRUE(ui_->dirveList().empty()) << "a closed panel is no longer driven";
    EXPECT_FALSE(ui_->IsPanelWillOpened(a));
}

TEST_F(UIModuleFixture, LevelsAndCameraDepthsOfTwoDynamicAndOneFixedPanel) {
    auto a = Register<PanelA>();
    auto fixed = Register<FixedPanel>();
    auto b = Register<PanelB>();
    auto c = Register<PanelC>();
    ui_->OpenPanel<PanelA>(true);
    ui_->OpenPanel<FixedPanel>(true);
    Frames(1);
    // The dynamic panel has level 1 and the fixed one level 2: 20 + 4 = 24 and 20 + 8 = 28.
    EXPECT_EQ(Depth(a), 24);
    EXPECT_EQ(Depth(fixed), 28);
    // B goes in between, at level 2, and pushes the fixed panel to level 3 although that one was
    // opened earlier.
    ui_->OpenPanel<PanelB>(true);
    Frames(1);
    // Level n: depth 20 + 4n, camera at z = -200 (n + 1); the fixed panel stays on top.
    EXPECT_EQ(Depth(a), 24);
    EXPECT_EQ(Depth(b), 28);
    EXPECT_EQ(Depth(fixed), 32);
    // Levels 1, 2 and 3 give -200 x 2, -200 x 3 and -200 x 4.
    EXPECT_FLOAT_EQ(CameraZ(a), -400);
    EXPECT_FLOAT_EQ(CameraZ(b), -600);
    EXPECT_FLOAT_EQ(CameraZ(fixed), -800);

    // Closing does not renumber; the next open does.
    ui_->ClosePanel<PanelA>(true);
    Frames(1);
    EXPECT_EQ(Depth(a), 20) << "a closed panel's camera is parked";
    EXPECT_EQ(Depth(b), 28);
    ui_->OpenPanel<PanelC>(true);
    Frames(1);
    // Opening C renumbers what is still open: B drops from level 2 to 1, C takes 2, and the fixed
    // panel keeps level 3.
    EXPECT_EQ(Depth(b), 24);
    EXPECT_EQ(Depth(c), 28);
    EXPECT_EQ(Depth(fixed), 32);
}

TEST_F(UIModuleFixture, TopOfTheStackWithAndWithoutFixedPanels) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    auto fixed = Register<FixedPanel>();
    EXPECT_EQ(ui_->GetTopPanel(), nullptr);
    EXPECT_FALSE(ui_->IsPanelOnTop(a));
    ui_->OpenPanel<PanelA>(true);
    ui_->OpenPanel<FixedPanel>(true);
    // Opened last, so it heads the dynamic panels, yet it is not opened. That tells the cases with
    // and without requestOpened apart.
    ui_->OpenPanel<PanelB>(false);  // still opening after one frame
    Frames(1);
    const std::vector<std::shared_ptr<QPanel>> noFixed{fixed}, noB{b};
    struct Case {
        const char* what;
        std::shared_ptr<QPanel> target;
        bool containFixDepth;
        const std::vector<std::shared_ptr<QPanel>>* exclude;
        bool requestOpened;
        bool expected;
    };
    // With the fixed group counted, the top is the fixed panel; leaving it out or excluding it
    // makes B the top, and excluding B makes it A.
    const Case cases[] = {
        {"a fixed panel covers every dynamic one", b, true, nullptr, false, false},
        {"the fixed panel is the top", fixed, true, nullptr, true, true},
        {"without the fixed group the last dynamic one", b, false, nullptr, false, true},
        {"...but it must be opened when asked", b, false, nullptr, true, false},
        {"the excluded fixed panel does not count", b, true, &noFixed, false, true},
        {"excluding the top dynamic one", a, false, &noB, true, true},
        {"no target", nullptr, true, nullptr, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui_->IsPanelOnTop(c.target, c.containFixDepth, c.exclude, c.requestOpened), c.expected)
            << c.what;
    EXPECT_EQ(ui_->GetTopPanel(), fixed);
    // GetTopPanel does not ask for a finished opening, so it returns B in the middle of its
    // animation.
    EXPECT_EQ(ui_->GetTopPanel(&noFixed), b);
    EXPECT_EQ(ui_->GetTopPanel(nullptr, false), b);
}

TEST_F(UIModuleFixture, FocusBringsAnOpenDynamicPanelToTheTopAndIgnoresTheRest) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    auto c = Register<PanelC>();
    auto fixed = Register<FixedPanel>();
    ui_->OpenPanel<PanelA>(true);
    ui_->OpenPanel<PanelB>(true);
    ui_->OpenPanel<FixedPanel>(true);
    Frames(1);
    using List = std::vector<std::shared_ptr<QPanel>>;
    // Four requests that must all change nothing; the list is compared once, after the last of
    // them.
    ui_->FocusPanel<PanelC>();  // not open
    ui_->FocusPanel<FixedPanel>();
    ui_->FocusPanel<PanelB>();  // already last
    ui_->FocusPanel<Unregistered>();
    EXPECT_EQ(ui_->dynamicDepthPanelList(), (List{a, b}));
    EXPECT_EQ(Depth(a), 24);
    // Takes effect inside the call: A moves to the end of the list and the depths are handed out
    // anew without a frame, with the fixed panel still at 32.
    ui_->FocusPanel<PanelA>();
    EXPECT_EQ(ui_->dynamicDepthPanelList(), (List{b, a}));
    EXPECT_EQ(Depth(b), 24);
    EXPECT_EQ(Depth(a), 28);
    EXPECT_EQ(Depth(fixed), 32);
    EXPECT_TRUE(ui_->IsPanelOnTop(a, false));
}

TEST_F(UIModuleFixture, ACallbackThatClosesAPanelAwaitingDeliveryInTheSameWalk) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    // Capturing by reference is fine here, as the callback runs in the Frames call below, while
    // the locals still exist.
    ui_->OpenPanel<PanelA>(true, [&](const std::shared_ptr<QPanel>&) {
        Note("open(PanelA)");
        // At this moment B has been opened in the same pass, but its Opened event and callback are
        // still due. ClosePanel delivers them before it starts closing, and the walk must not
        // deliver them again.
        ui_->ClosePanel<PanelB>(true, Callback("closeB"));
    });
    ui_->OpenPanel<PanelB>(true, Callback("openB"));
    Frames(1);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"PanelA Opening", "PanelB Opening", "PanelA Opened",
                                                     "open(PanelA)", "PanelB Opened", "openB(PanelB)",
                                                     "PanelB Closing", "PanelB Closed", "closeB(PanelB)"}))
        << "B's opening is delivered once, by the close, whose direct closing the same pass delivers";
    EXPECT_EQ(seen_.front().frame, seen_.back().frame);
    EXPECT_TRUE(a->isOpened());
    EXPECT_TRUE(b->isClosed());
}

TEST_F(UIModuleFixture, UnregisteredTypesAreWarnedAboutAndChangeNothing) {
    EXPECT_FALSE(ui_->OpenPanel<Unregistered>(true, Callback("open")));
    // The message holds the full type name, so the expected text depends on the name of this
    // namespace.
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "uimoduletest::Unregistered,未注册，无法打开!"));
    ui_->ClosePanel<Unregistered>(true);
    EXPECT_TRUE(
        log().Contains(platform::LogLevel::Warning, "关闭一个未注册的界面,uimoduletest::Unregistered"));
    // The cast picks the overload taking a single type; its message has no name to add.
    ui_->ClosePanel(static_cast<platform::Type>(nullptr), true);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "关闭一个未注册的界面!"));
    ui_->TogglePanel(&Unregistered::StaticType(), true);
    Frames(1);
    EXPECT_TRUE(seen_.empty());
    // Closing a registered panel that is neither open nor queued: silently nothing.
    Register<PanelA>();
    // The close callback is dropped as well, since no close takes place that could deliver it.
    ui_->ClosePanel<PanelA>(true, Callback("close"));
    Frames(1);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(UIModuleFixture, TogglingOpensAndClosesTheSamePanel) {
    auto a = Register<PanelA>();
    ui_->TogglePanel<PanelA>(true);
    Frames(1);
    EXPECT_TRUE(a->isOpened());
    // The same toggle through the type pointer instead of the template argument; both must act on
    // the one registered panel.
    ui_->TogglePanel(&PanelA::StaticType(), true);
    Frames(1);
    EXPECT_TRUE(a->isClosed());
    EXPECT_FALSE(ui_->IsPanelWillOpened(a));
}

// Adds Initialize, which registers the built-in panels. The tests on the plain fixture do without
// it and see only the panels they register.
class UIModuleInitTest : public UIModuleFixture {
protected:
    void SetUp() override {
        UIModuleFixture::SetUp();
        ui_->Initialize();
    }
};

TEST_F(UIModuleInitTest, RegistersTheLoadingPanelsAtDepth1000AndTheDiagnosticsPanel) {
    auto first = ui_->GetPanel<qelto::QFirstLoadingPanel>();
    auto other = ui_->GetPanel<qelto::QOtherLoadingPanel>();
    ASSERT_TRUE(first && other && ui_->GetPanel<qelto::QGMPanel>());
    EXPECT_EQ(first->fixDepth(), 1000);
    EXPECT_EQ(first->templateName(), "first_loading_panel");
    EXPECT_EQ(other->templateName(), "other_loading_panel");
    // The first loading panel stands above a fixed panel opened after it.
    auto fixed = Register<FixedPanel>();
    ui_->OpenPanel<qelto::QFirstLoadingPanel>(true);
    Frames(1);
    ui_->OpenPanel<FixedPanel>(true);
    Frames(1);
    EXPECT_GT(Depth(first), Depth(fixed));
    EXPECT_TRUE(ui_->IsPanelOnTop(first));
}

TEST_F(UIModuleInitTest, ClosingManySkipsTheLoadingPanelsAndDestructionDestroysThemUnclosed) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    auto first = ui_->GetPanel<qelto::QFirstLoadingPanel>();
    ui_->OpenPanel<PanelA>(true);
    ui_->OpenPanel<PanelB>(true);
    ui_->OpenPanel<qelto::QFirstLoadingPanel>(true);
    Frames(1);
    using Types = std::vector<platform::Type>;
    // With false the list names the panels to close. The loading panel is skipped although it is
    // listed.
    ui_->ClosePanel(Types{&PanelB::StaticType(), &qelto::QFirstLoadingPanel::StaticType()}, false);
    EXPECT_TRUE(b->requestClosed());
    EXPECT_TRUE(first->isOpened());
    // With true the list names the panels to keep, so A stays open; the loading panel stays open
    // too without being listed.
    ui_->ClosePanel(Types{&PanelA::StaticType()}, true);  // every type but A
    EXPECT_TRUE(a->isOpened());
    EXPECT_TRUE(first->isOpened());
    // An empty list to keep means closing everything except the loading panels. The close is
    // animated, so A is only on its way to closed here.
    ui_->ClosePanel(Types{}, true);
    EXPECT_TRUE(a->requestClosed());

    // Cleared so that the check below sees only events from the destruction; a close event for the
    // loading panel would carry its type name.
    seen_.clear();
    ui_->DoDestroy();
    for (const auto& s : SeenNames()) EXPECT_EQ(s.find("QFirstLoadingPanel"), std::string::npos) << s;
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_TRUE(a->isDestroyed());
}

TEST_F(UIModuleInitTest, TabOpensAndClosesTheDiagnosticsPanelDirectlyInADeveloperRunOnly) {
    auto gui = platform::GuiSystem::Install(engine());
    auto gm = ui_->GetPanel<qelto::QGMPanel>();
    gui->PressKey(platform::KeyCode::Tab);
    // Two frames, because an opening takes two passes: one to see the key and queue the panel, one
    // to open it. A single frame would prove less.
    Frames(2);
    EXPECT_FALSE(ui_->IsPanelWillOpened(gm)) << "a player's run has no diagnostics key";

    qelto::QUIModule::developerRun = true;
    // The flag is static and outlives this test, so a local object resets it however the test is
    // left.
    struct Restore {
        ~Restore() { qelto::QUIModule::developerRun = false; }
    } restore;
    gui->PressKey(platform::KeyCode::Tab);
    Frames(1);
    EXPECT_TRUE(ui_->IsPanelWillOpened(gm)) << "queued by the pass that saw the key";
    Frames(1);  // the key goes up; the queued panel opens directly
    EXPECT_TRUE(gm->isOpened());
    EXPECT_FALSE(gm->requestOpened());
    // Closing needs just one pass: it starts directly when the key is seen, and the same pass
    // delivers its end.
    gui->PressKey(platform::KeyCode::Tab);
    Frames(1);
    EXPECT_TRUE(gm->isClosed());
    EXPECT_FALSE(ui_->IsPanelWillOpened(gm));
}

}  // namespace uimoduletest
