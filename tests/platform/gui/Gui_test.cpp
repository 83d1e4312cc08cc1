/*
 * Drives an immediate-mode GUI without a screen: a probe component draws controls in the GUI pass,
 * and a headless backend records what was drawn and feeds in input. A test sets the probe's draw
 * function, steps frames, then queues presses, typed text, toggles or scrolling on the recorder;
 * the next pass delivers them as return values of the controls. Because the caller holds the
 * state, the lambdas must store what is returned. Layout, styles, key events and unbalanced groups
 * are checked from the records of the last pass.
 */
#include "platform/gui/Gui.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/GameObject.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"
#include "platform/gui/Keys.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Runs a drawing function in the GUI pass, and a probe in the frame pass.
class GuiProbe : public Component {
public:
    // Both functions are optional and tested before use, as an empty std::function would throw
    // when called; a test sets those it needs.
    std::function<void()> draw;
    std::function<void()> frame;
    void OnGuiPass() override {
        if (draw) draw();
    }
    void OnFrame() override {
        if (frame) frame();
    }
};

const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

class GuiTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gui_ = GuiSystem::Install(engine());
        rec_ = gui_->headless();
        ASSERT_NE(rec_, nullptr);
        probe_ = GameObject::Create("probe")->AddComponent<GuiProbe>();
    }
    std::shared_ptr<GuiSystem> gui_;
    // Plain pointer obtained from gui_, which does not keep the backend alive by itself.
    HeadlessGuiBackend* rec_ = nullptr;
    std::shared_ptr<GuiProbe> probe_;
};

TEST_F(GuiTest, ButtonPressedByLabelFiresOnceOnTheNextPass) {
    int pressed[2] = {0, 0};
    int other = 0;
    probe_->draw = [&] {
        for (int row = 0; row < 2; ++row) {
            Gui::BeginHorizontal();
            Gui::Label(row == 0 ? "金币" : "钻石");
            if (Gui::Button("Apply")) ++pressed[row];
            Gui::EndHorizontal();
        }
        if (Gui::Button("Close")) ++other;
    };
    // A first pass has to draw the buttons, as PressButton answers by what was last drawn.
    Frames(1);
    // Both rows use the same label, so the second argument picks one by position, counted from 0:
    // 1 is the second Apply.
    EXPECT_TRUE(rec_->PressButton("Apply", 1));
    EXPECT_EQ(pressed[1], 0);  // not before the pass
    Frames(1);
    EXPECT_EQ(pressed[0], 0);
    EXPECT_EQ(pressed[1], 1);
    EXPECT_EQ(other, 0);
    ASSERT_NE(rec_->Find(GuiRecordKind::Button, "Apply", 1), nullptr);
    EXPECT_TRUE(rec_->Find(GuiRecordKind::Button, "Apply", 1)->value);
    // The press was used up by one pass; further passes draw the button unpressed.
    Frames(3);
    EXPECT_EQ(pressed[1], 1);
    EXPECT_FALSE(rec_->Find(GuiRecordKind::Button, "Apply", 1)->value);

    // A label that is not drawn: reported at once, dropped with a warning after the next pass.
    EXPECT_FALSE(rec_->PressButton("Missing"));
    Frames(1);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "no button 'Missing'"));
    Frames(1);
    EXPECT_EQ(pressed[0] + pressed[1] + other, 1);
}

