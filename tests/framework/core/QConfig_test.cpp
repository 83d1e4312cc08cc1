/*
 * Feeds configuration text to QConfig and checks the settings, paths and log lines that come out.
 * AttachConfigs splits the text into lines, trims and upper-cases the keys, and passes key and
 * value to the virtual OnGetOneConfig, which sets the fields; the last argument tells whether the
 * text came from the server. The starting language comes from the stored preference or the device,
 * so tests set those before they construct a QConfig. Settings stay between calls, so successive
 * calls on one object build on each other.
 */
#include "framework/core/QConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "platform/core/Time.h"
#include "tests/framework/core/CoreFixture.h"

namespace qelto {
namespace {

using platform::LogLevel;
using platform::SystemLanguage;

class QConfigTest : public coretest::CoreFixture {
protected:
    // Counts matching warnings, where Contains could only tell that there is at least one. The
    // tests need the number to show that a bad line is reported once.
    int Warnings(std::string_view fragment) {
        int n = 0;
        for (auto& e : log().Entries())
            if (e.level == LogLevel::Warning && e.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(QConfigTest, WindowsLineEndsAndTrailingNewlineReadEveryPairAndWarnOnceForTheEmptyLastLine) {
    QConfig config;
    log().Clear();
    // The text ends with a line break, so splitting leaves one empty piece at the end, and that
    // piece is the single warning expected. The carriage returns must be trimmed off, or 30 and
    // true would not be recognised.
    config.AttachConfigs("CDN=http://cdn.example\r\nWWW_SYNC_NUM=30\r\nSHOW_LOG=true\r\n", false);
    EXPECT_EQ(config.cdn_url, "http://cdn.example");
    EXPECT_EQ(config.www_max_num, 30);
    EXPECT_TRUE(config.show_log);
    EXPECT_EQ(Warnings("无效配置,"), 1);
    EXPECT_FALSE(log().Contains(LogLevel::Error, ""));
}

TEST_F(QConfigTest, BadLinesAreWarnedOrSkippedAndLeaveTheOtherKeysIntact) {
    QConfig config;
    log().Clear();
    // Each line takes another path: a comment, a second equals sign, no equals sign, an empty
    // value, and a good line last to show that reading goes on after the bad ones.
    config.AttachConfigs(
        "// CDN=http://commented.out\n"
        "CDN=http://a=b\n"
        "no separator here\n"
        "SHOW_GUI=\n"
        "WWW_SYNC_NUM=50\n",
        false);
    EXPECT_EQ(config.cdn_url, "") << "a line with two \"=\" is not applied";
    EXPECT_EQ(config.www_max_num, 50);
    EXPECT_FALSE(config.show_gui);
    EXPECT_EQ(Warnings("无效配置,CDN=http://a=b"), 1);
    EXPECT_EQ(Warnings("无效配置,no separator here"), 1);
    EXPECT_EQ(Warnings("commented.out"), 0) << "comments are skipped silently";
    EXPECT_EQ(Warnings("SHOW_GUI"), 0) << "an empty value is skipped silently";
    EXPECT_EQ(Warnings("无效配置,"), 3) << "two bad lines and the empty last line";
}

TEST_F(QConfigTest, UnknownKeyIsAnErrorAndKeysAreMatchedInAnyLetterCase) {
    QConfig config;
    log().Clear();
    // Called directly, the handler answers false for a key it does not know. It expects upper-case
    // keys; AttachConfigs does that conversion, which is why the mixed-case lines below work.
    EXPECT_FALSE(config.OnGetOneConfig("COLOUR", "red", false));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "配置错误,error="));
    config.AttachConfigs("show_log=TRUE\nWww_Sync_Num=12", false);
    EXPECT_TRUE(config.show_log);
    EXPECT_EQ(config.www_max_num, 12);
}

TEST_F(QConfigTest, WwwSyncNumIsClampedAndANonNumberCountsAsZero) {
    // The range is 10 to 100. The whole value must read as an int, otherwise it counts as 0 and is
    // then raised to 10: so 12.5 gives 10 rather than 12, and 99999999999, which does not fit an
    // int, gives 10 rather than 100. A leading plus sign is accepted.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"5", 10},   {"10", 10}, {"42", 42},   {"100", 100},        {"500", 100},
                 {"abc", 10}, {"-3", 10}, {"12.5", 10}, {"99999999999", 10}, {"+60", 60}};
    for (auto& c : cases) {
        QConfig config;
        config.AttachConfigs(std::string("WWW_SYNC_NUM=") + c.value, false);
        EXPECT_EQ(config.www_max_num, c.expected) << c.value;
    }
    // Without the key the default of 20 stays.
    QConfig untouched;
    untouched.AttachConfigs("SHOW_LOG=true", false);
    EXPECT_EQ(untouched.www_max_num, 20);
}

TEST_F(QConfigTest, SwitchesTurnOnOnlyForTrueInAnyLetterCase) {
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"true", true}, {"TRUE", true},   {"True", true}, {"1", false},
                 {"yes", false}, {"false", false}, {"on", false}};
    for (auto& c : cases) {
        QConfig config;
        // Each switch starts at the opposite of the expected value, so the line has to write it. A
        // value such as 1 or yes must turn a switch off, not merely leave it alone.
        config.show_log = config.show_gui = config.clean_cache = !c.expected;
        std::string v = c.value;
        config.AttachConfigs("SHOW_LOG=" + v + "\nSHOW_GUI=" + v + "\nCLEAN_CACHE=" + v, false);
        EXPECT_EQ(config.show_log, c.expected) << v;
        EXPECT_EQ(config.show_gui, c.expected) << v;
        EXPECT_EQ(config.clean_cache, c.expected) << v;
    }
}

