#include "platform/desktop/ImGuiBackend.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace {

using platform::Gui;
using platform::Rect;

// Runs a GUI function in every GUI pass.
class GuiDrawer : public platform::Component {
    QTYPE(GuiDrawer, platform::Component)
public:
    std::function<void()> draw;
    void OnGuiPass() override {
        if (draw) draw();
    }
};

// Dear ImGui drawing into the off-screen frame, as the window run draws it after the scene.
class DesktopGuiTest : public desktoptest::OffscreenFixture {
protected:
    void SetUp() override {
        OffscreenFixture::SetUp();
        platform::ImGuiBackend::Options o;
        o.chineseGlyphs = false;  // a small atlas is enough here
        gui_ = std::make_shared<platform::ImGuiBackend>(nullptr, frame_->renderer(), o);
        platform::GuiSystem::Install(engine(), gui_);
        engine().AddSystem(renderer_.get());
        drawer_ = platform::GameObject::Create("gui")->AddComponent<GuiDrawer>();
    }
    void TearDown() override {
        engine().RemoveSystem(renderer_.get());
        drawer_.reset();
        // Dear ImGui's textures go before the renderer they belong to.
        platform::GuiSystem::Find()->SetBackend(std::make_shared<platform::HeadlessGuiBackend>());
        gui_.reset();
        OffscreenFixture::TearDown();
    }
    platform::PixelImage Shot() {
        platform::PixelImage img;
        EXPECT_TRUE(frame_->ReadLastFrame(img));
        return img;
    }

    std::shared_ptr<platform::ImGuiBackend> gui_;
    std::shared_ptr<GuiDrawer> drawer_;
};

TEST_F(DesktopGuiTest, AnAreaWithAButtonDrawsAndTakesAClick) {
    int pressed = 0;
    bool toggle = false;
    drawer_->draw = [&] {
        Gui::BeginArea(Rect{20, 20, 200, 120}, "Debug", Gui::skin().window);
        Gui::BeginHorizontal();
        if (Gui::Button("Apply", {Gui::Width(80), Gui::Height(30)})) ++pressed;
        toggle = Gui::Toggle(toggle, "Log");
        Gui::EndHorizontal();
        Gui::EndArea();
    };
    Frames(1);
    platform::PixelImage img = Shot();
    EXPECT_GT(img.CountDiffering(0x000000, 10, 20, 20, 200, 120), 200 * 120 / 2) << "the window is drawn";
    EXPECT_EQ(img.CountDiffering(0x000000, 0, 230, 150, 40, 300), 0) << "and nothing beyond it";
    EXPECT_GT(gui_->lastTriangles(), 0);

    // The button sits under the title bar at the window's padding: press and release on it.
    platform::Vector2 onButton{20 + 8 + 40, 20 + 19 + 4 + 15};
    gui_->SetMouse(onButton, false);
    Frames(1);
    EXPECT_TRUE(gui_->WantsMouse()) << "over a GUI window the game gets no touch";
    gui_->SetMouse(onButton, true);
    Frames(1);
    gui_->SetMouse(onButton, false);
    Frames(1);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(toggle);

    // Away from every window the mouse belongs to the game.
    gui_->SetMouse({200, 400}, false);
    Frames(2);
    EXPECT_FALSE(gui_->WantsMouse());
}

TEST_F(DesktopGuiTest, WidgetsOutsideAreasDoNotCoverTheScreen) {
    std::string typed;
    drawer_->draw = [&] {
        Gui::Label("FPS 60");
        typed = Gui::TextField("abc");
        Gui::Label(Rect{100, 300, 100, 20}, "fixed");
    };
    Frames(2);
    platform::PixelImage img = Shot();
    EXPECT_GT(img.CountDiffering(0x000000, 30, 0, 0, 120, 60), 10) << "the label and field at the top-left";
    EXPECT_GT(img.CountDiffering(0x000000, 30, 100, 300, 100, 20), 10) << "the fixed label at its place";
    EXPECT_EQ(typed, "abc");
    gui_->SetMouse({200, 450}, false);
    Frames(2);
    EXPECT_FALSE(gui_->WantsMouse());
}

TEST_F(DesktopGuiTest, ThePassStaysBalancedWhenItStopsEarly) {
    // Gui closes what a pass left open; Dear ImGui would abort on an unbalanced frame.
    drawer_->draw = [&] {
        Gui::BeginArea(Rect{0, 0, 100, 100});
        Gui::BeginScrollView({0, 0}, {Gui::Height(50)});
        Gui::BeginHorizontal();
        Gui::Label("left open");
    };
    Frames(3);
    drawer_->draw = nullptr;
    Frames(1);
    SUCCEED();
}

}  // namespace
