// The screen suite's entry and the screens it registers, opened and closed through the UI module.
#include "tests/game/screens/ScreenFixture.h"

namespace screens_test {

QREGISTER(ScreenEntry);
QREGISTER(ScreenUIModule);

namespace {

TEST_F(ScreenFixture, EachScreenOfThisSuiteOpensAndClosesWithItsView) {
    Launch();
    EXPECT_EQ(ScreenEntry::launches(), 1);
    auto home = OpenNow<MHomePanel>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->MV);
    EXPECT_TRUE(home->spriteAtlas()) << "the panel atlas is loaded while open";
    ASSERT_TRUE(CloseNow<MHomePanel>());
    EnterGameScene();
    auto card = OpenNow<MGameStartPanel>({GameStartMsg(10001)});
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->MV);
    ASSERT_TRUE(CloseNow<MGameStartPanel>());
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "界面模板加载失败"));
}

}  // namespace
}  // namespace screens_test
