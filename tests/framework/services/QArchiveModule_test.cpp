/*
 * Exercises the archive module from the saved JSON document through HTTP upload and download to
 * replacing the local save with a cloud copy. Most tests build an archive directly and pump it by
 * hand with frames and DoUpdate; the later ones start the real entry, so that frames, pause and
 * quit drive the module instead. The HTTP tests talk to a loopback server whose address the
 * fixture puts into the settings before the test body runs. The last test starts this same program
 * as a child, shares a SQLite file and a pipe with it, and kills it in the middle of saving.
 */
#include "framework/services/QArchiveModule.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/core/QLaunchManager.h"
#include "framework/data/QData.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/io/Settings.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/framework/data/SheetTestTypes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"

namespace qelto::archivetest {

using platform::LogLevel;

// The preference key of the saved document, written out as a literal. If the module starts saving
// under another key, Stored() finds nothing here and the tests fail, just as existing saves would
// no longer be found.
constexpr const char* kArchiveKey = "Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2";
// MD5 of "Facebook1000", upper case.
constexpr const char* kFacebook1000File = "7F83B14F817E9224247B55EDF7B0B496.es3";

using LevelDataBase = QData<sheet_test::FruitRow, sheet_test::FruitSheet>;
// One entry of the level dictionary. The base class writes its fields first and playTimes follows,
// so an entry with key 3 is saved as {"_key":3,"playTimes":0}.
class LevelData : public LevelDataBase {
    QTYPE(LevelData, LevelDataBase)
public:
    LevelData() = default;
    explicit LevelData(int key) : LevelDataBase(key) {}
    int playTimes = 0;
    void VisitFields(platform::FieldVisitor& v) override {
        LevelDataBase::VisitFields(v);
        v("playTimes", playTimes);
    }
};
class LevelDataDict : public QDataDict<sheet_test::FruitRow, sheet_test::FruitSheet, LevelData> {};

// A game's archive class: its own fields follow the framework's.
class GameArchive : public QArchiveModule {
    QTYPE(GameArchive, QArchiveModule)
public:
    // The default of 100 marks a fresh document: tests that expect unusable text to be discarded
    // check that _coins is still 100.
    int _coins = 100;
    LevelDataDict _levels;
    void VisitFields(platform::FieldVisitor& v) override {
        // The base call comes first because the order of the visits is the order of the members in
        // the JSON text, which the first test compares character by character.
        QArchiveModule::VisitFields(v);
        v("_coins", _coins);
        v("_levels", _levels);
    }
};

// A store whose commits always fail (a full disk, a read-only folder).
class FailingPrefs : public platform::MemoryPreferencesStore {
protected:
    // Reports failure without touching the pending values, so what was set can still be read back
    // through GetString.
    bool Commit(bool, const PendingMap&) override { return false; }
};

// One call of a download callback, kept with its arguments so a test can check the order and
// content of several answers.
struct Download {
    std::string platform, id;
    bool success = false;
    std::string text;
};

// 100,000 levels of arrays in a known field, 200 KB: any recursive walk of it would run the stack out.
std::string DeepDocument() {
    // The brackets balance, so depth is the only thing wrong with this text. The length is 26
    // bytes of opening, 200,000 brackets and the closing brace, 200,027 bytes in all.
    return "{\"_userPropertiesKeyList\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
}

class ArchiveTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        server_.EnableArchiveServer();
        // The server has to be running before its BaseUrl is put into the settings below.
        // ASSERT_TRUE ends SetUp at once on failure, and the test body is then skipped.
        ASSERT_TRUE(server_.Start());
        settings_ = std::make_shared<platform::DeploymentSettings>();
        settings_->Override("archive.url", server_.BaseUrl());
        settings_->Override("product.name", "ArrowGame");
        engine().services().Set<platform::DeploymentSettings>(settings_);
        // The sink is static and would otherwise carry over from an earlier test. While it is
        // null, a binding keeps its user properties in the archive's own lists, which several
        // tests read.
        QArchiveModule::userPropertySink = nullptr;
    }
    void TearDown() override {
        // A test may have set a sink that captures its local variables by reference. Those are
        // gone by now, so the sink is cleared before anything else is torn down.
        QArchiveModule::userPropertySink = nullptr;
        CoreFixture::TearDown();
        http_.reset();  // closes its kept-alive connections, so the server stops at once
        server_.Stop();
    }

    // Frames (HTTP polled) with the module's update pass, until the condition holds; false after the bound.
    template <class F>
    bool Drive(QArchiveModule& archive, F&& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        // The condition is tested before the first pass, so one that already holds runs no frame.
        // The limit is real time, not a number of frames, because the answers come over a socket.
        auto giveUp = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            // The frame moves the HTTP transfers on, and the update pass comes after it. A
            // directly built archive belongs to no entry, so nobody else calls DoUpdate for it.
            Frames(1);
            archive.DoUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // A few frames and passes with real time in between, so anything sent would have arrived.
    void Settle(QArchiveModule& archive) {
        // Twenty passes with 5 ms of sleep give at least 100 ms for an unwanted request to show up
        // at the server.
        for (int i = 0; i < 20; ++i) {
            Frames(1);
            archive.DoUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The callback holds the vector by reference, so the vector has to live until the answers have
    // come; the tests wait for them before they return.
    QArchiveModule::DownloadCallBack Recorder(std::vector<Download>& into) {
        return [&into](const std::string& p, const std::string& i, bool ok, const std::string& text) {
            into.push_back({p, i, ok, text});
        };
    }
    // Commits at once, so a later HasPendingChanges check speaks about the module's own writes and
    // not about this preparation.
    void Store(const std::string& text) {
        prefs().SetString(kArchiveKey, text);
        prefs().Save();
    }
    std::string Stored() { return prefs().GetString(kArchiveKey); }
    // The whole log as text, one line per entry, to be printed when an expectation fails.
    std::string Lines() const {
        std::string out;
        for (const auto& e : log_->Entries())
            out += std::string(platform::LogLevelName(e.level)) + " " + e.text + "\n";
        return out;
    }
    // Searches entries of all levels, which is what the masking tests need: a secret must not
    // appear in information lines any more than in errors.
    bool AnyLineContains(std::string_view fragment) const {
        for (const auto& e : log_->Entries())
            if (e.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    testsupport::LoopbackServer server_;
    // The same object the engine holds, so an Override in the middle of a test changes the address
    // the module uses from then on.
    std::shared_ptr<platform::DeploymentSettings> settings_;
};

// ---- the document ----

TEST_F(ArchiveTest, TheSavedDocumentListsFrameworkFieldsInOrderThenTheGamesAndIsCommitted) {
    GameArchive archive;
    // Fills in the first launch version and time from the fixture's device facts and clock.
    // Without this call the two members would be empty strings in the text below.
    archive.Initialize();
    archive.bind_platform_name = "Facebook";
    archive.bind_platform_id = "1000";
    archive.set_request_asset_batch_index(2);
    archive.userPropertiesKeyList() = {"user_id"};
    archive.userPropertiesValueList() = {"玩家"};
    archive.logCacheList() = {"&a=1"};
    archive._levels.AddData(std::make_shared<LevelData>(3));

    const std::string expected =
        R"({"bind_platform_name":"Facebook","bind_platform_id":"1000","_request_asset_batch_index":2,)"
        R"("_firstLaunchVersion":"1.2.3","_firstLaunchDateTime":"2024-05-01 10:00:00",)"
        R"("_userPropertiesKeyList":["user_id"],"_userPropertiesValueList":["玩家"],"_logCacheList":["&a=1"],)"
        R"("_coins":100,"_levels":{"_dataList":[{"_key":3,"playTimes":0}]}})";
    // SaveAll returns the text it has just written, so the result and the stored value must both
    // match.
    EXPECT_EQ(archive.SaveAll(), expected);
    EXPECT_EQ(Stored(), expected);
    EXPECT_FALSE(prefs().HasPendingChanges()) << "SaveAll commits the store";
}

// A round trip through the store, then a text with a single member to show what happens to the
// others.
TEST_F(ArchiveTest, TheStoredDocumentReadsBackIntoTheArchiveClassInUse) {
    {
        // The inner scope destroys the writing archive first, so the values read below can only
        // come from the store.
        GameArchive archive;
        archive.Initialize();
        archive.bind_platform_name = "Google";
        archive._coins = 7;
        auto level = std::make_shared<LevelData>(5);
        level->playTimes = 3;
        archive._levels.AddData(level);
        archive.SaveAll();
    }
    QArchiveModule::ReadOutcome outcome;
    auto read = QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
    EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Read);
    EXPECT_EQ(read->bind_platform_name, "Google");
    EXPECT_EQ(read->_coins, 7);
    ASSERT_NE(read->_levels.GetData(5), nullptr);
    EXPECT_EQ(read->_levels.GetData(5)->playTimes, 3);

    // Members the text lacks keep the constructor's values.
    Store(R"({"_coins":9})");
    read = QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
    EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Read);
    EXPECT_EQ(read->_coins, 9);
    // Reading alone does not run Initialize, so a first version missing from the text stays empty
    // here. The dictionary stays empty for the same reason: the text has no member for it.
    EXPECT_EQ(read->firstLaunchVersion(), "");
    EXPECT_TRUE(read->_levels.GetDatas().empty());
}

// Empty text, white space and a literal null all count as no save at all. None of them holds
// anything worth keeping, so no error is logged and no side copy is made.
TEST_F(ArchiveTest, NoTextOrAnEmptyOneGivesAFreshDocumentQuietly) {
    for (const char* text : {"", "  \n", "null"}) {
        SCOPED_TRACE(text);
        Store(text);
        log().Clear();
        QArchiveModule::ReadOutcome outcome;
        auto read = QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
        EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Missing);
        EXPECT_EQ(read->_coins, 100);
        // The empty fragment matches any text, so this means that no error line was logged at all.
        EXPECT_FALSE(log().Contains(LogLevel::Error, "")) << Lines();
        EXPECT_FALSE(prefs().HasKey(QArchiveModule::UnreadableArchiveKey()));
    }
    // The loop covered a key that exists without a usable value; here the key itself is absent.
    prefs().DeleteAll();
    QArchiveModule::ReadOutcome outcome;
    QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
    EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Missing);
}