TEST_F(GuiTest, TextFieldTypedByTheLabelBeforeIt) {
    std::string coins = "100", account, archive = "old";
    probe_->draw = [&] {
        Gui::BeginHorizontal();
        Gui::Label("金币");
        // The returned text is assigned back, since the caller owns it; without that the next pass
        // would draw the old value again.
        coins = Gui::TextField(coins, {Gui::MinWidth(162)});
        Gui::EndHorizontal();
        Gui::BeginHorizontal(Gui::skin().box);
        Gui::Label("Facebook");
        account = Gui::TextField(account);
        Gui::EndHorizontal();
        Gui::SetNextControlName("import");
        archive = Gui::TextArea(archive, {Gui::MinHeight(60)});
    };
    Frames(1);
    EXPECT_EQ(rec_->Texts(GuiRecordKind::TextField), (std::vector<std::string>{"100", ""}));
    // A field is addressed by the label drawn before it or, as with import, by the control name
    // set just ahead of it.
    EXPECT_TRUE(rec_->TypeInto("Facebook", "1234567890"));
    EXPECT_TRUE(rec_->TypeInto("import", "{\"a\":1}"));
    Frames(1);
    EXPECT_EQ(coins, "100");
    EXPECT_EQ(account, "1234567890");
    EXPECT_EQ(archive, "{\"a\":1}");
    const GuiRecord* field = rec_->Find(GuiRecordKind::TextField, "1234567890");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->fieldLabel, "Facebook");
    EXPECT_EQ(rec_->Find(GuiRecordKind::TextArea, "{\"a\":1}")->rect.height, 60);
    // The edit sticks because the caller keeps the returned text.
    Frames(2);
    EXPECT_EQ(account, "1234567890");
    // By position among the fields of the pass.
    EXPECT_TRUE(rec_->TypeIntoField(0, "250"));
    // The pass holds two text fields and one text area, so position 7 is out of range and refused.
    EXPECT_FALSE(rec_->TypeIntoField(7, "x"));
    Frames(1);
    EXPECT_EQ(coins, "250");
    EXPECT_EQ(rec_->Find(GuiRecordKind::TextField, "250")->layout.minWidth, 162);
}

TEST_F(GuiTest, ToggleClickedByLabelFlipsOnce) {
    bool show = false;
    probe_->draw = [&] { show = Gui::Toggle(show, "查看本机存档备份"); };
    Frames(1);
    EXPECT_TRUE(rec_->ClickToggle("查看本机存档备份"));
    Frames(1);
    EXPECT_TRUE(show);
    // A click left in the queue would turn the toggle off again in these passes.
    Frames(2);
    EXPECT_TRUE(show);
    EXPECT_TRUE(rec_->Find(GuiRecordKind::Toggle, "查看本机存档备份")->value);
    rec_->ClickToggle("查看本机存档备份");
    Frames(1);
    EXPECT_FALSE(show);
}

TEST_F(GuiTest, AreaWithLabelsIsLaidOutAndRecordedInOrder) {
    const Rect area{54, 96, 432, 768};
    probe_->draw = [&] {
        Gui::BeginArea(area, "User ID=u1", Gui::skin().GetStyle("window"));
        Gui::Label("当前完整有的资源批次:3");
        Gui::BeginHorizontal();
        Gui::Space(20);
        Gui::SetContentColor(kRed);
        Gui::Button("bundle,use count=1", Gui::skin().GetStyle("box"));
        Gui::SetContentColor(kWhite);
        Gui::FlexibleSpace();
        Gui::Button("载入", {Gui::MinWidth(54)});
        Gui::EndHorizontal();
        Gui::Label("after");
        Gui::EndArea();
        Gui::SetContentColor(kRed);  // left red: the next pass starts white again
    };
    // The second pass is the one examined, so it shows whether the red left behind by the first
    // one leaks into the first label.
    Frames(2);
    const auto& r = rec_->lastPass();
    std::vector<GuiRecordKind> kinds;
    for (const auto& x : r) kinds.push_back(x.kind);
    using K = GuiRecordKind;
    ASSERT_EQ(kinds, (std::vector<K>{K::Area, K::Label, K::Horizontal, K::Space, K::Button, K::FlexibleSpace,
                                     K::Button, K::EndHorizontal, K::Label, K::EndArea}))
        << rec_->Dump();

    EXPECT_EQ(r[0].text, "User ID=u1");
    EXPECT_EQ(r[0].style, "window");
    EXPECT_EQ(r[0].rect, area);
    // Inside the window's frame (6 px sides, 20 px title), stretched across in the column.
    EXPECT_EQ(r[1].rect.x, 60);
    EXPECT_EQ(r[1].rect.y, 116);
    // The area's 432 less 6 on both sides gives 420; the origin is 54 + 6 = 60 across and 96 + 20
    // = 116 down.
    EXPECT_EQ(r[1].rect.width, 420);
    EXPECT_EQ(r[1].depth, 1);
    EXPECT_EQ(r[1].color, kWhite);
    // The row: 20 px in, the coloured box button, then the flexible space pushes "载入" to the right edge.
    EXPECT_EQ(r[4].rect.x, 80);
    EXPECT_EQ(r[4].style, "box");
    EXPECT_EQ(r[4].color, kRed);
    EXPECT_EQ(r[4].depth, 2);
    EXPECT_EQ(r[6].color, kWhite);
    EXPECT_GE(r[6].rect.width, 54);
    // The inner right edge of the area: 60 + 420 = 480.
    EXPECT_FLOAT_EQ(r[6].rect.x + r[6].rect.width, 480);
    EXPECT_GT(r[8].rect.y, r[4].rect.y + r[4].rect.height);
    EXPECT_EQ(rec_->Texts(K::Label), (std::vector<std::string>{"当前完整有的资源批次:3", "after"}));
}