TEST_F(QConfigTest, UpdateModeAndCdnComeOnlyFromTheLocalFile) {
    QConfig config;
    config.AttachConfigs("UPDATE_MODE=Auto\nCDN=http://local", false);
    EXPECT_EQ(config.assets_update_mode, EUpdateMode::Auto);
    log().Clear();
    // From the server, the mode and the content address are dropped without a warning, while
    // WWW_SYNC_NUM in the same text is applied. A server therefore cannot redirect the program to
    // another address or change its update mode.
    config.AttachConfigs("UPDATE_MODE=off\nCDN=http://remote\nWWW_SYNC_NUM=77", true);
    EXPECT_EQ(config.assets_update_mode, EUpdateMode::Auto);
    EXPECT_EQ(config.cdn_url, "http://local");
    EXPECT_EQ(config.www_max_num, 77) << "other keys from the server win";
    EXPECT_FALSE(log().Contains(LogLevel::Warning, "")) << "ignored keys are not complaints";

    config.AttachConfigs("UPDATE_MODE=OFF", false);
    EXPECT_EQ(config.assets_update_mode, EUpdateMode::Off);
    EXPECT_FALSE(config.hotFixEnable());
    config.AttachConfigs("UPDATE_MODE=sometimes", false);
    EXPECT_EQ(config.assets_update_mode, EUpdateMode::Off);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "无效的资源更新模式配置 sometimes"));
}