// The texts cover broken syntax, such as an object cut off after a comma, and valid JSON that is
// not an object. Both kinds lose the whole document, unlike a single bad member, which gives
// Partial.
TEST_F(ArchiveTest, AnUnreadableStoredTextIsLoggedKeptAsideAndReplacedByAFreshDocument) {
    for (const char* text : {"{broken", "[1,2]", "\"just text\"", "{\"_coins\":5,"}) {
        SCOPED_TRACE(text);
        // Clears the side copy of the previous round as well. If it stayed, the second text would
        // go to side key number 2 and the checks on the first key would fail.
        prefs().DeleteAll();
        Store(text);
        log().Clear();
        QArchiveModule::ReadOutcome outcome;
        auto read = QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
        EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Unreadable);
        EXPECT_EQ(read->_coins, 100) << "a fresh document";
        EXPECT_TRUE(log().Contains(LogLevel::Error, "整个存档丢失 error:")) << Lines();
        EXPECT_TRUE(log().Contains(LogLevel::Error, std::string(",json:") + text)) << Lines();
        const std::string side = QArchiveModule::UnreadableArchiveKey();
        EXPECT_TRUE(log().Contains(LogLevel::Warning, side)) << "the log names the side key";
        // The copy is there as soon as the read returns, before any save could replace the
        // original.
        EXPECT_EQ(prefs().GetString(side), text);
        EXPECT_EQ(Stored(), text) << "untouched until the next save";

        read->SaveAll();
        // The overwriting text is the complete fresh document, compared with what the archive's
        // fields serialise to.
        EXPECT_EQ(Stored(), platform::DumpJson(platform::WriteFields(*read)));
        EXPECT_EQ(prefs().GetString(side), text) << "the unreadable text survives the overwrite";
        EXPECT_FALSE(prefs().HasPendingChanges()) << "both went in the same commit";
    }
}

// Side copies are numbered from 1. The first text takes number 1 however often it is read, and a
// different text moves on to number 2 without replacing the earlier copy.
TEST_F(ArchiveTest, EachUnreadableTextGetsItsOwnSideKeyOnce) {
    Store("{first");
    QArchiveModule::ReadFromPrefs<GameArchive>();
    QArchiveModule::ReadFromPrefs<GameArchive>();  // read again before any save: nothing new
    EXPECT_FALSE(prefs().HasKey(QArchiveModule::UnreadableArchiveKey(2)));
    Store("{second");
    QArchiveModule::ReadFromPrefs<GameArchive>();
    EXPECT_EQ(QArchiveModule::UnreadableArchiveKey(2), std::string(kArchiveKey) + "_unreadable_2");
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey(1)), "{first");
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey(2)), "{second");
}

// A word in place of a number spoils that member alone. _coins comes after it in the text and is
// still read as 7, and the index keeps its default of 0.
TEST_F(ArchiveTest, MembersOfTheWrongShapeKeepDefaultsWhileTheRestIsRead) {
    const std::string text = R"({"bind_platform_name":"Facebook","bind_platform_id":"secret-account-77",)"
                             R"("_request_asset_batch_index":"three","_coins":7})";
    Store(text);
    QArchiveModule::ReadOutcome outcome;
    auto read = QArchiveModule::ReadFromPrefs<GameArchive>(&outcome);
    EXPECT_EQ(outcome, QArchiveModule::ReadOutcome::Partial);
    EXPECT_EQ(read->_coins, 7);
    EXPECT_EQ(read->bind_platform_id, "secret-account-77");
    EXPECT_EQ(read->request_asset_batch_index(), 0);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "_request_asset_batch_index")) << Lines();
    // The original text is kept even for a partial read, because the next save would write 0 over
    // "three" and the old value would be gone.
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey()), text);
}

