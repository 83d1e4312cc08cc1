// The screens' art as the screens use it: the sprites they swap by name are in their panel atlases, the
// skeletons have the animations and weapon skins they play, and texts in both languages render.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/anim/AnimationState.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/assets/Archive.h"
#include "platform/io/Files.h"
#include "tests/platform/desktop/DesktopTestKit.h"
#include "tools/pipeline/SkeletonContentBuild.h"
#include "tools/pipeline/UiContentBuild.h"

namespace {

namespace fs = std::filesystem;
using platform::PixelImage;

// The path is fixed at compile time from the source root, so the tests read the checked-in content
// whatever directory they run from.
const fs::path kContent = fs::path(ARCHERY_SOURCE_DIR) / "content";

// Packs the panel's loose PNGs and atlas.json in memory and then reads the packed bytes back, so a
// sprite counts as present only if it survives both steps. Failures use EXPECT because ASSERT
// cannot be used in a function that returns a value; callers must test the result for null.
std::shared_ptr<platform::SpriteAtlas> Atlas(const std::string& name) {
    fs::path dir = kContent / "sprites/uiproject" / name;
    std::string settings, bytes, error;
    platform::ReadFile((dir / "atlas.json").string(), settings);
    EXPECT_TRUE(platform::BuildSpriteAtlas(name, desktoptest::PngsIn(dir), settings, bytes, error))
        << name << ": " << error;
    auto atlas = platform::SpriteAtlas::FromBytes(bytes, &error);
    EXPECT_TRUE(atlas) << name << ": " << error;
    return atlas;
}

// Goes the same way as Atlas: the bundle is built in memory, opened as an archive and its asset
// loaded by the same name. The result is null when a step fails, so callers assert on it before
// use.
std::shared_ptr<platform::SkeletonData> Skeleton(const std::string& name) {
    fs::path dir = kContent / "skeletons/uiproject" / name;
    std::string json, bytes, error;
    EXPECT_TRUE(platform::ReadFile((dir / "skeleton.json").string(), json));
    EXPECT_TRUE(platform::BuildSkeletonBundle(name, json, desktoptest::PngsIn(dir), bytes, error))
        << name << ": " << error;
    auto archive = platform::LoadedArchive::Open(platform::Archive::Open(bytes, &error), name);
    // No expectation is raised here; the caller's own assertion on the null result makes the test
    // fail.
    if (!archive) return nullptr;
    auto asset = std::dynamic_pointer_cast<platform::SkeletonAsset>(archive->LoadAsset(name, &error));
    EXPECT_TRUE(asset) << name << ": " << error;
    return asset ? asset->data() : nullptr;
}

// One column of a sheet's CSV, by header name.
std::vector<std::string> Column(const std::string& sheet, const std::string& field) {
    std::string text;
    EXPECT_TRUE(platform::ReadFile((kContent / "sheets" / sheet).string(), text));
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> out;
    // A negative index means the header has not been read yet, so the first line is searched for
    // the field and later lines are taken as data.
    int index = -1;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        // Cells are cut at every comma with no handling of quotes, so the sheets read here must
        // not hold commas inside a cell at or before the wanted column. An empty last cell yields
        // nothing: "a,b," gives two cells, which is why a row may be shorter than the header and
        // is then skipped.
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (index < 0) {
            auto it = std::find(cells.begin(), cells.end(), field);
            EXPECT_NE(it, cells.end()) << sheet << " has no " << field;
            // The empty list returned for an unknown header also trips the callers' checks that
            // the names or skins are not empty.
            if (it == cells.end()) return out;
            index = static_cast<int>(it - cells.begin());
        } else if (index < static_cast<int>(cells.size())) {
            out.push_back(cells[index]);
        }
    }
    return out;
}

// The story's backdrop layers and both characters' three pages, for each of the two chapters.
std::vector<std::string> StorySprites() {
    // Gives 21 names: the arrows, then for each chapter four layers and three pages of two roles.
    // Page comes before chapter, so page "2_" of chapter "1" ends in "2_1".
    std::vector<std::string> names{"story_arrows"};
    for (const char* chapter : {"1", "2"}) {
        for (const char* layer : {"bg_wall_", "bg_vision_", "bg_qiao_", "bg_sky_"})
            names.push_back(std::string(layer) + chapter);
        for (const char* page : {"1_", "2_", "3_"})
            for (const char* role : {"role_baiyishuSheng", "role_cikexintiao"})
                names.push_back(std::string(role) + page + chapter);
    }
    return names;
}

