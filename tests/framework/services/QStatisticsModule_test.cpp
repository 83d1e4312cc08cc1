/*
 * Runs the statistics module inside a small entry and checks the records it queues, holds, sends
 * and drops, down to the bytes of their query strings. StatsFixture installs a FakeHttp that logs
 * URLs with frame numbers, MakeSetting supplies the address, and StartEntry brings the modules up;
 * the tests then read the queue, which belongs to the archive module, through Queue(). Settings
 * have to exist before StartEntry, because its first frame initialises the modules. Sending is
 * judged by frame number, first against the fake and at the end against a TLS server on the
 * loopback address.
 */
#include "framework/services/QStatisticsModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QStatisticsSetting.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/device/AnalyticsSession.h"
#include "platform/io/Settings.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/support/LoopbackServer.h"

namespace qelto::statstest {

using Dict = QStatDict;

// An entry with only the save and the statistics module; the save is read back from the store.
class StatsEntry : public QEntry {
    QTYPE(StatsEntry, QEntry)
public:
    void AddAllModules() override {
        AddModule(QArchiveModule::ReadFromPrefs<QArchiveModule>());
        AddModule(std::make_shared<QStatisticsModule>());
    }
};

// Answers every GET at once, as told; remembers the URLs and the frames they were asked in.
class FakeHttp : public platform::HttpClient {
public:
    // Fail and Succeed finish the request before Get returns; Hang leaves it unfinished, so the
    // record stays in flight.
    enum class Mode { Fail, Succeed, Hang };
    Mode mode = Mode::Fail;
    std::vector<std::string> urls;
    // Filled together with urls: index i in both lists describes the same send.
    std::vector<int> frames;

    std::shared_ptr<platform::HttpRequest> Get(std::string_view url, int) override {
        urls.emplace_back(url);
        frames.push_back(platform::Time::frameCount());
        auto r = std::make_shared<platform::HttpRequest>(std::string(url));
        if (mode == Mode::Fail) r->FinishHttpError("HTTP/1.1 500 Internal Server Error");
        if (mode == Mode::Succeed) r->FinishOk();
        return r;
    }
    // Posts fail with a network error and are not logged, so urls counts GETs alone.
    std::shared_ptr<platform::HttpRequest> PostForm(std::string_view url, const platform::HttpForm&,
                                                    int) override {
        auto r = std::make_shared<platform::HttpRequest>(std::string(url));
        r->FinishNetworkError("no archive server here");
        return r;
    }
    // Nothing to advance, since a request is either finished inside Get or meant to hang.
    void Poll() override {}
    std::size_t ActiveCount() const override { return 0; }
};

// The address built from MakeSetting's defaults: the project is the first label of the host and
// the store is a path segment. A record starts with '&', so it can be appended directly after the
// APIVersion parameter.
const std::string kPrefix = "https://arrowgame.log.example.test/logstores/database/track?APIVersion=0.6.0";

class StatsFixture : public coretest::CoreFixture {
protected:
    // The client starts in Hang mode so that no record leaves the queue while a test counts them;
    // tests about sending pick another mode. It is registered before any entry exists.
    void SetUp() override {
        CoreFixture::SetUp();
        WriteConfig("UPDATE_MODE=off\nSHOW_LOG=false");
        platform::AnalyticsSession::Current().SetUserId("u-1");
        fake_ = std::make_shared<FakeHttp>();
        fake_->mode = FakeHttp::Mode::Hang;
        engine().services().Set<platform::HttpClient>(fake_);
    }
    // The entry goes before the setting object. Either may be missing, as some tests create no
    // entry or no setting, or have destroyed them already.
    void TearDown() override {
        StopEntry();
        if (settingObject_) platform::GameObject::DestroyImmediate(settingObject_);
        CoreFixture::TearDown();
    }