// The first text is cut off and cannot be parsed, so the id has to be masked in the raw text. The
// second one parses but has a member of the wrong shape. In both, "secret-account-77" may appear
// in the log only as "se***".
TEST_F(ArchiveTest, TheBoundAccountIdIsMaskedInTheLoadErrorAndTheSaveLine) {
    Store(R"({"bind_platform_id":"secret-account-77","_coins":)");
    QArchiveModule::ReadFromPrefs<GameArchive>();
    EXPECT_TRUE(log().Contains(LogLevel::Error, R"("bind_platform_id":"se***","_coins":)")) << Lines();
    Store(R"({"bind_platform_id":"secret-account-77","_coins":"x"})");
    QArchiveModule::ReadFromPrefs<GameArchive>();
    EXPECT_TRUE(log().Contains(LogLevel::Error, R"("bind_platform_id":"se***")")) << Lines();

    GameArchive archive;
    archive.bind_platform_id = "player-000123";
    // This first save runs before logging is switched on, so the check after it finds no success
    // line; the second save below does log one.
    archive.SaveAll();
    EXPECT_FALSE(log().Contains("存档写盘成功")) << "information only with framework logging";
    Q::logEnable = true;
    // Masking applies to the log line and not to the stored or returned document, which would
    // otherwise lose the account it is bound to.
    EXPECT_NE(archive.SaveAll().find("player-000123"), std::string::npos) << "the document keeps the real id";
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               R"(存档写盘成功,json:{"bind_platform_name":"","bind_platform_id":"pl***")"))
        << Lines();
    // These last two checks cover the whole log of the test, the failed loads as well as the
    // saves.
    EXPECT_FALSE(AnyLineContains("secret-account-77")) << Lines();
    EXPECT_FALSE(AnyLineContains("player-000123")) << Lines();
}

TEST_F(ArchiveTest, MaskingKeepsTwoCharactersOfLongerSecretsOnly) {
    // Four characters or fewer are hidden completely, since two of them would give away half or
    // more. The Chinese case counts characters and not bytes: the two kept ones take six bytes in
    // UTF-8, and a cut after two bytes would split the first.
    struct Case {
        const char* secret;
        const char* masked;
    } cases[] = {{"", ""}, {"1", "***"}, {"1000", "***"}, {"10000", "10***"}, {"玩家账号五号", "玩家***"}};
    for (const auto& c : cases) EXPECT_EQ(QArchiveModule::MaskSecret(c.secret), c.masked) << c.secret;
}

TEST_F(ArchiveTest, AFailedCommitIsReportedAsAFailure) {
    auto failing = std::make_shared<FailingPrefs>();
    // Replaces the store in the engine's services, so the save below goes to the failing one and
    // not to the fixture's.
    engine().services().Set<platform::PreferencesStore>(failing);
    Q::logEnable = true;
    GameArchive archive;
    // SaveAll still returns the document when the commit fails. The failure shows in the log, not
    // in the return value.
    const std::string text = archive.SaveAll();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "存档写盘失败")) << Lines();
    EXPECT_FALSE(log().Contains("存档写盘成功")) << Lines();
    EXPECT_EQ(failing->GetString(kArchiveKey), text) << "still pending for the next commit";
}

// ---- properties ----

TEST_F(ArchiveTest, TheRequestedBatchOnlyRises) {
    GameArchive archive;
    archive.set_request_asset_batch_index(3);
    // The lower value is ignored without an error: 3 then 2 stays 3, and 5 then raises it.
    archive.set_request_asset_batch_index(2);
    EXPECT_EQ(archive.request_asset_batch_index(), 3);
    archive.set_request_asset_batch_index(5);
    EXPECT_EQ(archive.request_asset_batch_index(), 5);
}

TEST_F(ArchiveTest, TheBatchFromServerFlagIsAPositiveStoredInteger) {
    GameArchive archive;
    EXPECT_FALSE(archive.valid_asset_batch_from_server()) << "absent";
    // The index has -1 for absent, so a stored 0 can be told from no value.
    EXPECT_EQ(archive.valid_asset_batch_index(), -1) << "absent";
    // Anything above zero counts as true, so 2 does and -1 does not. The stored integer is not
    // treated as a plain nonzero flag.
    for (auto [value, expected] : {std::pair{0, false}, {1, true}, {2, true}, {-1, false}}) {
        prefs().SetInt("Valid_asset_batch_from_server", value);
        EXPECT_EQ(archive.valid_asset_batch_from_server(), expected) << value;
    }
}

// The counter is a preference of its own whose key starts with the app version, while the first
// version lives in the document. An update therefore starts counting at 0 under a new key without
// any reset.
TEST_F(ArchiveTest, TheLaunchCounterFollowsTheAppVersionWhileTheFirstVersionStays) {
    {
        auto archive = QArchiveModule::ReadFromPrefs<GameArchive>();
        archive->Initialize();
        EXPECT_EQ(archive->currentVersionCompleteLaunchTimesKey(), "1.2.3CurrentVersionCompleteLaunchTime");
        EXPECT_EQ(archive->currentVersionCompleteLaunchTimes(), 0);
        // Writes the first version into the store for the second read below. It also commits, so
        // the pending change found after the setter belongs to the setter alone.
        archive->SaveAll();
        archive->set_currentVersionCompleteLaunchTimes(archive->currentVersionCompleteLaunchTimes() + 1);
        EXPECT_TRUE(prefs().HasPendingChanges()) << "the setter does not commit";
        EXPECT_EQ(prefs().GetInt("1.2.3CurrentVersionCompleteLaunchTime"), 1);
        EXPECT_EQ(archive->firstLaunchDateTime(), "2024-05-01 10:00:00");
    }
    // Stands for an app update between two launches. The stored document already has a first
    // version, so Initialize leaves it alone although the current one is now 1.3.0.
    facts().appVersion = "1.3.0";
    auto updated = QArchiveModule::ReadFromPrefs<GameArchive>();
    updated->Initialize();
    EXPECT_EQ(updated->currentVersionCompleteLaunchTimes(), 0);
    EXPECT_EQ(updated->firstLaunchVersion(), "1.2.3");
    EXPECT_EQ(updated->firstLaunchDateTime(), "2024-05-01 10:00:00");
}

// ---- binding ----

