// The game's entry over the shipped install package: its modules and their orders, launch completion into the
// game scene and the first screens, the frame rate, an unreadable save and a failed scene load.
#include "game/progression/MEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "framework/resources/QSceneLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QAudio.h"
#include "framework/services/QAudioModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MGuideModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MUIModule.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "tests/game/progression/EntryFixture.h"

namespace entry_test {

using archery::MArchive;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Records each launch step by name, with what the screens and the bridge looked like just before it.
struct StepRecord {
    std::string name;
    bool guideOpen = false;
    bool firstLoadingOpen = false;
    size_t initInfoCalls = 0;
};
// The launch is started by class name, so a test cannot hand the spy a list of its own; this
// shared one takes its place. Being static, it outlives a test, and the fixture has to empty it.
std::vector<StepRecord>& Steps() {
    static std::vector<StepRecord> steps;
    return steps;
}

class SpyEntry : public archery::MEntry {
    QTYPE(SpyEntry, archery::MEntry)
protected:
    // The record is stored before the real step runs, so record i describes what steps 0 to i-1
    // left behind. To see the effect of step i, a test compares records i and i+1.
    void RunLaunchStep(const char* name, const std::function<void()>& step) override {
        StepRecord record{name};
        if (auto ui = qelto::Q::UIModule()) {
            record.guideOpen = ui->IsPanelWillOpened<archery::MGuidePanel>();
            record.firstLoadingOpen = ui->IsPanelWillOpened<qelto::QFirstLoadingPanel>();
        }
        // With no UI module or engine the record keeps its defaults, false and 0. The counts
        // expected further down, 0 and then 1, need Install to return the recorder that already
        // holds the earlier calls.
        if (auto* engine = platform::Engine::Current())
            record.initInfoCalls =
                platform::RecordingNativeBridge::Install(*engine)->CallsTo("OnInitInfo").size();
        Steps().push_back(record);
        // The base has to be called: it does the real work of the step, and without it the launch
        // would be recorded but no screen would open.
        MEntry::RunLaunchStep(name, step);
    }
};
QREGISTER(SpyEntry);

// Must match the namespace and class name registered above, since StartLaunch finds the spy by
// this text and the compiler cannot check it.
const char* const kSpyEntry = "entry_test::SpyEntry";

std::vector<std::string> StepNames() {
    std::vector<std::string> names;
    for (const auto& s : Steps()) names.push_back(s.name);
    return names;
}

class MEntryTest : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        Steps().clear();
    }
    void TearDown() override {
        EntryFixture::TearDown();
        // Cleared after the base has torn down, so steps recorded during the teardown are dropped
        // too.
        Steps().clear();
    }
    std::string ArchiveKey() const {
        return qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
    }
};

template <class... T>
std::vector<platform::Type> Types() {
    // The pack expands in the order of the template arguments, so the order in which the modules
    // are written is the order compared.
    return {&T::StaticType()...};
}

// The two lists differ in one place. MUIModule is sixth in the drive order, behind
// QSceneLoadModule and QSceneModule, but fourth in the initialisation order, ahead of both; the
// other nineteen keep the same relative order in both lists.
TEST_F(MEntryTest, RegistersTwentyModulesWithTheGameUIModuleInitialisedFourth) {
    auto* entry = StartLaunch();
    ASSERT_TRUE(entry);
    // The orders are read once the entry reports itself initialised, not straight after the launch
    // has started.
    ASSERT_TRUE(RunUntil([&] { return entry->initialized(); }));

    using namespace archery;
    using namespace qelto;
    // Drive order: the replacing UI module goes to the end of the framework's list.
    EXPECT_THAT(entry->typesList(),
                ElementsAreArray(
                    Types<QLoadModule, QCallBackModule, QAudioModule, QSceneLoadModule, QSceneModule,
                          MUIModule, MArchive, MWeaponModule, MLevelModule, MItemModule, MstandbyTaskModule,
                          MTimeModule, MTTsdkModule, MOpenModule, RangersSDKModule, MGuideModule,
                          MOnlineGiftModule, UmbrellaModule, MDailyLoginModule, MStatisticsModule>()));
    // Initialisation order: it takes the place of the module it replaced.
    EXPECT_THAT(
        entry->initializeOrder(),
        ElementsAreArray(
            Types<QLoadModule, QCallBackModule, QAudioModule, MUIModule, QSceneLoadModule, QSceneModule,
                  MArchive, MWeaponModule, MLevelModule, MItemModule, MstandbyTaskModule, MTimeModule,
                  MTTsdkModule, MOpenModule, RangersSDKModule, MGuideModule, MOnlineGiftModule,
                  UmbrellaModule, MDailyLoginModule, MStatisticsModule>()));
    int uiModules = 0;
    // Is() also accepts derived types, so MUIModule counts as a QUIModule. A total of 2 would mean
    // that the framework's own module was still listed beside its replacement.
    for (auto type : entry->typesList()) uiModules += type->Is(QUIModule::StaticType()) ? 1 : 0;
    EXPECT_EQ(uiModules, 1);
    auto ui = Q::UIModule();
    EXPECT_TRUE(std::dynamic_pointer_cast<MUIModule>(ui)) << "lookups by the framework type find the game's";
    EXPECT_EQ(entry->GetModule<QUIModule>(), ui);
    EXPECT_EQ(Q::ArchiveModule(), entry->GetModule<MArchive>()) << "the save is the game's, not a fallback";
    // Types are compared by address, which works because StaticType() returns a reference to the
    // one object of that type.
    EXPECT_EQ(GameScene::InLevelPanelType(), &MGamePanel::StaticType());
}