    void MakeSetting(const std::string& project = "arrowgame", const std::string& store = "database",
                     const std::string& endpoint = "log.example.test") {
        settingObject_ = platform::GameObject::Create("settings");
        setting_ = settingObject_->AddComponent<QStatisticsSetting>();
        setting_->Set(project, store, endpoint);
    }
    // Creates the entry; its first frame reads the configuration and initialises the modules.
    void StartEntry() {
        // The fixture keeps shared pointers to both modules, so they can still be inspected after
        // StopEntry; the next StartEntry replaces them. The assertions below end this function
        // only, not the calling test.
        entryObject_ = platform::GameObject::Create("entry");
        entryObject_->AddComponent<StatsEntry>();
        Frames(1);
        stats_ = Q::StatisticsModule();
        archive_ = Q::ArchiveModule();
        ASSERT_NE(stats_, nullptr);
        ASSERT_NE(archive_, nullptr);
        ASSERT_TRUE(stats_->initialized());
    }
    // Clearing the pointer makes a second call harmless, which matters because TearDown calls this
    // again after tests that stop the entry themselves.
    void StopEntry() {
        if (entryObject_) platform::GameObject::DestroyImmediate(entryObject_);
        entryObject_ = nullptr;
    }
    // Hands out the archive's own list by reference, so each call shows the current queue. It
    // needs a StartEntry first to set archive_.
    std::vector<std::string>& Queue() { return archive_->logCacheList(); }
    // Frames until the frame number is divisible by n (the next frame that is).
    void FramesTo(int n) {
        // The loop runs a frame before it tests, so it always moves on: called at frame 8 with n =
        // 4 it stops at frame 12, not at once.
        do Frames(1);
        while (platform::Time::frameCount() % n != 0);
    }

