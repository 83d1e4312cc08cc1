// The screen suite's entry and the screens it registers, opened and closed through the UI module.
#include "tests/game/screens/ScreenFixture.h"

namespace screens_test {

QREGISTER(ScreenEntry);
QREGISTER(ScreenUIModule);

namespace {

// Images of the screen's content left without a sprite (their path under the content).
std::vector<std::string> Unpainted(const qelto::QPanel& panel) {
    std::vector<std::string> out;
    for (auto* image : panel.sceneobject()->GetComponentsInChildren<platform::Image>(true))
        if (!image->sprite()) out.push_back(image->gameObject()->Path());
    return out;
}

TEST_F(ScreenFixture, EachScreenOfThisSuiteOpensWithItsViewAndEveryImagePainted) {
    Launch();
    EXPECT_EQ(ScreenEntry::launches(), 1);
    auto home = OpenNow<MHomePanel>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->MV);
    EXPECT_TRUE(home->spriteAtlas()) << "the panel atlas is loaded while open";
    EXPECT_EQ(Unpainted(*home), std::vector<std::string>{}) << "every image gets its sprite from some atlas";
    ASSERT_TRUE(CloseNow<MHomePanel>());
    EnterGameScene();
    auto card = OpenNow<MGameStartPanel>({GameStartMsg(10001)});
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->MV);
    EXPECT_EQ(Unpainted(*card), std::vector<std::string>{});
    ASSERT_TRUE(CloseNow<MGameStartPanel>());
    auto choice =
        OpenNow<MChoosePanel>({ChooseMsg(Mod<MLevelModule>()->getGameDataByKey(10003), controller_)});
    ASSERT_TRUE(choice);
    EXPECT_EQ(Unpainted(*choice), std::vector<std::string>{});
    ASSERT_TRUE(CloseNow<MChoosePanel>());
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "界面模板加载失败"));
}

}  // namespace
}  // namespace screens_test