TEST_F(MEntryTest, LaunchCompletionInitialisesInOrderThenOpensTheFirstScreens) {
    StartLaunch(kSpyEntry);
    ASSERT_TRUE(RunUntilTop<archery::MStoryPanel>());
    Frames(2);

    EXPECT_THAT(StepNames(), ElementsAreArray(std::vector<std::string>{"RangersSDKModule.Init",
                                                                       "MWeaponModule.Init",
                                                                       "MLevelModule.Init",
                                                                       "MItemModule.Init",
                                                                       "MstandbyTaskModule.Init",
                                                                       "MOnlineGiftModule.Init",
                                                                       "UmbrellaModule.Init",
                                                                       "MDailyLoginModule.Init",
                                                                       "MTTsdkModule.InitAllAD",
                                                                       "MGuideModule.InitAfterLaunch",
                                                                       "MOpenModule.InitAndAdjustOpenDatas",
                                                                       "MArchive.DoWhenPlayerLoginGame",
                                                                       "MStatisticsModule.MSendUserData",
                                                                       "Q.Launch2Scene",
                                                                       "MGuidePanel.Open",
                                                                       "MStoryPanel.Open",
                                                                       "RangersSDKModule.OnInitInfo",
                                                                       "QFirstLoadingPanel.Close",
                                                                       "GameScene.EntryGame",
                                                                       "QAudioModule.Play"}));
    // What each step found: the story after the overlay, the bridge told before the loading screen goes.
    const auto& steps = Steps();
    // Stops the test before the fixed indices below are used. They count from 0: 14 opens the
    // guide overlay, 15 opens the story, 16 sends OnInitInfo, 17 closes the loading screen and 18
    // enters the game.
    ASSERT_EQ(steps.size(), 20u);
    // False before step 14 and true before step 15, so it is step 14 itself that opens the
    // overlay.
    EXPECT_FALSE(steps[14].guideOpen);
    EXPECT_TRUE(steps[15].guideOpen) << "the overlay is open before the first screen";
    EXPECT_TRUE(steps[16].firstLoadingOpen);
    // No call before step 16 and one before step 17 place the call inside step 16, not in some
    // later frame.
    EXPECT_EQ(steps[16].initInfoCalls, 0u);
    EXPECT_EQ(steps[17].initInfoCalls, 1u);
    EXPECT_TRUE(steps[17].firstLoadingOpen);
    // IsPanelWillOpened turns false as soon as closing begins, so this does not claim that the
    // loading screen is already gone.
    EXPECT_FALSE(steps[18].firstLoadingOpen) << "the loading screen is closing when the game is entered";

    EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "登陆的国家是United States"));
    auto ui = UI();
    EXPECT_TRUE(ui->IsPanelWillOpened<archery::MGuidePanel>());
    EXPECT_FALSE(ui->IsPanelWillOpened<qelto::QFirstLoadingPanel>());
    EXPECT_EQ(ui->GetTopPanel(), ui->GetPanel<archery::MGuidePanel>()) << "fixed depth 0 above the story";

    // The module returns the scene by its base type; the cast gives null unless the current scene
    // is the game's.
    auto scene = std::dynamic_pointer_cast<archery::GameScene>(
        qelto::QEntry::instance()->GetModule<qelto::QSceneModule>()->currentScene());
    ASSERT_TRUE(scene);
    auto music = qelto::Q::AudioModule()->currentMusic();
    // Both pointers are checked before the key is read, so silence is a failed check and not a
    // crash.
    ASSERT_TRUE(music && music->config());
    EXPECT_EQ(music->config()->key, archery::MEntry::kBackgroundMusic);

    // Exactly one OnInitInfo, typed (int, long, String): weapon tier 1, no coins, the drawn test group.
    auto calls = bridge_->CallsTo("OnInitInfo");
    // The assertions on both sizes come before the indexing, and a repeated call fails here even
    // if its arguments are right.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 3u);
    EXPECT_STREQ(platform::JavaTypeName(calls[0].args[0]), "int");
    EXPECT_STREQ(platform::JavaTypeName(calls[0].args[1]), "long");
    EXPECT_STREQ(platform::JavaTypeName(calls[0].args[2]), "String");
    auto archive = qelto::Q::ArchiveModule<MArchive>();
    EXPECT_EQ(std::get<std::string>(calls[0].args[2]), archive->playerConfig);
    // Equality with the save alone would also hold if no group had been drawn and both sides were
    // kNoGroup.
    EXPECT_NE(archive->playerConfig, MArchive::kNoGroup);
}