TEST_F(ArchiveTest, BindingRulesAndTheirMessages) {
    Q::logEnable = true;
    GameArchive archive;
    // The steps run in order on one archive, and the binding made by the third is what the later
    // ones meet. A null error means that no error line may appear at all.
    struct Step {
        const char* platform;
        const char* id;
        bool ok;
        const char* error;
        const char* boundAfter;
    } steps[] = {
        {"", "1000000", false, "参数无效……", ""},
        {"Facebook", "", false, "参数无效……", ""},
        {"Facebook", "1000000", true, nullptr, "Facebook"},
        {"Facebook", "1000000", true, nullptr, "Facebook"},  // the same binding again: nothing more happens
        {"Google", "1000000", false, "需要切换存档,请调用别的接口……", "Facebook"},
        {"Facebook", "2000000", false, "需要切换存档,请调用别的接口……", "Facebook"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.platform) + "/" + s.id);
        log().Clear();
        EXPECT_EQ(archive.BindAccountInfo(s.platform, s.id), s.ok);
        if (s.error) {
            EXPECT_TRUE(log().Contains(LogLevel::Error, s.error)) << Lines();
        } else {
            EXPECT_FALSE(log().Contains(LogLevel::Error, "")) << Lines();
        }
        // Checked after refused steps too: a refusal leaves the earlier binding in place and does
        // not clear or half replace it.
        EXPECT_EQ(archive.bind_platform_name, s.boundAfter);
    }
    EXPECT_EQ(archive.bind_platform_id, "1000000");
    // Two steps succeed, but the repeated one must not add to the queue. No update pass runs in
    // this test, so the count is still what the calls left.
    EXPECT_EQ(archive.uploadQueueCount(), 1u) << "only the new binding queues an upload";
    EXPECT_EQ(archive.userPropertiesKeyList(),
              (std::vector<std::string>{"bind_platform_name", "bind_platform_id"}));
    // The two lists run in parallel: the value at an index belongs to the key at the same index.
    EXPECT_EQ(archive.userPropertiesValueList(), (std::vector<std::string>{"Facebook", "1000000"}));
}

TEST_F(ArchiveTest, ABindingLogsAMaskedIdAndReportsToTheStatisticsSink) {
    std::vector<std::pair<std::string, std::string>> reported;
    // With a sink set, the properties go there and the archive's lists stay empty, so each
    // property is kept in one place. The sink gets the real id, while the log shows it masked.
    QArchiveModule::userPropertySink = [&](const std::string& k, const std::string& v) {
        reported.emplace_back(k, v);
    };
    Q::logEnable = true;
    GameArchive archive;
    ASSERT_TRUE(archive.BindAccountInfo("Facebook", "1000000"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "存档绑定成功,platform Facebook id 10***")) << Lines();
    EXPECT_FALSE(AnyLineContains("1000000")) << Lines();
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{"bind_platform_name", "Facebook"},
                                                                          {"bind_platform_id", "1000000"}}));
    EXPECT_TRUE(archive.userPropertiesKeyList().empty()) << "the statistics module keeps them";
}

// ---- uploads ----

TEST_F(ArchiveTest, AnUnboundUploadIsDroppedAtTheNextPassWithoutARequest) {
    // Neither a platform nor an id is set, so there is no account to store the archive under. The
    // upload is still queued and gets its answer later, like one that was sent.
    GameArchive archive;
    std::vector<bool> results;
    archive.UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
    archive.UploadArchive2Cloud(nullptr);
    EXPECT_TRUE(results.empty()) << "never from inside the call";
    archive.DoUpdate();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(http_->ActiveCount(), 0u);
    // The second entry has no callback, which is allowed. After this pass the queue is empty, so
    // an upload that cannot be sent does not block it.
    archive.DoUpdate();
    EXPECT_EQ(archive.uploadQueueCount(), 0u);
    Settle(archive);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ArchiveTest, TheUploadIsAMultipartFormOfProductPlatformAndTheDocument) {
    Q::logEnable = true;
    GameArchive archive;
    // Quotes and Chinese text in the document check that the form carries it byte for byte,
    // without a second round of escaping or a change of encoding.
    archive.logCacheList() = {"弓箭手 \"一号\""};
    ASSERT_TRUE(archive.BindAccountInfo("Facebook", "1000"));
    std::vector<bool> results;
    archive.UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Drive(archive, [&] { return results.size() == 1; })) << Lines();
    EXPECT_EQ(results, std::vector<bool>{true});

    // Nothing changes in the archive after the binding, so saving again gives the same text that
    // both uploads carried.
    const std::string document = archive.SaveAll();
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u) << "the binding's upload, then the queued one";
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/upload_data_file.php");
        EXPECT_TRUE(r.multipart);
        // rfind with start position 0 tests for a prefix. The boundary after it is not compared.
        EXPECT_EQ(r.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u)
            << r.Header("Content-Type");
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_EQ(r.parts[0].name, "gameName");
        EXPECT_EQ(r.parts[0].fileName, "");
        EXPECT_EQ(r.parts[0].content, "ArrowGame");
        EXPECT_EQ(r.parts[1].name, "accountPlatform");
        EXPECT_EQ(r.parts[1].fileName, "");
        EXPECT_EQ(r.parts[1].content, "Facebook");
        EXPECT_EQ(r.parts[2].name, "archive");
        // The name is built from platform and id together. A download for the same account arrives
        // at the same name, so it needs no list of files from the server.
        EXPECT_EQ(r.parts[2].fileName, kFacebook1000File);
        EXPECT_EQ(r.parts[2].contentType, "application/octet-stream");
        EXPECT_EQ(r.parts[2].content, document) << "the document's UTF-8 bytes as they are";
    }
    EXPECT_EQ(server_.ArchiveFile("ArrowGame", "Facebook", kFacebook1000File), document);
    // The file name is masked like an account id, with its first two characters kept.
    EXPECT_TRUE(log().Contains(LogLevel::Info, "开始上传存档,7F***")) << Lines();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "存档上传成功,result ok")) << Lines();
    EXPECT_FALSE(AnyLineContains("7F83B14F817E9224247B55EDF7B0B496")) << "the file name opens the archive";
}

TEST_F(ArchiveTest, AFailedUploadIsLoggedReportedAndNotRetried) {
    // The reply covers the binding's own upload as well, so both uploads fail.
    server_.SetReply("/upload_data_file.php", {.status = 503});
    GameArchive archive;
    ASSERT_TRUE(archive.BindAccountInfo("Facebook", "1000"));
    std::vector<bool> results;
    archive.UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Drive(archive, [&] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(log().Contains(LogLevel::Error, "存档上传错误 error HTTP/1.1 503")) << Lines();
    Settle(archive);
    // Two uploads and two requests: each was tried once. A retry would have raised the count while
    // Settle was running.
    EXPECT_EQ(server_.CountRequests("/upload_data_file.php"), 2);
    EXPECT_EQ(archive.uploadQueueCount(), 0u);
}

TEST_F(ArchiveTest, UploadsLeaveOneAtATime) {
    // The slow answer leaves time for a second request to overlap the first, which the peak count
    // at the end would show.
    server_.SetReply("/upload_data_file.php", {.delayMs = 150});
    GameArchive archive;
    // The fields are set directly and not through BindAccountInfo, which would queue an upload of
    // its own and make the count below 4.
    archive.bind_platform_name = "Facebook";
    archive.bind_platform_id = "1000";
    int done = 0;
    // A success adds 1 and a failure 100, so a total of exactly 3 means three successes. With one
    // failure among them the sum would be at least 100.
    for (int i = 0; i < 3; ++i) archive.UploadArchive2Cloud([&](bool ok) { done += ok ? 1 : 100; });
    archive.DoUpdate();
    EXPECT_TRUE(archive.uploadInFlight());
    EXPECT_EQ(archive.uploadQueueCount(), 3u) << "the head stays queued while it is sent";
    ASSERT_TRUE(Drive(archive, [&] { return done >= 3; }));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(server_.PeakConcurrent(), 1);
}

// ---- downloads ----

TEST_F(ArchiveTest, ADownloadAsksForProductPlatformAndFileNameAndSavesFirst) {
    Q::logEnable = true;
    server_.PutArchiveFile("ArrowGame", "Facebook", kFacebook1000File, R"({"_coins":9})");
    // This archive is not bound. The account to download comes from the arguments, so a player can
    // look at a cloud save before binding to it.
    GameArchive archive;
    std::vector<Download> answers;
    archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(answers));
    // Queuing the download writes nothing yet. The save comes with a later pass, before the
    // request.
    EXPECT_FALSE(prefs().HasKey(kArchiveKey));
    ASSERT_TRUE(Drive(archive, [&] { return !answers.empty(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].platform, "Facebook");
    EXPECT_EQ(answers[0].id, "1000");
    EXPECT_TRUE(answers[0].success);
    EXPECT_EQ(answers[0].text, R"({"_coins":9})");
    EXPECT_TRUE(prefs().HasKey(kArchiveKey)) << "the document was saved before the download";
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string("/ArrowGame/Facebook/") + kFacebook1000File);
    // DownloadUrl gives the real address, while the log line checked below hides all but the start
    // of the file name.
    EXPECT_EQ(QArchiveModule::DownloadUrl("Facebook", "1000"), server_.Url(requests[0].target));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "开始下载存档URL:" + server_.Url("/ArrowGame/Facebook/7F***")))
        << Lines();
}