    std::shared_ptr<FakeHttp> fake_;
    std::shared_ptr<platform::GameObject> settingObject_;
    std::shared_ptr<QStatisticsSetting> setting_;
    std::shared_ptr<platform::GameObject> entryObject_;
    std::shared_ptr<QStatisticsModule> stats_;
    std::shared_ptr<QArchiveModule> archive_;
};

// ---- wire form ----

TEST(QStatisticsEscape, FollowsTheQueryComponentTable) {
    // The hex digits are lower case, a space becomes '+', and non-ASCII text is escaped byte by
    // byte, so one Chinese character gives three escapes from its UTF-8 form. The fifth row lists
    // characters that pass unchanged.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b", "a+b"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
         "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"中", "%e4%b8%ad"},
        {"\x01\t\x7f", "%01%09%7f"},
        {"AZaz09-_.~()*", "AZaz09-_.~()*"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QStatisticsModule::Escape(c.in), c.out) << c.in;
}

// The key y is in both dictionaries: it keeps its second place from a but takes the value 3 from
// b, and z is appended. A null side yields the other dictionary unchanged.
TEST(QStatisticsDict, CombineKeepsPlacesAndLetsTheSecondWin) {
    Dict a{{"x", "1"}, {"y", "2"}};
    Dict b{{"y", "3"}, {"z", "4"}};
    auto c = QStatisticsModule::CombineData(&a, &b);
    EXPECT_EQ(QStatisticsModule::GetParamsString(c), "&x=1&y=3&z=4");
    EXPECT_EQ(QStatisticsModule::CombineData(nullptr, &b), b);
    EXPECT_EQ(QStatisticsModule::CombineData(&a, nullptr), a);
}

TEST_F(StatsFixture, EventQueryStringIsByteExact) {
    MakeSetting();
    StartEntry();
    EXPECT_EQ(stats_->fullServerAddress(), kPrefix);
    // The common fields are filled before the send, so the event goes straight to the queue; the
    // test of held records shows what happens without this.
    stats_->FillEventCommonValue(Dict{{"level", "3"}});
    // The caller's data_type is overwritten with "event" but keeps its place after pause_level.
    // The button name shows the escaping: "a b&c" becomes a+b%26c. The caller's fields come first,
    // then the filled level, the standard fields and event_type.
    stats_->SendEventData("pause", Dict{{"pause_level", "2"}, {"data_type", "x"}, {"button_name", "a b&c"}});
    EXPECT_EQ(Queue().back(),
              "&pause_level=2&data_type=event&button_name=a+b%26c&level=3&user_id=u-1&game_id=arrowgame"
              "&current_version=1.2.3&first_version=1.2.3&os_name=Android&event_type=pause");
}

TEST_F(StatsFixture, ResourceAndLaunchRecordsHaveTheirLayouts) {
    MakeSetting();
    StartEntry();
    // The entry queued the user record (first launch of this version) and the session event.
    ASSERT_EQ(Queue().size(), 2u);
    // The fixture's fixed clock reads 2024-05-01 10:00:00: a space goes as '+', a colon as "%3a".
    ASSERT_EQ(archive_->firstLaunchDateTime(), "2024-05-01 10:00:00");
    // Properties without a value are still written, as a key with nothing after the '=', so the
    // two bind_platform fields show up empty.
    EXPECT_EQ(Queue()[0],
              "&user_id=u-1&game_id=arrowgame&os_name=Android&first_version=1.2.3"
              "&first_login_time=2024-05-01+10%3a00%3a00"
              "&current_version=1.2.3&bind_platform_name=&bind_platform_id=&data_type=user");
    // The session event carries its own session_start field ahead of the common ones and ends with
    // its event type.
    EXPECT_EQ(Queue()[1],
              "&session_start=1&user_id=u-1&game_id=arrowgame&current_version=1.2.3&first_version=1.2.3"
              "&os_name=Android&data_type=event&event_type=Session");
    // The queued user record carried every property: no second one follows at the next late frames.
    Frames(3);
    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_FALSE(stats_->userPropertiesAdd());

    // A resource record has fewer common fields than an event: user_id and what was filled here.
    // The caller's user_id "x" gives way to u-1 but stays in its place behind item, and scene
    // follows.
    stats_->FillResourceCommonValue("scene", "home");
    stats_->SendResourceData(Dict{{"item", "coin"}, {"user_id", "x"}});
    EXPECT_EQ(Queue().back(), "&item=coin&user_id=u-1&scene=home&data_type=resources");
}

TEST_F(StatsFixture, LaterLaunchesOfAVersionSendOnlyTheSession) {
    MakeSetting();
    StartEntry();
    engine().Pause(true);  // saves, with a user record since the properties were new
    engine().Pause(false);
    // Two records from the start plus the user record queued by the pause.
    ASSERT_EQ(Queue().size(), 3u);
    StopEntry();

    // Set between the two entries so that the second start counts as a later launch of this
    // version. A first launch would queue a user record as well.
    prefs().SetInt(LaunchCounterKey(), 2);
    StartEntry();
    // Three records restored from the save plus the new session event.
    ASSERT_EQ(Queue().size(), 4u) << "the queue came back with the save";
    EXPECT_NE(Queue().back().find("event_type=Session"), std::string::npos);
    Frames(3);
    EXPECT_EQ(Queue().size(), 4u) << "known properties queue no user record";
}

// ---- holding ----

TEST_F(StatsFixture, HeldRecordsAreReleasedInOrderAndTheSessionIsNeverHeld) {
    MakeSetting();
    StartEntry();
    // The start has already queued records, so the checks below are relative to this count.
    const std::size_t base = Queue().size();
    // No common fields have been filled in this test, so the event and the resource record are
    // held instead of queued.
    stats_->SendEventData("level", Dict{{"n", "1"}});
    stats_->SendResourceData(Dict{{"r", "1"}});
    EXPECT_EQ(Queue().size(), base);
    EXPECT_EQ(stats_->waitingEventTypeList().size(), 1u);
    stats_->SendSessionStartEvent();
    ASSERT_EQ(Queue().size(), base + 1);
    // Sent after the session event but still held, so it ends up behind that event in the queue.
    stats_->SendEventData("level", Dict{{"n", "2"}});

    // The session event sits at index base, followed by three released records. Order is kept
    // within a kind, not across kinds: the resource record was sent between the two events, yet it
    // comes out after both.
    QStatisticsModule::ReleaseHeldRecords();
    ASSERT_EQ(Queue().size(), base + 4);
    EXPECT_TRUE(Queue()[base + 1].starts_with("&n=1&")) << Queue()[base + 1];
    EXPECT_TRUE(Queue()[base + 2].starts_with("&n=2&")) << Queue()[base + 2];
    EXPECT_TRUE(Queue()[base + 3].starts_with("&r=1&")) << Queue()[base + 3];
    EXPECT_TRUE(stats_->waitingEventTypeList().empty());
    EXPECT_TRUE(stats_->waitingResourceDataList().empty());

    // Once released, the module holds nothing more: the next event is queued at once.
    stats_->SendEventData("level", Dict{{"n", "3"}});
    EXPECT_TRUE(Queue().back().starts_with("&n=3&"));
}

// ---- user properties ----

TEST_F(StatsFixture, UserPropertyRules) {
    MakeSetting();
    StartEntry();
    // The pause saves the properties and lowers the changed flag, which the start had left up.
    // Without it the checks below could not tell which call raised the flag.
    stats_->DoApplicationPause(true);
    ASSERT_FALSE(stats_->userPropertiesInvalid());
    // Keys and values are two parallel lists, so a value is found by the index of its key.
    // "(none)" keeps an unknown key apart from a stored empty value.
    auto value = [&](const std::string& key) {
        auto& keys = archive_->userPropertiesKeyList();
        auto it = std::find(keys.begin(), keys.end(), key);
        return it == keys.end()
                   ? std::string("(none)")
                   : archive_->userPropertiesValueList()[static_cast<std::size_t>(it - keys.begin())];
    };

    stats_->SendUserData("game_id", "arrowgame", false);
    EXPECT_FALSE(stats_->userPropertiesInvalid()) << "the same value sets no flag";
    // The last argument marks an initial value. An empty one leaves the stored value and the flags
    // alone, whereas the same call with false, further down, does blank it.
    stats_->SendUserData("game_id", "", true);
    EXPECT_EQ(value("game_id"), "arrowgame") << "an initial value never blanks a stored one";
    EXPECT_FALSE(stats_->userPropertiesInvalid());
    // Blanking counts as a change but not as an addition, so only the first of the two flags goes
    // up.
    stats_->SendUserData("game_id", "", false);
    EXPECT_EQ(value("game_id"), "");
    EXPECT_TRUE(stats_->userPropertiesInvalid());
    EXPECT_FALSE(stats_->userPropertiesAdd());
    stats_->SendUserData("game_id", "again", false);
    EXPECT_TRUE(stats_->userPropertiesAdd()) << "from empty to a value counts as added";

    // An added property is sent at the next frame without waiting for a pause: one frame gives one
    // user record and lowers the added flag.
    const std::size_t before = Queue().size();
    Frames(1);
    ASSERT_EQ(Queue().size(), before + 1);
    EXPECT_TRUE(Queue().back().ends_with("&data_type=user"));
    EXPECT_FALSE(stats_->userPropertiesAdd());

    // The dictionary form stores several properties in one call, and a null dictionary changes
    // nothing. In the record the new keys come last, in dictionary order, just before data_type.
    Dict more{{"level", "7"}, {"coins", "10"}};
    stats_->SendUserData(&more, false);
    stats_->SendUserData(nullptr, false);
    EXPECT_EQ(value("coins"), "10");
    stats_->DoApplicationPause(true);
    EXPECT_FALSE(stats_->userPropertiesInvalid());
    EXPECT_NE(Queue().back().find("&level=7&coins=10&data_type=user"), std::string::npos);
}

TEST_F(StatsFixture, AChangedPropertyReachesTheCommonFields) {
    MakeSetting();
    StartEntry();
    stats_->FillEventCommonValue(Dict{{"vip", "0"}});
    // Null still counts as filling the fields: the resource record below is queued at once, with
    // user_id as its one common field.
    stats_->FillResourceCommonValue(nullptr);
    // The new values replace those already copied into the common fields, so vip goes from 0 to 1
    // and user_id becomes u-2 in later records. In the event vip comes first because filled fields
    // precede the standard ones.
    stats_->SendUserData("user_id", "u-2", false);
    stats_->SendUserData("vip", "1", false);
    stats_->SendEventData("e", Dict{});
    EXPECT_NE(Queue().back().find("&vip=1&user_id=u-2&"), std::string::npos) << Queue().back();
    stats_->SendResourceData(Dict{{"r", "1"}});
    EXPECT_EQ(Queue().back(), "&r=1&user_id=u-2&data_type=resources");
}

TEST_F(StatsFixture, MisuseThrowsToTheCaller) {
    MakeSetting();
    StartEntry();
    try {
        stats_->SendUserData("", "x", false);
        FAIL() << "no error";
    } catch (const QStatisticsError& e) {
        // The exact text is checked; it says that the key must not be empty.
        EXPECT_STREQ(e.what(), "Key 不能为空");
    }

    // This module was never added to an entry and so never initialised. The calls below have to
    // throw an error that says so and asks the caller to check the timing.
    auto bare = std::make_shared<QStatisticsModule>();
    for (auto call : std::vector<std::function<void()>>{
             [&] { bare->SendUserData("k", "v", false); },
             [&] { bare->SendUserDataImmediately(); },
             [&] { bare->SendSessionStartEvent(); },
             [&] { bare->FillEventCommonValue(nullptr); },
             [&] { bare->FillResourceCommonValue("k", "v"); },
         }) {
        try {
            call();
            // Records the failure without leaving the loop, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const QStatisticsError& e) {
            EXPECT_STREQ(e.what(), "模块还未初始化，请确认调用时机是否正确");
        }
    }
    EXPECT_TRUE(bare->customEventCommonDict().has_value()) << "the fields are set before the error";
    // Unlike the calls above, the frame and pause hooks accept a module that is not initialised.
    EXPECT_NO_THROW(bare->DoLateUpdate());
    EXPECT_NO_THROW(bare->DoApplicationPause(true));
}

TEST_F(StatsFixture, ReleaseHeldRecordsNeverThrows) {
    EXPECT_NO_THROW(QStatisticsModule::ReleaseHeldRecords());  // no entry, no module
}

// ---- settings ----

TEST_F(StatsFixture, WithoutValidSettingsRecordsQueueButNothingIsSent) {
    // No setting at all, an empty project, an empty store, then values that do not fit their place
    // in the URL: the project becomes part of the host name and the store part of the path, where
    // '/', '?' or ".." would change the address.
    struct Case {
        bool withSetting;
        std::string project, store, endpoint;
    } cases[] = {
        {false, "", "", ""},
        {true, "", "database", "log.example.test"},
        {true, "arrowgame", "", "log.example.test"},
        {true, "evil.example/x?", "database", "log.example.test"},
        {true, "arrowgame", "db/../x", "log.example.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project + "|" + c.store);
        if (c.withSetting) MakeSetting(c.project, c.store, c.endpoint);
        fake_->mode = FakeHttp::Mode::Succeed;
        StartEntry();
        EXPECT_FALSE(stats_->enable());
        EXPECT_FALSE(Queue().empty()) << "the session event is queued anyway";
        // Forty frames contain ten multiples of 4, the shortest send interval, so an enabled
        // module would have sent something by then.
        Frames(40);
        EXPECT_TRUE(fake_->urls.empty());
        StopEntry();
        // The saved queue has to go, or the next case would find old records and pass the check
        // for a non-empty queue without queuing any. The setting object goes too, since a second
        // setting would remove itself.
        prefs().DeleteAll();
        if (settingObject_) platform::GameObject::DestroyImmediate(settingObject_);
        settingObject_ = nullptr;
    }
}

TEST_F(StatsFixture, DeploymentSettingsOverrideTheScene) {
    auto settings = std::make_shared<platform::DeploymentSettings>();
    settings->Override("statistics.project", "fromsettings");
    settings->Override("statistics.endpoint", "127.0.0.1");
    // Registered before the template is instantiated, because the component's values are checked
    // right after that, with no frame in between.
    engine().services().Set<platform::DeploymentSettings>(settings);
    std::string error;
    auto tmpl = platform::ObjectTemplate::Parse(
        R"({"name": "settings", "components": [{"type": "qelto::QStatisticsSetting", "_projectName": "scene",
            "_logStore": "store2", "_serverAddress": "scene.example"}]})",
        &error);
    ASSERT_NE(tmpl, nullptr) << error;
    // Kept in the fixture's member so that TearDown destroys it.
    settingObject_ = tmpl->Instantiate();
    auto* live = QStatisticsSetting::instance();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->projectName(), "fromsettings");
    EXPECT_EQ(live->logStore(), "store2") << "an unset key keeps the component's value";
    EXPECT_EQ(live->serverAddress(), "127.0.0.1");

    // A second setting removes itself.
    auto other = platform::GameObject::Create("other");
    other->AddComponent<QStatisticsSetting>();
    EXPECT_EQ(QStatisticsSetting::instance(), live);
    EXPECT_EQ(other->GetComponent<QStatisticsSetting>(), nullptr);
    platform::GameObject::DestroyImmediate(other);
}