TEST_F(GuiTest, ScrollViewOffsetsItsContent) {
    Vector2 scroll{0, 0};
    probe_->draw = [&] {
        Gui::BeginArea(Rect{0, 0, 200, 300});
        scroll = Gui::BeginScrollView(scroll, {Gui::Width(200), Gui::Height(100)});
        for (int i = 0; i < 10; ++i) Gui::Label("row " + std::to_string(i));
        Gui::EndScrollView();
        Gui::EndArea();
    };
    Frames(1);
    float y0 = rec_->Find(GuiRecordKind::Label, "row 0")->rect.y;
    // Record 0 is the area, so the scroll view is record 1. The pointer is read before the next
    // frame, when the pass is recorded afresh.
    const GuiRecord* view = &rec_->lastPass()[1];
    EXPECT_EQ(view->rect.height, 100);
    EXPECT_GT(view->contentSize.y, 100);
    EXPECT_TRUE(rec_->ScrollTo(0, {0, 40}));
    Frames(1);
    EXPECT_EQ(scroll, (Vector2{0, 40}));
    // Scrolling down by 40 moves the content up by the same amount in the recorded rectangles.
    EXPECT_FLOAT_EQ(rec_->Find(GuiRecordKind::Label, "row 0")->rect.y, y0 - 40);
}

TEST_F(GuiTest, KeyEventsReachThePassAndTheKeyboardOnePerFrame) {
    std::vector<std::string> seen;
    bool altHeld = false;
    bool tabDown = false;
    probe_->frame = [&] {
        tabDown = Keyboard::GetKeyDown(KeyCode::Tab);
        altHeld = Keyboard::GetKey(KeyCode::LeftAlt);
    };
    probe_->draw = [&] {
        const GuiEvent& e = Gui::currentEvent();
        if (e.isKey())
            seen.push_back(std::string(e.type == GuiEventType::KeyDown ? "down " : "up ") +
                           KeyCodeName(e.keyCode));
    };
    // Three events are now queued, since PressKey amounts to a down and an up. They are handed out
    // one per frame: Alt down, Tab down, Tab up. That is why Tab counts as down just in the second
    // frame while Alt stays held throughout.
    gui_->KeyDown(KeyCode::LeftAlt);
    gui_->PressKey(KeyCode::Tab);
    Frames(1);
    EXPECT_TRUE(altHeld);
    EXPECT_FALSE(tabDown);
    Frames(1);
    EXPECT_TRUE(tabDown);
    EXPECT_TRUE(altHeld);
    Frames(1);
    EXPECT_FALSE(tabDown);
    EXPECT_FALSE(Keyboard::GetKey(KeyCode::Tab));
    gui_->KeyUp(KeyCode::LeftAlt);
    // The first frame takes the Alt release; the second has no key left, so the last event is a
    // plain Repaint.
    Frames(2);
    EXPECT_FALSE(altHeld);
    EXPECT_EQ(seen, (std::vector<std::string>{"down LeftAlt", "down Tab", "up Tab", "up LeftAlt"}));
    EXPECT_EQ(rec_->lastEvent().type, GuiEventType::Repaint);
}

TEST_F(GuiTest, UnbalancedGroupsAreClosedAndStrayEndsIgnored) {
    probe_->draw = [&] {
        Gui::EndHorizontal();  // nothing open
        Gui::BeginArea(Rect{0, 0, 100, 100}, "a");
        Gui::BeginScrollView({0, 0});
        Gui::BeginHorizontal();
        Gui::EndArea();  // closes the two inside it too
        Gui::BeginArea(Rect{0, 0, 100, 100}, "b");
        Gui::BeginHorizontal();
        // pass ends with both open
    };
    Frames(1);
    using K = GuiRecordKind;
    std::vector<K> kinds;
    for (const auto& x : rec_->lastPass()) kinds.push_back(x.kind);
    // The stray EndHorizontal leaves no record, and groups closed on the caller's behalf get their
    // End records from the innermost outwards.
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Area, K::ScrollView, K::Horizontal, K::EndHorizontal, K::EndScrollView,
                              K::EndArea, K::Area, K::Horizontal, K::EndHorizontal, K::EndArea}));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "EndHorizontal without a matching Begin"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "left open at the end of the pass"));
}