TEST_F(ArchiveTest, OnlyNotFoundMeansNoArchiveAndOtherFailuresAreFailures) {
    // A missing file is reported as success with empty text, and ApplyCloudArchive takes empty
    // text as an order to start a fresh save for the account. A server fault reported the same way
    // could therefore wipe the player's progress, so it has to be a failure.
    struct Case {
        const char* name;
        int status;  // 0: the server has no file
        bool stopServer;
        bool success;
        LogLevel level;
        const char* line;
    } cases[] = {
        {"not found", 0, false, true, LogLevel::Info, "服务器没有存档:"},
        {"server fault", 500, false, false, LogLevel::Error, "存档下载错误 status 500"},
        {"unavailable", 503, false, false, LogLevel::Error, "存档下载错误 status 503"},
        {"forbidden", 403, false, false, LogLevel::Error, "存档下载错误 status 403"},
        {"no server", 0, true, false, LogLevel::Error, "存档下载错误 error "},
    };
    Q::logEnable = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the reply of the previous row. Rows with status 0 then get the server's ordinary
        // answer for a file it does not have.
        server_.ClearReplies();
        if (c.status) server_.SetDefaultReply({.status = c.status, .body = std::string("busy")});
        // The server is not started again inside the loop, so the row that stops it has to stay
        // last.
        if (c.stopServer) server_.Stop();
        log().Clear();
        GameArchive archive;
        std::vector<Download> answers;
        archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(answers));
        ASSERT_TRUE(Drive(archive, [&] { return !answers.empty(); }));
        EXPECT_EQ(answers[0].success, c.success);
        EXPECT_EQ(answers[0].text, "") << "never an error page";
        EXPECT_TRUE(log().Contains(c.level, c.line)) << Lines();
        EXPECT_FALSE(AnyLineContains("7F83B14F817E9224247B55EDF7B0B496")) << Lines();
    }
}

// Queued as Facebook, Google, Facebook, and a fourth one for Facebook while the first request is
// out. One request answers the Facebook entries together, so the recorded answers come as A, A, B
// although Google was queued second.
TEST_F(ArchiveTest, QueuedDownloadsOfOneAccountShareOneRequestAndOthersFollow) {
    server_.PutArchiveFile("ArrowGame", "Facebook", kFacebook1000File, "A");
    const std::string other = QArchiveModule::ArchiveFileName("Google", "2000");
    server_.PutArchiveFile("ArrowGame", "Google", other, "B");
    // The delay keeps the first request open long enough for the fourth download to join it.
    server_.SetReply(std::string("/ArrowGame/Facebook/") + kFacebook1000File, {.delayMs = 100});
    GameArchive archive;
    std::vector<Download> answers;
    archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(answers));
    archive.DownloadSpecifyArchive("Google", "2000", Recorder(answers));
    archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(answers));
    archive.DoUpdate();
    EXPECT_TRUE(archive.downloadInFlight());
    archive.DownloadSpecifyArchive("Facebook", "1000", nullptr);  // a null callback is allowed
    // Three answers and not four, because the last download has no callback to record it.
    ASSERT_TRUE(Drive(archive, [&] { return answers.size() == 3; }));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].text, "A");
    EXPECT_EQ(answers[1].text, "A");
    EXPECT_EQ(answers[1].platform, "Facebook");
    EXPECT_EQ(answers[2].text, "B");
    EXPECT_EQ(answers[2].platform, "Google");
    EXPECT_EQ(archive.downloadQueueCount(), 0u);
    auto requests = server_.Requests();
    // Four downloads lead to two requests, one for each account.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, std::string("/ArrowGame/Facebook/") + kFacebook1000File);
    EXPECT_EQ(requests[1].target, "/ArrowGame/Google/" + other);
}

TEST_F(ArchiveTest, EachPathPartIsEscapedOnItsOwn) {
    // Slashes and a space inside one path part. Left unescaped, the slashes would split it into
    // several levels and the leading dots would climb out of the product's folder; the request
    // must have ..%2Fup%2Fx%20y as a single part.
    const std::string platform = "../up/x y";
    const std::string file = QArchiveModule::ArchiveFileName(platform, "1");
    server_.PutArchiveFile("ArrowGame", platform, file, "found");
    GameArchive archive;
    std::vector<Download> answers;
    archive.DownloadSpecifyArchive(platform, "1", Recorder(answers));
    ASSERT_TRUE(Drive(archive, [&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].text, "found");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/ArrowGame/..%2Fup%2Fx%20y/" + file);
}

TEST_F(ArchiveTest, AServerAddressWithAPathAndATrailingSlash) {
    server_.EnableArchiveServer("/archive");
    // The setting ends in a slash and the server expects the path under /archive, so the two must
    // be joined with exactly one slash between them.
    settings_->Override("archive.url", server_.Url("/archive/"));
    EXPECT_EQ(QArchiveModule::upload_full_url(), server_.Url("/archive/upload_data_file.php"));
    GameArchive archive;
    ASSERT_TRUE(archive.BindAccountInfo("Facebook", "1000"));
    // The head of the queue stays there while it is being sent, so an empty queue means that the
    // upload has finished. A download started earlier could find no file yet.
    ASSERT_TRUE(Drive(archive, [&] { return archive.uploadQueueCount() == 0; }));
    std::vector<Download> answers;
    archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(answers));
    ASSERT_TRUE(Drive(archive, [&] { return !answers.empty(); }));
    EXPECT_TRUE(answers[0].success);
    EXPECT_EQ(answers[0].text, archive.SaveAll()) << "what was uploaded comes back";
}