// ---- sending ----

TEST_F(StatsFixture, BackOffDoublesToItsCapAndASuccessResets) {
    MakeSetting();
    fake_->mode = FakeHttp::Mode::Fail;
    StartEntry();
    const std::string head = Queue().front();
    // A failure costs twice its interval, so the doublings reach the cap within four caps' worth of frames;
    // the bounds leave room and turn a back-off that never gets there into a failure, not a hang.
    constexpr int kCap = QStatisticsModule::kMaxIntervalFrame;
    ASSERT_TRUE(RunUntil([&] { return stats_->nextIntervalFrame() >= kCap; }, 8 * kCap));
    // A few more failures at the cap.
    const std::size_t sends = fake_->urls.size();
    // Two more sends give a pair of neighbouring sends that both waited at the cap.
    ASSERT_TRUE(RunUntil([&] { return fake_->urls.size() >= sends + 2; }, 8 * kCap));
    EXPECT_EQ(stats_->nextIntervalFrame(), QStatisticsModule::kMaxIntervalFrame);
    ASSERT_GE(fake_->frames.size(), 12u);
    // At the cap a failure costs two qualifying frames (send, then see the answer), and no more.
    EXPECT_EQ(fake_->frames.back() - fake_->frames[fake_->frames.size() - 2],
              2 * QStatisticsModule::kMaxIntervalFrame);
    for (std::size_t i = 0; i < fake_->frames.size(); ++i) {
        // The interval expected for send i: 4, 8 and 16 for the first three, doubling on until the
        // cap takes over.
        int interval = std::min(4 << i, QStatisticsModule::kMaxIntervalFrame);
        EXPECT_EQ(fake_->frames[i] % interval, 0) << "send " << i << " at frame " << fake_->frames[i];
        EXPECT_EQ(fake_->urls[i], kPrefix + head) << "the failed head goes again";
    }
    EXPECT_EQ(Queue().front(), head);
    EXPECT_TRUE(log().Contains("发送数据失败,error HTTP/1.1 500 Internal Server Error,URL=" + kPrefix));

    fake_->mode = FakeHttp::Mode::Succeed;
    const std::size_t queued = Queue().size();
    // No new records arrive here, so a change in size means that a success was seen. Three
    // qualifying frames are enough: one sees the last failure, one sends, one sees the success.
    ASSERT_TRUE(RunUntil([&] { return Queue().size() != queued; }, 4 * kCap)) << "a success at the cap";
    EXPECT_EQ(stats_->nextIntervalFrame(), 4);
    EXPECT_NE(Queue().empty() ? std::string() : Queue().front(), head);
}