// Three launches follow one save: chapter 1 opens the story, chapter 1 read back opens it again,
// and chapter 2 opens home.
TEST_F(MEntryTest, TheFirstScreenFollowsTheSavedTutorialChapter) {
    // First launch: GuideChapter becomes 1 at launch completion, so the story opens.
    StartLaunch();
    ASSERT_TRUE(RunUntilTop<archery::MStoryPanel>());
    auto archive = qelto::Q::ArchiveModule<MArchive>();
    EXPECT_EQ(archive->GuideChapter, 1);
    // The pause writes the save. Without it the next launch would find nothing stored and would
    // only repeat the first launch, not read chapter 1 back.
    qelto::QEntry::instance()->OnAppPause(true);

    // Left before the story was done: the story again.
    NewProcessLaunch();
    ASSERT_TRUE(RunUntilTop<archery::MStoryPanel>());

    // The story's first chapter done, as the save holds it: home.
    qelto::Q::ArchiveModule<MArchive>()->GuideChapter = 2;
    // The chapter was set on the module of the running launch, looked up afresh, because the
    // archive pointer taken earlier belongs to the first launch.
    qelto::QEntry::instance()->OnAppPause(true);
    NewProcessLaunch();
    ASSERT_TRUE(RunUntilTop<archery::MHomePanel>());
    EXPECT_FALSE(UI()->IsPanelWillOpened<archery::MStoryPanel>());
    EXPECT_TRUE(UI()->IsPanelWillOpened<archery::MGuidePanel>());
    // This is the third launch, yet one call is expected: the count covers the latest launch and
    // is not a sum over all of them.
    EXPECT_EQ(bridge_->CallsTo("OnInitInfo").size(), 1u);
}

TEST_F(MEntryTest, SixtyFramesPerSecondOnlyWithoutVerticalSync) {
    struct Case {
        int vSync;
        const char* platformName;
        int expected;
    };
    // The framework asks for 60 on phones whatever the display does; elsewhere only a display that does
    // not pace frames gets the game's 60.
    for (const Case c : {Case{0, "LinuxPlayer", 60}, Case{1, "LinuxPlayer", -1}, Case{2, "LinuxPlayer", -1},
                         Case{1, "Android", 60}}) {
        // The frame rate is static and survives a launch. Without this reset the second case would
        // still read the 60 set by the first and could not show that -1 is left alone.
        platform::Time::SetTargetFrameRate(-1);
        platform::Time::SetVSyncCount(c.vSync);
        // The platform name and the sync count have to be in place before the launch, which
        // chooses the frame rate from them.
        facts().platformName = c.platformName;
        StartLaunch();
        Frames(1);
        EXPECT_EQ(platform::Time::targetFrameRate(), c.expected)
            << "vSync count " << c.vSync << " on " << c.platformName;
        EndLaunch();
        Frames(1);
    }
    // The last case leaves the static count at 1, which would change the frame rate in tests that
    // run later in this process.
    platform::Time::SetVSyncCount(0);
}