TEST_F(QConfigTest, CanHotFixsFollowsTheContentServerTheModeAndTheReachability) {
    using R = platform::NetworkReachability;
    struct Case {
        const char* cdn;
        EUpdateMode mode;
        R reach;
        bool expected;
    } cases[] = {
        {"http://cdn.example", EUpdateMode::Request, R::NotReachable, true},
        {"http://cdn.example", EUpdateMode::Auto, R::NotReachable, false},
        {"http://cdn.example", EUpdateMode::Auto, R::ViaCarrierDataNetwork, true},
        {"https://cdn.example", EUpdateMode::Auto, R::ViaLocalAreaNetwork, true},
        {"http://cdn.example", EUpdateMode::Wifi, R::ViaCarrierDataNetwork, false},
        {"http://cdn.example", EUpdateMode::Wifi, R::ViaLocalAreaNetwork, true},
        {"http://cdn.example", EUpdateMode::Off, R::ViaLocalAreaNetwork, false},
        // No content server: nothing to ask, whatever the mode.
        {"", EUpdateMode::Request, R::ViaLocalAreaNetwork, false},
        {"cdn.example/game", EUpdateMode::Request, R::ViaLocalAreaNetwork, false},
        {"/srv/content", EUpdateMode::Wifi, R::ViaLocalAreaNetwork, false},
    };
    QConfig config;
    for (auto& c : cases) {
        // One QConfig serves all the cases, so canHotFixs has to read the device's reachability at
        // the call; a value kept from construction would fail here.
        facts().reachability = c.reach;
        config.cdn_url = c.cdn;
        config.assets_update_mode = c.mode;
        EXPECT_EQ(config.canHotFixs(), c.expected)
            << c.cdn << " " << EUpdateModeName(c.mode) << " " << static_cast<int>(c.reach);
    }
}

TEST_F(QConfigTest, TimeScaleIsKeptAsReadWhileTheEngineRefusesUnusableScales) {
    QConfig config;
    config.AttachConfigs("TIME_SCALE=0.5", false);
    EXPECT_FLOAT_EQ(config.time_scale, 0.5f);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.5f);

    config.AttachConfigs("TIME_SCALE=fast", false);
    EXPECT_FLOAT_EQ(config.time_scale, 1.0f) << "not a number reads as 1";
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);

    log().Clear();
    // The field and the engine part ways: the field keeps -2 as read, while the engine refuses it
    // and stays at 1, the scale set by the line before. Code that needs the scale in force must
    // ask the engine.
    config.AttachConfigs("TIME_SCALE=-2", true);
    EXPECT_FLOAT_EQ(config.time_scale, -2.0f);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f) << "a negative scale never reaches the engine";
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "refused"));

    config.AttachConfigs("TIME_SCALE=nan", false);
    EXPECT_TRUE(std::isnan(config.time_scale));
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    // Frames are run because a NaN scale would show in the accumulated time: once added, it would
    // make every later time NaN as well.
    Frames(3);
    EXPECT_TRUE(std::isfinite(platform::Time::time()));
}

TEST_F(QConfigTest, ForceLanguageAppliesUnlessThePlayerChoseALanguage) {
    {
        QConfig config;
        config.AttachConfigs("FORCE_LANGUAGE=English", false);
        EXPECT_EQ(config.currentLanguage, SystemLanguage::English);
        // The key is taken from the server too, and the later line replaces the earlier one.
        config.AttachConfigs("FORCE_LANGUAGE=chinese", true);
        EXPECT_EQ(config.currentLanguage, SystemLanguage::Chinese);
    }
    {
        // Two different values come from one device language: construction turns Simplified
        // Chinese into Chinese, but the fallback for an unknown forced language takes the device
        // value as it is.
        facts().systemLanguage = SystemLanguage::ChineseSimplified;
        QConfig config;
        EXPECT_EQ(config.currentLanguage, SystemLanguage::Chinese) << "Simplified Chinese starts in Chinese";
        log().Clear();
        config.AttachConfigs("FORCE_LANGUAGE=klingon", false);
        EXPECT_EQ(config.currentLanguage, SystemLanguage::ChineseSimplified)
            << "the device language unchanged";
        EXPECT_TRUE(
            log().Contains(LogLevel::Error, "配置的语言 klingon 无效,将使用系统语言 ChineseSimplified"));
    }
    {
        // Stored before construction, because the constructor reads the preference. It then beats
        // both the device language and FORCE_LANGUAGE.
        prefs().SetInt(PrefsKey(EPrefsKey::Pre_language), static_cast<int>(SystemLanguage::Chinese));
        QConfig config;
        EXPECT_EQ(config.currentLanguage, SystemLanguage::Chinese);
        log().Clear();
        // With a stored choice the forced value is not even judged, so the unknown name logs no
        // error.
        config.AttachConfigs("FORCE_LANGUAGE=english\nFORCE_LANGUAGE=klingon", false);
        EXPECT_EQ(config.currentLanguage, SystemLanguage::Chinese) << "the player's choice wins";
        EXPECT_FALSE(log().Contains(LogLevel::Error, ""));
    }
}