TEST_F(StatsFixture, OneRecordLeavesEveryEightFramesAtBest) {
    MakeSetting();
    fake_->mode = FakeHttp::Mode::Succeed;
    StartEntry();
    ASSERT_EQ(Queue().size(), 2u);
    // Traced from the first send at frame f: at f + 4 the answer is seen and the record removed,
    // and at f + 8 the next record goes out.
    FramesTo(4);
    ASSERT_EQ(fake_->urls.size(), 1u);
    EXPECT_EQ(Queue().size(), 2u) << "a record leaves only once its answer was seen";
    FramesTo(4);
    EXPECT_EQ(Queue().size(), 1u);
    EXPECT_EQ(fake_->urls.size(), 1u) << "no send in the frame that saw the answer";
    FramesTo(4);
    EXPECT_EQ(fake_->urls.size(), 2u);
}

TEST_F(StatsFixture, QueueIsCappedDroppingTheOldestWithOneWarning) {
    MakeSetting();
    fake_->mode = FakeHttp::Mode::Hang;
    StartEntry();
    FramesTo(4);  // the head is in flight and never answers
    ASSERT_EQ(fake_->urls.size(), 1u);
    const std::string head = Queue().front();
    const int warnings = log().Count("the statistics queue is full");
    // The queue holds 2 records and gets 1005 more, 1007 in all. Seven are dropped to get back to
    // 1000: the session event and n = 0 to 5. The head is spared because it is in flight, so n = 6
    // is now second. SendData adds no fields and is not held, hence the bare "&n=1004".
    for (int i = 0; i < 1005; ++i) stats_->SendData(Dict{{"n", std::to_string(i)}});
    EXPECT_EQ(Queue().size(), QStatisticsModule::kMaxQueuedRecords);
    EXPECT_EQ(Queue().front(), head) << "the record in flight is kept";
    EXPECT_EQ(Queue().back(), "&n=1004");
    EXPECT_EQ(Queue()[1], "&n=6");
    // Seven drops, yet a single warning.
    EXPECT_EQ(log().Count("the statistics queue is full") - warnings, 1);
}