// The GameStart and Choose names come from the sheets, so a new row is checked without touching
// this test, and fails if its picture is not in the atlas.
TEST(ScreenArtTest, SpritesTheScreensSwapByNameAreInTheirPanelAtlas) {
    struct Case {
        const char* atlas;
        std::vector<std::string> names;
    } cases[] = {
        {"Game", {"icon_idea", "icon_ads", "icon_cancelLineRed", "icon_cancelLineRed_deep"}},
        {"Over", {"icon_idea2", "icon_video"}},
        {"GameStart", Column("Scenemap.csv", "resPath")},
        {"Choose", Column("Prop.csv", "icon")},
        {"Common", {"btn_bg", "icon_close"}},
        {"Story", StorySprites()},
        {"LevelList", {"btn_greenS", "btn_yellowS", "icon_brown"}},
    };
    for (const Case& c : cases) {
        auto atlas = Atlas(c.atlas);
        ASSERT_TRUE(atlas) << c.atlas;
        // Without this, a column that came back empty would let the loop below pass without
        // checking a single sprite.
        EXPECT_FALSE(c.names.empty()) << c.atlas;
        for (const auto& name : c.names) EXPECT_TRUE(atlas->GetSprite(name)) << c.atlas << ": " << name;
    }
}

class SkeletonArtTest : public desktoptest::OffscreenFixture {
protected:
    // The skeleton on an overlay canvas, its origin at the given fraction of the screen, at `scale` pixels
    // per unit.
    std::shared_ptr<platform::SkeletonGraphic> Show(const std::shared_ptr<platform::SkeletonData>& data,
                                                    platform::Vector2 at, float scale) {
        // The canvas is kept in the fixture so that it stays alive after Show returns and the test
        // can destroy it. A test that calls Show again destroys the previous canvas first, or the
        // old skeleton would be drawn as well.
        canvas_ = uitest::MakeCanvas("overlay", nullptr);
        auto go = platform::GameObject::Create("skeleton", canvas_.object.get());
        go->SetLayer(platform::Layers::UI);
        auto graphic = go->AddComponent<platform::SkeletonGraphic>();
        graphic->SetScale(scale);
        graphic->SetSkeletonData(data);
        // Positions count from the centre with y upwards, so a fraction of 0.5 gives 0 and a y of
        // 0.1 gives -0.4 * kH, near the bottom edge.
        uitest::RectOf(go.get())->SetAnchoredPosition({(at.x - 0.5f) * kW, (at.y - 0.5f) * kH});
        Frames(1);
        return graphic;
    }
    // Plays the animation to its end and draws.
    PixelImage PlayToEnd(platform::SkeletonGraphic& g, const char* animation) {
        // Each call replaces what track 0 was playing and does not loop, so the pose left after
        // the last frame is the one drawn. An animation longer than the 60 frames would be caught
        // midway.
        g.state()->SetAnimation(0, animation, false);
        Frames(60);
        return Draw();
    }
    // Walks the size of the first picture, so both must have the same dimensions.
    static int Differing(const PixelImage& a, const PixelImage& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) n += desktoptest::Rgb(a, x, y) != desktoptest::Rgb(b, x, y);
        return n;
    }
    uitest::CanvasSet canvas_;
};

TEST_F(SkeletonArtTest, EveryWeaponSkinIsASkinOfTheBowTheHeroAndTheStuckArrow) {
    std::vector<std::string> skins = Column("Weapon.csv", "weaponSkin");
    ASSERT_FALSE(skins.empty());
    // Each drawn at a size where it fills a good part of the frame.
    const std::pair<const char*, float> cases[] = {{"HudBow", 40}, {"HomeHero", 40}, {"ArrowStuck", 200}};
    for (const auto& [name, scale] : cases) {
        auto data = Skeleton(name);
        ASSERT_TRUE(data) << name;
        auto graphic = Show(data, {0.5f, 0.3f}, scale);
        std::vector<PixelImage> pictures;
        for (const auto& skin : skins) {
            ASSERT_TRUE(data->FindSkin(skin)) << name << ": " << skin;
            // The skin has to be named before Initialize, which sets the player up again with it.
            graphic->player().SetInitialSkin(skin);
            graphic->player().Initialize();
            Frames(1);
            pictures.push_back(Draw());
            EXPECT_GT(pictures.back().CountDiffering(0, 0, 0, 0, kW, kH), 1500) << name << ": " << skin;
        }
        // Compares each skin with the one before it in sheet order, so a skin that draws like its
        // predecessor fails.
        for (size_t i = 1; i < pictures.size(); ++i)
            EXPECT_GT(Differing(pictures[i - 1], pictures[i]), 200)
                << name << ": " << skins[i] << " looks new";
        platform::GameObject::DestroyImmediate(canvas_.object);
        Frames(1);
    }
}