TEST_F(GuiTest, CallsOutsideThePassDoNothing) {
    Frames(1);
    EXPECT_FALSE(Gui::InPass());
    // Outside a pass a control hands back its input: a button is not pressed, while text and
    // toggle keep the value given. The three calls share one log line.
    EXPECT_FALSE(Gui::Button("x"));
    EXPECT_EQ(Gui::TextField("keep"), "keep");
    EXPECT_TRUE(Gui::Toggle(true, "t"));
    EXPECT_EQ(log().Count("only taken inside the GUI pass"), 1);  // once per frame
    // A test may open a pass by hand.
    rec_->PressButton("x");
    gui_->BeginPass();
    EXPECT_TRUE(Gui::Button("x"));
    gui_->EndPass();
    EXPECT_EQ(rec_->Texts(GuiRecordKind::Button), std::vector<std::string>{"x"});
}

TEST_F(GuiTest, SkinStylesByName) {
    EXPECT_EQ(Gui::skin().GetStyle("window").name, "window");
    // Comparing addresses shows that the lookup ignores case and returns the skin's own style, not
    // a copy.
    EXPECT_EQ(&Gui::skin().GetStyle("Box"), &Gui::skin().box);
    EXPECT_EQ(Gui::skin().GetStyle("fancy").name, "none");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Unable to find style 'fancy' in skin"));
    // A style made by hand keeps its text colour and size on the record.
    GuiStyle fps;
    fps.name = "fps";
    fps.fontSize = 40;
    fps.normal.textColor = kRed;
    // An explicit rectangle bypasses the layout, so the record must hold it unchanged.
    probe_->draw = [&] { Gui::Label(Rect{0, 920, 160, 40}, "FPS: 60", fps); };
    Frames(1);
    const GuiRecord* label = rec_->Find(GuiRecordKind::Label, "FPS: 60");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, (Rect{0, 920, 160, 40}));
    EXPECT_EQ(label->fontSize, 40);
    EXPECT_EQ(label->style, "fps");
}

// No set-up installs a GuiSystem here, so the Button call in the first step has to do it.
TEST(GuiInstallTest, FirstCallInAPassInstallsTheRecorder) {
    Engine engine;
    auto probe = GameObject::Create("p")->AddComponent<GuiProbe>();
    // Starts as true so that the later check for false proves the draw function ran.
    bool pressed = true;
    probe->draw = [&] { pressed = Gui::Button("go"); };
    engine.Step();
    ASSERT_NE(GuiSystem::Find(), nullptr);
    auto* rec = GuiSystem::Find()->headless();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Texts(GuiRecordKind::Button), std::vector<std::string>{"go"});
    EXPECT_FALSE(pressed);
    rec->PressButton("go");
    engine.Step();
    EXPECT_TRUE(pressed);
}

TEST(KeyCodeTest, NamesRoundTrip) {
    struct Case {
        KeyCode key;
        const char* name;
        int value;
    } cases[] = {{KeyCode::Tab, "Tab", 9},        {KeyCode::LeftAlt, "LeftAlt", 308},
                 {KeyCode::A, "A", 97},           {KeyCode::Z, "Z", 122},
                 {KeyCode::Alpha7, "Alpha7", 55}, {KeyCode::F12, "F12", 293},
                 {KeyCode::Escape, "Escape", 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.key), c.value);
        EXPECT_STREQ(KeyCodeName(c.key), c.name);
        KeyCode back = KeyCode::None;
        EXPECT_TRUE(KeyCodeFromName(c.name, back));
        EXPECT_EQ(back, c.key);
    }
    KeyCode k;
    EXPECT_FALSE(KeyCodeFromName("Hyper", k));
    // A number without a key falls back to the name of KeyCode::None.
    EXPECT_STREQ(KeyCodeName(static_cast<KeyCode>(5000)), "None");
}

}  // namespace
}  // namespace platform