TEST_F(ArchiveTest, AMissingOrUnsafeServerAddressIsRefusedWithoutARequest) {
    struct Case {
        const char* url;
        const char* why;
    } cases[] = {
        {"", "no archive server address"},
        {"http://archive.example.com", "is not reached over https"},
        {"ftp://archive.example.com", "is not an https address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The address is changed for each row, and a new archive is built below so that no queue
        // carries over from the row before.
        settings_->Override("archive.url", c.url);
        log().Clear();
        GameArchive archive;
        archive.bind_platform_name = "Facebook";
        archive.bind_platform_id = "1000";
        std::vector<bool> uploads;
        std::vector<Download> downloads;
        archive.UploadArchive2Cloud([&](bool ok) { uploads.push_back(ok); });
        archive.DownloadSpecifyArchive("Facebook", "1000", Recorder(downloads));
        // A single pass is enough: the refusal needs no network, and the same pass serves the
        // upload queue and the download queue.
        archive.DoUpdate();
        EXPECT_EQ(uploads, std::vector<bool>{false});
        ASSERT_EQ(downloads.size(), 1u);
        EXPECT_FALSE(downloads[0].success);
        // The reason is logged twice, once for the upload and once for the download.
        EXPECT_EQ(log().Count(c.why), 2) << Lines();
        EXPECT_EQ(http_->ActiveCount(), 0u);
    }
}

// Bad arguments are refused at the call itself, without an update pass, and nothing enters the
// queue. The null callback must not be called on this path either.
TEST_F(ArchiveTest, DownloadArgumentsMustBeGiven) {
    GameArchive archive;
    archive.DownloadSpecifyArchive("", "1", nullptr);
    archive.DownloadSpecifyArchive("Facebook", "", nullptr);
    EXPECT_EQ(log().Count("参数无效"), 2);
    EXPECT_EQ(archive.downloadQueueCount(), 0u);
}

// ---- applying a cloud archive ----

TEST_F(ArchiveTest, ApplyingNeedsABootstrapToRestartThrough) {
    // No launch manager exists in this test. The refusal comes before any write, because a
    // replaced save without a restart would be overwritten by the next save of the running
    // archive.
    GameArchive archive;
    EXPECT_FALSE(archive.ApplyCloudArchive("Facebook", "1000", R"({"_coins":1})"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "无法重启游戏，不能更换存档……"));
    EXPECT_FALSE(prefs().HasKey(kArchiveKey));
}

TEST_F(ArchiveTest, OnlyATextThatReadsAsTheArchiveClassReplacesTheLocalSave) {
    // Creates the launch manager that the previous test lacks, so a refusal below can only come
    // from the text.
    auto bootstrap = platform::GameObject::Create("Launch");
    bootstrap->AddComponent<QLaunchManager>();
    ASSERT_NE(QLaunchManager::instance(), nullptr);
    auto archive = QArchiveModule::ReadFromPrefs<GameArchive>();
    // Stored after the archive was read, so the rejected texts have a known save to leave
    // untouched.
    Store(R"({"_coins":55})");

    const std::string deep = DeepDocument();
    // This is stricter than reading the local save: a wrong member would give Partial there and
    // null would count as missing, but neither may replace a save that works.
    for (const std::string& bad : {std::string("<html>busy</html>"), std::string("[]"),
                                   std::string(R"({"_coins":"many"})"), std::string("null"), deep}) {
        // Cuts the trace to 40 characters, since the last text is about 200 KB.
        SCOPED_TRACE(bad.substr(0, 40));
        log().Clear();
        EXPECT_FALSE(archive->ApplyCloudArchive("Facebook", "1000", bad));
        EXPECT_TRUE(log().Contains(LogLevel::Error, "云存档无法读取,保留本地存档")) << Lines();
        EXPECT_EQ(Stored(), R"({"_coins":55})");
    }

    EXPECT_TRUE(archive->ApplyCloudArchive("Facebook", "1000", R"({"_coins":66})"));
    // The text is stored as it was given and not written out again from the archive's fields,
    // which would have added the other members.
    EXPECT_EQ(Stored(), R"({"_coins":66})");
    EXPECT_FALSE(prefs().HasPendingChanges());

    // No archive on the server: a fresh save bound to the account, quotes and all.
    EXPECT_TRUE(archive->ApplyCloudArchive("Face\"book", "id\"1", ""));
    // The fresh document has just the two binding members and the rest comes from the constructor
    // at the next read. The quotes must be escaped, or the text would not parse and the new save
    // would be lost.
    EXPECT_EQ(Stored(), R"({"bind_platform_name":"Face\"book","bind_platform_id":"id\"1"})");
    auto fresh = QArchiveModule::ReadFromPrefs<GameArchive>();
    EXPECT_EQ(fresh->bind_platform_name, "Face\"book");
    EXPECT_EQ(fresh->bind_platform_id, "id\"1");
    EXPECT_EQ(fresh->_coins, 100);
}

// ---- through the entry ----

class EntryArchiveTest : public ArchiveTest {
protected:
    QEntry* StartEntry() {
        auto go = platform::GameObject::Create("Entry");
        auto* entry = go->AddComponent<QEntry>().get();
        // One frame is enough for the entry to initialise when the config turns updates off, as
        // the tests that check initialized() rely on.
        Frames(1);
        return entry;
    }
    // A launch scene whose bootstrap makes plain framework entries.
    void StartBootstrap() {
        // A restart needs a bootstrap that can make another entry, so the entry is described as a
        // template file here and not created in code. The file has to exist before the scene that
        // names it is built.
        WritePackageFile(
            "resources/entry.prefab.json",
            R"({"name": "Entry", "components": [{"type": "qelto::QEntry", "_playLaunchVideo": false}]})");
        auto scene = platform::ParseJson(R"({"name": "Launch", "roots": [{"name": "Launch",
            "components": [{"type": "qelto::QLaunchManager", "_entryTemplate": "resources/entry.prefab.json"}]}]})");
        ASSERT_TRUE(scene);
        engine().SwitchSceneNow(platform::BuildScene(*scene));
        Frames(2);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(QEntry::instance(), nullptr);
        ASSERT_TRUE(QEntry::instance()->initialized());
    }
};

TEST_F(EntryArchiveTest, TheFrameworkReadsTheStoredDocumentWhenNoSaveModuleIsRegistered) {
    // The config is written before the entry starts, so that the start-up already finds updates
    // switched off.
    WriteConfig("UPDATE_MODE=off");
    // Has a first version but no first date. Initialize fills the missing one and keeps the other,
    // so the two are decided separately.
    Store(R"({"_request_asset_batch_index":4,"_firstLaunchVersion":"0.9"})");
    auto* entry = StartEntry();
    ASSERT_TRUE(entry->initialized());
    auto archive = Q::ArchiveModule();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->request_asset_batch_index(), 4);
    EXPECT_EQ(archive->firstLaunchVersion(), "0.9") << "initialised without losing the first version";
    EXPECT_EQ(archive->firstLaunchDateTime(), "2024-05-01 10:00:00");
    // The entry and both accessors must give the same object; with two archives, the later save
    // would drop what the other one changed.
    EXPECT_EQ(entry->archiveModule(), archive);
    EXPECT_EQ(Q::ArchiveModule<QArchiveModule>(), archive);
}