TEST_F(SkeletonArtTest, TheHudAnimationsMoveTheBowAndTheScope) {
    auto bow = Skeleton("HudBow");
    auto aim = Skeleton("HudAim");
    auto hero = Skeleton("HomeHero");
    auto stuck = Skeleton("ArrowStuck");
    ASSERT_TRUE(bow && aim && hero && stuck);
    EXPECT_TRUE(stuck->FindAnimation("arrow_hit"));
    for (const char* a : {"aim02", "end"}) EXPECT_TRUE(aim->FindAnimation(a)) << a;
    for (const char* a : {"arrow", "arrow_archery", "end"}) EXPECT_TRUE(bow->FindAnimation(a)) << a;
    for (const char* a : {"idle", "idle_loop"}) EXPECT_TRUE(hero->FindAnimation(a)) << a;

    // The bow rises into the lower half while drawing, looses the arrow (its long shaft leaves the upper
    // part of the bow's area) and goes down out of sight at the end.
    auto g = Show(bow, {0.5f, 0.1f}, 40);
    PixelImage drawn = PlayToEnd(*g, "arrow");
    const int lower = kH / 2;
    // Picture rows count from the top, so the area starting at row kH / 2 is the lower half. The
    // arguments are colour, tolerance, then x, y, width and height.
    EXPECT_GT(drawn.CountDiffering(0, 0, 0, lower, kW, kH - lower), 3000) << "the drawn bow shows";
    PixelImage loosed = PlayToEnd(*g, "arrow_archery");
    EXPECT_GT(Differing(drawn, loosed), 500);
    // Must follow the other two animations on the same graphic. Zero differing pixels also relies
    // on the empty frame being pure black.
    PixelImage lowered = PlayToEnd(*g, "end");
    EXPECT_EQ(lowered.CountDiffering(0, 0, 0, 0, kW, kH), 0) << "nothing left on screen";
    platform::GameObject::DestroyImmediate(canvas_.object);
    Frames(1);

    // The scope covers the screen dark around a clear view, and is gone after "end".
    g = Show(aim, {0.5f, 0.5f}, 30);
    PixelImage raised = PlayToEnd(*g, "aim02");
    // The bare background is black, so only the scope's own pixels, more than 8 away from black,
    // count towards the quarter of the screen, while the view in the middle stays exactly black.
    EXPECT_GT(raised.CountDiffering(0, 8, 0, 0, kW, kH), kW * kH / 4);
    EXPECT_EQ(desktoptest::RgbAt(raised, 0.5f, 0.4f), 0x000000u) << "the view inside the ring is clear";
    EXPECT_EQ(PlayToEnd(*g, "end").CountDiffering(0, 0, 0, 0, kW, kH), 0);
}

TEST_F(SkeletonArtTest, ChineseAndEnglishLinesRenderInTheDefaultFont) {
    ASSERT_TRUE(renderer_->hasFont());
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    struct Line {
        const char* text;
        float y;
    } lines[] = {{"开始游戏 第1关", 60}, {"Start Level 1", -60}};
    for (const Line& l : lines) {
        auto go = platform::GameObject::Create(l.text, canvas.object.get());
        auto text = go->AddComponent<platform::Text>();
        uitest::RectOf(go.get())->SetSizeDelta({260, 60});
        uitest::RectOf(go.get())->SetAnchoredPosition({0, l.y});
        text->SetFontSize(32);
        text->SetAlignment(platform::TextAnchor::MiddleCenter);
        text->SetColor({1, 1, 1, 1});
        text->SetText(l.text);
    }
    Frames(1);
    PixelImage img = Draw();
    for (const Line& l : lines) {
        // Turns the centre-based, upward y into the top row of the 60-high box: 60 gives kH / 2 -
        // 90 and -60 gives kH / 2 + 30. The two areas do not overlap, so each line must show its
        // own glyphs.
        const int y0 = kH / 2 - static_cast<int>(l.y) - 30;
        EXPECT_GT(img.CountDiffering(0, 40, kW / 2 - 130, y0, 260, 60), 500) << l.text;
    }
}

}  // namespace