TEST_F(QConfigTest, ChangeLanguageStoresTheChoiceWithoutSavingTheStore) {
    QConfig config;
    ASSERT_EQ(config.currentLanguage, SystemLanguage::English);
    // The device already starts in English, so this is no change and must not create a stored
    // choice, which would block FORCE_LANGUAGE from then on.
    config.ChangeLanguage(SystemLanguage::English);
    EXPECT_FALSE(prefs().HasKey("Pre_language")) << "no change, nothing stored";
    config.ChangeLanguage(SystemLanguage::Chinese);
    EXPECT_EQ(config.currentLanguage, SystemLanguage::Chinese);
    // The language is stored as its enum number, 6 for Chinese, so renumbering the enum would
    // change the meaning of stored choices.
    EXPECT_EQ(prefs().GetInt("Pre_language", -1), 6);
    // The value is in the store but not committed; saving is left to the caller. A second QConfig
    // on the same store sees it all the same.
    EXPECT_TRUE(prefs().HasPendingChanges());
    QConfig next;
    EXPECT_EQ(next.currentLanguage, SystemLanguage::Chinese);
}

TEST_F(QConfigTest, ServerRootHasOneSlashBeforeAndroidWhateverTheCdnEndsWith) {
    // With or without a slash at the end, the address must give the same root: a missing slash is
    // added and an existing one is not doubled.
    for (const char* cdn : {"http://cdn.example:8080/game", "http://cdn.example:8080/game/"}) {
        QConfig config;
        config.AttachConfigs(std::string("CDN=") + cdn, false);
        EXPECT_EQ(config.server_asset_root_path(), "http://cdn.example:8080/game/android/") << cdn;
        EXPECT_EQ(config.server_config_file_path(), "http://cdn.example:8080/game/android/config.ini") << cdn;
    }
    // The root is asked for once before there is an address. That answer must not be kept, or the
    // later CDN line would have no effect on either path.
    QConfig changed;
    EXPECT_EQ(changed.server_asset_root_path(), "");
    changed.AttachConfigs("CDN=http://later", false);
    EXPECT_EQ(changed.server_asset_root_path(), "http://later/android/") << "a CDN change rebuilds the root";
    EXPECT_EQ(changed.server_config_file_path(), "http://later/android/config.ini");
}

TEST_F(QConfigTest, AnEmptyCdnOrOneWithoutASchemeMeansNoContentServerAndNoPath) {
    struct Case {
        const char* line;
        bool warned;
    } cases[] = {{"CDN=", false},
                 {"UPDATE_MODE=auto", false},
                 {"CDN=cdn.example/game", true},
                 {"CDN=/srv/content", true},
                 {"CDN=file:///srv/content", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared before construction, so that lines logged by the constructor count as well.
        log().Clear();
        QConfig config;
        config.AttachConfigs(c.line, false);
        EXPECT_FALSE(config.hasContentServer());
        EXPECT_EQ(config.server_asset_root_path(), "") << "no root that a reader could take for a path";
        EXPECT_EQ(config.server_config_file_path(), "");
        EXPECT_FALSE(log().Contains("CDN资源目录"));
        EXPECT_EQ(log().Contains(LogLevel::Warning, "there is no content server"), c.warned);
    }
}

TEST_F(QConfigTest, PathsAreBuiltFromTheInstallPackageAndLogged) {
    log().Clear();
    QConfig config;
    const std::string package = package_.string();
    EXPECT_EQ(config.local_config_file_path(), package + "/config.ini");
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "<color=#00FF00>本机config.ini文件地址:" + package + "/config.ini</color>"));
    EXPECT_EQ(config.pack_asset_root_path(), package + "/android/");
    // Asked twice on purpose: the second call must return the kept path without logging it again.
    EXPECT_EQ(config.pack_asset_root_path(), package + "/android/");
    EXPECT_EQ(log().Count("安装包自带资源目录:"), 1) << "computed and logged once";
}