TEST_F(EntryArchiveTest, PausingSavesAndAnUnboundSaveSendsNothing) {
    WriteConfig("UPDATE_MODE=off");
    StartEntry();
    auto archive = Q::ArchiveModule();
    ASSERT_NE(archive, nullptr);
    archive->set_request_asset_batch_index(6);
    // The pause writes and commits the document before the call returns. No frame runs in between,
    // so the checks follow directly.
    engine().Pause(true);
    EXPECT_NE(Stored().find(R"("_request_asset_batch_index":6)"), std::string::npos) << Stored();
    EXPECT_FALSE(prefs().HasPendingChanges());
    // An upload is queued even without a binding. The decision to drop it is left to the next
    // update pass.
    EXPECT_EQ(archive->uploadQueueCount(), 1u);
    engine().Pause(false);
    // Here the entry runs the archive's update in its frame, so the test does not call DoUpdate
    // itself.
    Frames(1);
    EXPECT_EQ(archive->uploadQueueCount(), 0u) << "dropped in the next frame";
    EXPECT_EQ(http_->ActiveCount(), 0u);
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(EntryArchiveTest, PausingABoundSaveUploadsIt) {
    WriteConfig("UPDATE_MODE=off");
    StartEntry();
    auto archive = Q::ArchiveModule();
    ASSERT_TRUE(archive->BindAccountInfo("Facebook", "1000"));
    // Waits until the binding's own upload is finished, so the second request counted below must
    // be the one from the pause.
    ASSERT_TRUE(
        FramesUntil([&] { return server_.Requests().size() == 1 && archive->uploadQueueCount() == 0; }));
    archive->set_request_asset_batch_index(8);
    // Pausing saves and queues the upload; resuming lets the frames run that send it.
    engine().Pause(true);
    engine().Pause(false);
    ASSERT_TRUE(
        FramesUntil([&] { return server_.Requests().size() == 2 && archive->uploadQueueCount() == 0; }));
    // What reached the server equals the local save, including the index set just before the
    // pause.
    EXPECT_EQ(server_.ArchiveFile("ArrowGame", "Facebook", kFacebook1000File), Stored());
}

TEST_F(EntryArchiveTest, AnUnreadableStartUpDocumentIsKeptAsideAndThePauseOverwritesIt) {
    WriteConfig("UPDATE_MODE=off");
    Store("{\"_request_asset_batch_index\":");
    StartEntry();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "整个存档丢失 error:")) << Lines();
    auto archive = Q::ArchiveModule();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->request_asset_batch_index(), 0);
    // Starting up does not write over the damaged text. If the game stopped here, the original
    // would still be in its place.
    EXPECT_EQ(Stored(), "{\"_request_asset_batch_index\":");
    // The first ordinary save is the moment the damaged text is replaced, and by then its copy is
    // under the side key.
    engine().Pause(true);
    EXPECT_EQ(Stored(), platform::DumpJson(platform::WriteFields(*archive)));
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey()), "{\"_request_asset_batch_index\":");
    EXPECT_FALSE(prefs().HasPendingChanges());
}

TEST_F(EntryArchiveTest, ADeeplyNestedStartUpDocumentIsKeptAsideAndTheGameStartsFresh) {
    WriteConfig("UPDATE_MODE=off");
    const std::string deep = DeepDocument();
    Store(deep);
    auto* entry = StartEntry();
    ASSERT_TRUE(entry->initialized());
    auto archive = Q::ArchiveModule();
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->userPropertiesKeyList().empty()) << "a fresh document";
    // The limit of 256 levels turns the 100,000 brackets into an ordinary parse error, handled
    // like any other unreadable save.
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "整个存档丢失 error:JSON nested deeper than 256 levels,json:"))
        << Lines().substr(0, 2000);
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey()), deep) << "kept aside whole";
    // The log holds a shortened text while the side key holds all of it. The cut line ends with
    // the full size, here 200027 bytes.
    for (const auto& e : log_->Entries()) EXPECT_LT(e.text.size(), 1024u) << e.text.substr(0, 100);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "…(" + std::to_string(deep.size()) + " bytes)"));

    // The next save replaces it; the text stays aside.
    engine().Pause(true);
    EXPECT_EQ(Stored(), platform::DumpJson(platform::WriteFields(*archive)));
    EXPECT_EQ(prefs().GetString(QArchiveModule::UnreadableArchiveKey()), deep);
}

TEST_F(EntryArchiveTest, TheValidBatchIsMinusOneWhileUpdatesAreOff) {
    facts().reachability = platform::NetworkReachability::NotReachable;  // no server copy of config.ini
    // The stored index is 3 in both rounds. With updates off the getter answers -1 whatever is
    // stored, and with wifi it gives the stored value.
    for (auto [mode, expected] : {std::pair{"off", -1}, {"wifi", 3}}) {
        SCOPED_TRACE(mode);
        WriteConfig(std::string("UPDATE_MODE=") + mode);
        StartEntry();
        ASSERT_TRUE(QEntry::instance() && QEntry::instance()->initialized());
        prefs().SetInt("Valid_asset_batch_index", 3);
        EXPECT_EQ(Q::ArchiveModule()->valid_asset_batch_index(), expected);
        // The next round starts an entry of its own, so this one has to be gone before that.
        QEntry::instance()->OnAppQuit();  // tears the entry down at once
    }
}

TEST_F(EntryArchiveTest, QuittingSavesTheDocument) {
    WriteConfig("UPDATE_MODE=off");
    StartEntry();
    Q::ArchiveModule()->set_request_asset_batch_index(5);
    // No pause comes first, so the save must come from quitting itself.
    engine().Quit();
    EXPECT_NE(Stored().find(R"("_request_asset_batch_index":5)"), std::string::npos) << Stored();
}

TEST_F(EntryArchiveTest, ADownloadedArchiveBecomesTheSaveOfTheRestartedFramework) {
    WriteConfig("UPDATE_MODE=off");
    // The plain StartEntry would not do, because ApplyCloudArchive refuses to work without a
    // launch manager.
    StartBootstrap();
    server_.PutArchiveFile(
        "ArrowGame", "Facebook", kFacebook1000File,
        R"({"bind_platform_name":"Facebook","bind_platform_id":"1000","_request_asset_batch_index":9})");
    auto first = Q::ArchiveModule();
    ASSERT_NE(first, nullptr);
    bool applied = false;
    first->DownloadSpecifyArchive(
        "Facebook", "1000",
        [&](const std::string& p, const std::string& i, bool ok, const std::string& text) {
            ASSERT_TRUE(ok);
            applied = first->ApplyCloudArchive(p, i, text);
            // If the restart did save the old archive, this 20 would overwrite the downloaded 9,
            // and the check at the end would fail.
            first->set_request_asset_batch_index(20);  // not saved: no save on this restart
        });
    // The restart takes several frames, so this waits for a different archive in an initialised
    // entry. Holding first keeps the old object's memory in use, so the new archive cannot appear
    // at the same address and compare equal.
    ASSERT_TRUE(FramesUntil([&] {
        auto live = Q::ArchiveModule();
        return live && live != first && QEntry::instance()->initialized();
    })) << Lines();
    EXPECT_TRUE(applied);
    EXPECT_TRUE(first->isDestroyed());
    auto second = Q::ArchiveModule();
    EXPECT_EQ(second->request_asset_batch_index(), 9);
    EXPECT_EQ(second->bind_platform_name, "Facebook");
    EXPECT_EQ(second->bind_platform_id, "1000");
}