// The real road: HTTPS to the log service's host name, routed to a loopback server that trusts its own
// certificate.
TEST_F(StatsFixture, RetriesAgainstALoopbackServerUntilItAnswers200) {
    // The certificate has to name the host in the URL, not the loopback address, because the
    // client checks it against the URL.
    testsupport::LoopbackServer::Options options;
    options.tls = true;
    options.tlsNames = {"arrowgame.log.example.test"};
    testsupport::LoopbackServer server(dataDir().string(), options);
    ASSERT_TRUE(server.Start());
    const std::string certificate = (dataDir() / "server.pem").string();
    ASSERT_TRUE(server.WriteCertificate(certificate));
    auto http = std::make_shared<platform::CurlHttpClient>();
    // Redirects the connection for this host and port 443 to the server's real port while the URL
    // and the Host header stay as they are.
    ASSERT_TRUE(
        http->AddConnectTo("arrowgame.log.example.test:443:127.0.0.1:" + std::to_string(server.Port())));
    ASSERT_TRUE(http->SetCaFile(certificate));
    // Replaces the fake from SetUp, and does so before the entry starts.
    engine().services().Set<platform::HttpClient>(http);
    // The client is polled at the start of each frame so that its transfers move on along with the
    // frames.
    engine().onBeginFrame = [h = http.get()] { h->Poll(); };
    server.SetReply("/logstores/database/track", {.status = 500});

    MakeSetting();
    StartEntry();
    const std::string head = Queue().front();
    std::vector<int> sendFrames;
    platform::HttpRequest* last = nullptr;
    // A request object different from the one of the frame before means a new send. Null is
    // remembered too, so a later request that reuses an address still counts if a frame without a
    // request lay between.
    auto watch = [&] {
        auto* now = stats_->currentRequest().get();
        if (now && now != last) sendFrames.push_back(platform::Time::frameCount());
        last = now;
        return sendFrames.size() >= 4;
    };
    ASSERT_TRUE(FramesUntil(watch));
    // The first three sends fail, and each failure doubles the interval for the next: 4, 8, 16,
    // 32.
    EXPECT_EQ(sendFrames[0] % 4, 0);
    EXPECT_EQ(sendFrames[1] % 8, 0);
    EXPECT_EQ(sendFrames[2] % 16, 0);
    EXPECT_EQ(sendFrames[3] % 32, 0);
    EXPECT_EQ(Queue().front(), head);
    auto seen = server.Requests();
    // Three rather than four, as the fourth send has only just been made and may not have reached
    // the server.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].Header("Host"), "arrowgame.log.example.test");
    // The server gives the query without its '?', so it is put back on both sides; the record then
    // follows the API version unchanged.
    EXPECT_EQ("?" + seen[0].query, "?APIVersion=0.6.0" + head);

    server.SetReply("/logstores/database/track", {.status = 200});
    ASSERT_TRUE(FramesUntil([&] { return Queue().empty() || Queue().front() != head; }));
    EXPECT_EQ(stats_->nextIntervalFrame(), 4);
    server.Stop();
}

}  // namespace qelto::statstest