TEST_F(QConfigTest, KeyLinesAreLoggedOnlyWhileFrameworkLoggingIsOn) {
    QConfig config;
    log().Clear();
    config.AttachConfigs("SHOW_GUI=true", false);
    EXPECT_FALSE(log().Contains("读取本地游戏配置"));
    // The switch is global; the fixture turns it off again in TearDown, so it does not reach other
    // tests.
    Q::logEnable = true;
    config.AttachConfigs("SHOW_GUI=true", false);
    // The key line is logged for what was read, not for what was applied: a CDN from the server
    // appears in the log although it is ignored. The wording also tells local and server text
    // apart.
    config.AttachConfigs("CDN=http://x", true);
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "<color=#00FF00>读取本地游戏配置 key: SHOW_GUI value: true</color>"));
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "<color=#00FF00>读取服务器游戏配置 key: CDN value: http://x</color>"));
}

TEST_F(QConfigTest, KeysAndValuesAreTrimmedOfUnicodeSpaces) {
    QConfig config;
    // Multi-byte UTF-8 spaces stand beside a plain space and a tab, around both key and value.
    // Trimming ASCII spaces alone would leave a key that matches nothing.
    config.AttachConfigs("\xE3\x80\x80SHOW_LOG \xC2\xA0=\t true\xE3\x80\x80", false);
    EXPECT_TRUE(config.show_log);
}

// Shows how a game adds its own keys: answer true for a key it handles, and pass the rest to
// QConfig with the fromRemote flag, since the base class needs it to ignore the local-only keys.
class ExtendedConfig : public QConfig {
public:
    std::string channel;
    bool OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote) override {
        if (key == "CHANNEL") {
            channel = value;
            return true;
        }
        if (key == "EXPLODE") throw std::runtime_error("boom");
        return QConfig::OnGetOneConfig(key, value, fromRemote);
    }
};

TEST_F(QConfigTest, SubclassesAcceptMoreKeysAndAThrowingHandlerIsReportedWithItsLine) {
    ExtendedConfig config;
    log().Clear();
    // The exception is caught for each line separately, so EXPLODE costs only its own line: the
    // key before it stays set and the one after it is still read.
    config.AttachConfigs("CHANNEL=beta\nEXPLODE=now\nSHOW_GUI=true", false);
    EXPECT_EQ(config.channel, "beta");
    EXPECT_TRUE(config.show_gui) << "the lines after the failing one are still read";
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "解析配置失败,EXPLODE=now"));
}

TEST(EConfigNames, EveryKeyRoundTripsThroughItsName) {
    // Relies on the keys being numbered from 0 to 10 without gaps. A key with a higher number is
    // not covered until the bound is raised.
    for (int i = 0; i <= 10; ++i) {
        EConfig parsed;
        ASSERT_TRUE(EConfigFromName(EConfigName(static_cast<EConfig>(i)), parsed));
        EXPECT_EQ(static_cast<int>(parsed), i);
    }
    EConfig parsed;
    EXPECT_FALSE(EConfigFromName("cdn", parsed)) << "callers upper-case first";
    // Only names are accepted; the number of a key in text form is not.
    EXPECT_FALSE(EConfigFromName("1", parsed));
}

TEST(EPrefsKeyNames, KeysAreTheValueNamesWithTheirNumbers) {
    // These names are the keys under which preferences are stored, so renaming one would lose the
    // values saved under the old name.
    EXPECT_STREQ(PrefsKeyName(EPrefsKey::Global_volume), "Global_volume");
    EXPECT_STREQ(PrefsKeyName(EPrefsKey::Valid_asset_batch_from_server), "Valid_asset_batch_from_server");
    EXPECT_EQ(static_cast<int>(EPrefsKey::Pre_language), 7);
    EXPECT_STREQ(PrefsKeyName(static_cast<EPrefsKey>(11)), "Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2");
}

}  // namespace
}  // namespace qelto