// ---- a kill in the middle of saving ----

constexpr const char* kBurstDbEnv = "ARCHERY_ARCHIVE_BURST_DB";
// Carries the number of the pipe's write end as text. The child inherits open descriptors under
// the same numbers, so the number means the same there.
constexpr const char* kBurstFdEnv = "ARCHERY_ARCHIVE_BURST_FD";

// About 16 KB whose every part names the generation that wrote it: a torn document would mix them.
class BurstArchive : public QArchiveModule {
    QTYPE(BurstArchive, QArchiveModule)
public:
    int _generation = 0;
    std::vector<std::string> _payload;
    // Each of the 64 strings starts with the generation and its own index. In generation 25 the
    // first one is "g25-0" followed by 240 x, 245 characters.
    void Next() {
        ++_generation;
        _payload.assign(64, std::string());
        for (size_t i = 0; i < _payload.size(); ++i)
            _payload[i] = std::string("g") + std::to_string(_generation) + "-" + std::to_string(i) +
                          std::string(240, 'x');
    }
    bool Consistent() const {
        // The dash at the end matters: without it the mark of generation 1 would also match a
        // string from generation 12.
        const std::string mark = "g" + std::to_string(_generation) + "-";
        // An empty or shortened list fails here; all_of is true for an empty range and would let
        // it pass.
        if (_payload.size() != 64) return false;
        return std::all_of(_payload.begin(), _payload.end(),
                           [&](const std::string& p) { return p.rfind(mark, 0) == 0; });
    }
    void VisitFields(platform::FieldVisitor& v) override {
        QArchiveModule::VisitFields(v);
        v("_generation", _generation);
        v("_payload", _payload);
    }
};

// The child of the kill test: saves without pause and reports each commit with one byte on the pipe. Does
// nothing in a normal run.
TEST(ArchiveKillHelper, DISABLED_SaveBurstUntilKilled) {
    const char* db = std::getenv(kBurstDbEnv);
    const char* fd = std::getenv(kBurstFdEnv);
    // Both variables are set by the kill test alone, so running disabled tests by hand ends here
    // without writing anything.
    if (!db || !fd) return;
    const int out = std::atoi(fd);
    platform::Engine engine;
    platform::DeviceFacts facts;
    facts.appVersion = "1.2.3";
    engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
    engine.services().Set<platform::PreferencesStore>(std::make_shared<platform::SqlitePreferencesStore>(db));
    // Continues from the document the previous round left in the database, so generation numbers
    // keep rising over all rounds.
    auto archive = QArchiveModule::ReadFromPrefs<BurstArchive>();
    // The limit ends the child by itself if nobody ever kills it.
    for (int i = 0; i < 100000; ++i) {
        archive->Next();
        archive->SaveAll();
        const char committed = 1;
        // The byte goes out after SaveAll has returned, so the parent never counts a save that is
        // still running. The loop stops if the pipe can no longer be written.
        if (::write(out, &committed, 1) != 1) break;
    }
}

TEST(ArchiveKillTest, AKillDuringABurstOfSavesLeavesTheLastCommittedDocumentWhole) {
    testing_support::TempDir dir;
    // One database for all rounds: each child opens the file as the previous kill left it.
    const std::string db = (dir.path() / "preferences.sqlite").string();
    int committedGeneration = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

        // This test program again, running only the helper (and no shard of it: the GTEST_ variables go).
        testing_support::ChildProcess child;
        // The filter selects the helper, which has to be allowed explicitly because its name
        // starts with DISABLED_. The two variables tell it where to save and where to report.
        const bool started = child.Start(
            {.argv = {"/proc/self/exe", "--gtest_filter=ArchiveKillHelper.DISABLED_SaveBurstUntilKilled",
                      "--gtest_also_run_disabled_tests"},
             .set = {std::string(kBurstDbEnv) + "=" + db,
                     std::string(kBurstFdEnv) + "=" + std::to_string(fds[1])},
             .unset = {"GTEST_*"},
             .captureOutput = false});
        ::close(fds[1]);
        // The parent's own write end is already closed here. Otherwise the read loop below would
        // never see the end of the pipe if the child died early, and would block.
        ASSERT_TRUE(started);

        // Kill it right after a commit was reported: the next save is then under way.
        const int wanted = 25 + 13 * round;
        int reported = 0;
        char buffer[64];
        while (reported < wanted) {
            // Never asks for more bytes than are still wanted, so reported ends exactly at wanted.
            // A read may bring fewer bytes than asked for, hence the loop.
            ssize_t n = ::read(fds[0], buffer,
                               std::min<size_t>(sizeof buffer, static_cast<size_t>(wanted - reported)));
            // Zero means that the child closed the pipe by ending, and a negative value is a read
            // error. The count then falls short and the check below reports it.
            if (n <= 0) break;
            reported += static_cast<int>(n);
        }
        child.Kill();
        // Waits until the process is really gone before the database is opened again, so no writer
        // or file lock is left over.
        const int exitCode = child.Wait().exitCode;
        ::close(fds[0]);
        ASSERT_EQ(reported, wanted) << "the child stopped saving on its own";
        // A process ended by a signal is reported as 128 plus the signal number, here 137. Any
        // other value means that the child ended in another way and the round proved nothing.
        ASSERT_EQ(exitCode, 128 + SIGKILL);

        platform::SqlitePreferencesStore reopened(db);
        ASSERT_TRUE(reopened.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(db + ".corrupt")) << "the database was never damaged";
        BurstArchive read;
        std::string error;
        // Reads the text straight into an archive, without side copies or the engine's services.
        // Partial would fail too, so every member has to have its proper shape.
        ASSERT_EQ(QArchiveModule::ReadDocument(read, reopened.GetString(kArchiveKey), &error),
                  QArchiveModule::ReadOutcome::Read)
            << error;
        EXPECT_TRUE(read.Consistent()) << "generation " << read._generation;
        // The child may have committed more saves before the kill arrived, so this is a lower
        // bound. If round 0 leaves generation 27, round 1 must reach at least 27 + 38 = 65.
        EXPECT_GE(read._generation, committedGeneration + wanted) << "every reported commit is kept";
        // Takes the generation found on disk and not the number reported, because the next child
        // counts on from there.
        committedGeneration = read._generation;
    }
}

}  // namespace qelto::archivetest