TEST_F(MEntryTest, AnUnreadableSaveStartsFreshIsMaskedInTheLogAndKeptOnTheSide) {
    // The text breaks off after the colon of weaponLevel, so it does not parse as JSON. The bound
    // id stands before the break, so a log message that quoted the text would show it.
    const std::string corrupt =
        R"({"bind_platform_name":"Facebook","bind_platform_id":"1234567890","weaponLevel":)";
    prefs().SetString(ArchiveKey(), corrupt);
    // Committed before the launch, so the entry finds the text as a save left by an earlier run.
    prefs().Save();
    StartLaunch();
    ASSERT_TRUE(RunUntilTop<archery::MStoryPanel>()) << "a fresh save: the story, as on a first launch";

    const auto entries = log().Entries();
    // The checks inside the loop run only for matching entries. This flag keeps the test from
    // passing when the message was never logged.
    bool logged = false;
    for (const auto& e : entries) {
        if (e.text.find("整个存档丢失 error:") == std::string::npos) continue;
        logged = true;
        EXPECT_EQ(e.level, platform::LogLevel::Error);
        EXPECT_THAT(e.text, Not(HasSubstr("1234567890"))) << "the bound id is masked";
        // The mask keeps the first two characters: 1234567890 becomes 12***.
        EXPECT_THAT(e.text, HasSubstr("12***"));
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(qelto::Q::ArchiveModule<MArchive>()->bind_platform_id, "");

    // The next pause saves the fresh document; the unreadable one stays under its side key, committed too.
    qelto::QEntry::instance()->OnAppPause(true);
    // The committed values are read, not the pending ones, because only those would survive the
    // end of the process.
    const auto& committed = prefs().committed();
    const std::string side = qelto::QArchiveModule::UnreadableArchiveKey();
    // Checked before at(), which throws for an absent key.
    ASSERT_TRUE(committed.count(side));
    EXPECT_EQ(std::get<std::string>(committed.at(side)), corrupt);
    ASSERT_TRUE(committed.count(ArchiveKey()));
    EXPECT_NE(std::get<std::string>(committed.at(ArchiveKey())), corrupt);
}

TEST_F(MEntryTest, AFailedGameSceneLoadOpensNoScreenAndStaysOnTheLoadingScreen) {
    // A package whose game scene bundle is missing.
    const auto package = dataDir() / "broken_package";
    // The scene is removed from a copy, since the other tests launch from packageDir_ itself.
    std::filesystem::copy(packageDir_, package, std::filesystem::copy_options::recursive);
    const auto sceneBundle = package / "android/uiproject/assets/qbundles/scenes/gamescene.scene";
    // remove() returns false when there was no such file. The assertion catches a changed path,
    // which would otherwise leave the package whole and the test without its failure.
    ASSERT_TRUE(std::filesystem::remove(sceneBundle)) << sceneBundle;
    // Set before the launch, so that the entry loads from the damaged copy.
    facts().rawAssetFolder = package.string();

    auto* entry = StartLaunch(kSpyEntry);
    // The launch itself still completes; the failure comes afterwards, in the scene load, and is
    // awaited separately through its log message.
    ASSERT_TRUE(RunUntil([&] { return entry->launchCompleted(); }, 3000));
    ASSERT_TRUE(RunUntil([&] { return log().Contains(platform::LogLevel::Error, "游戏场景加载失败"); }, 600))
        << Problems();
    // The checks below mostly expect that nothing happened, so a screen that opened late gets 30
    // more frames to show up.
    Frames(30);
    auto ui = UI();
    EXPECT_TRUE(ui->IsPanelWillOpened<qelto::QFirstLoadingPanel>());
    EXPECT_FALSE(ui->IsPanelWillOpened<archery::MGuidePanel>());
    EXPECT_FALSE(ui->IsPanelWillOpened<archery::MStoryPanel>());
    EXPECT_TRUE(bridge_->CallsTo("OnInitInfo").empty());
    // Q.Launch2Scene is the fourteenth of the twenty steps. The six after it, from opening the
    // overlay to playing the music, depend on a loaded scene and must not have run.
    EXPECT_EQ(StepNames().back(), "Q.Launch2Scene");
}

}  // namespace entry_test
