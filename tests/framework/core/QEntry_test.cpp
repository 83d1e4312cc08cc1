/*
 * Exercises a QEntry from creation to teardown: first-run bookkeeping, local and server
 * configuration, modules, pause, quit, restart and the launch video. TestEntry swaps a few hooks
 * of the real entry for counters and tracing fakes. The modules and the machine append to one
 * shared Trace(), while Rig() carries each test's wishes in and its counts out. A test fills Rig()
 * and writes its configuration first, then starts an entry and steps frames, since initialisation
 * comes with a frame and not with creation. SetUp clears both shared objects, so no test sees
 * another's events.
 */
#include "framework/core/QEntry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "framework/core/QLaunchManager.h"
#include "framework/core/QLaunchVideo.h"
#include "framework/core/QPlatform.h"
#include "framework/core/QTools.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/device/AnalyticsSession.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/support/LoopbackServer.h"

namespace qelto::entrytest {

using platform::LogLevel;

// Returned by reference, so the fakes all append to the same list. Tests also clear it midway to
// look at one phase alone, such as a single frame or the teardown.
std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}
// Gives the first occurrence, or the trace size when the event is absent: in a trace of three
// events a missing one yields 3. An "earlier than" check therefore proves that the earlier event
// happened, but the later one needs its own Traced() check.
size_t IndexOf(const std::string& event) {
    auto& t = Trace();
    return static_cast<size_t>(std::find(t.begin(), t.end(), event) - t.begin());
}
bool Traced(const std::string& event) {
    return IndexOf(event) < Trace().size();
}

// Type().Name() resolves to the concrete class, so ModA2 records "init ModA2" without overriding
// anything. Update and destroy are recorded first and then passed to the base; the other passes
// are only recorded.
class TracedModule : public QModule {
    QTYPE(TracedModule, QModule)
public:
    void Initialize() override { Trace().push_back("init " + Type().Name()); }
    void DoUpdate() override {
        Trace().push_back("update " + Type().Name());
        QModule::DoUpdate();
    }
    void DoGui() override { Trace().push_back("gui " + Type().Name()); }
    void DoApplicationPause(bool pause) override {
        Trace().push_back(std::string(pause ? "pause " : "resume ") + Type().Name());
    }
    void DoApplicationQuit() override { Trace().push_back("quit " + Type().Name()); }
    void DoDestroy() override {
        Trace().push_back("destroy " + Type().Name());
        QModule::DoDestroy();
    }
};
class ModA : public TracedModule {
    QTYPE(ModA, TracedModule)
};
// Derives from ModA so that adding it counts as replacing the parent, and adding a ModA afterwards
// as the refused opposite case.
class ModA2 : public ModA {
    QTYPE(ModA2, ModA)
};
// Shares only the common base with ModA, so the two live side by side and neither replaces the
// other.
class ModB : public TracedModule {
    QTYPE(ModB, TracedModule)
};
class FakeArchive : public TracedModule {
    QTYPE(FakeArchive, TracedModule)
};

// Being a real QCallBackModule, it is what Q::CallBackModule() returns once added. Only init and
// destroy are traced, so it leaves no line in the per-frame traces that the tests compare exactly.
class TracedCallBack : public QCallBackModule {
    QTYPE(TracedCallBack, QCallBackModule)
public:
    void Initialize() override {
        Trace().push_back("init TracedCallBack");
        QCallBackModule::Initialize();
    }
    void DoDestroy() override {
        Trace().push_back("destroy TracedCallBack");
        QCallBackModule::DoDestroy();
    }
};

// Records the fixed word "machine" instead of its type name, which keeps its events apart from
// those of the modules in one trace. Initialise, update and destroy still run the real machine.
class TracedMachine : public QGameMachine {
    QTYPE(TracedMachine, QGameMachine)
public:
    void Initialize() override {
        Trace().push_back("init machine");
        QGameMachine::Initialize();
    }
    void DoUpdate() override {
        Trace().push_back("update machine");
        QGameMachine::DoUpdate();
    }
    void DoGui() override { Trace().push_back("gui machine"); }
    void DoApplicationPause(bool pause) override {
        Trace().push_back(pause ? "pause machine" : "resume machine");
    }
    void DoApplicationQuit() override { Trace().push_back("quit machine"); }
    void DoDestroy() override {
        Trace().push_back("destroy machine");
        QGameMachine::DoDestroy();
    }
};

// What the tests ask of every entry they make (entries are made by templates, so this is shared).
struct EntrySetup {
    // Runs after the entry has added its own modules; when left empty nothing is added.
    std::function<void(QEntry&)> extraModules;
    // Only lets the entry find the archive. The test must also add a FakeArchive through
    // extraModules, or the lookup has nothing to return.
    bool withArchive = false;
    int saves = 0;
    int uploads = 0;
    int launchCompletes = 0;
    // Whether the app-version marker was already written when the configuration was created.
    bool markerBeforeConfig = false;
    // Looks at the batch index key alone, as a sample of the wiped keys.
    bool assetKeysGoneBeforeConfig = false;
};
// One instance for the whole process, because a template gives the test no chance to pass
// arguments to the entry it makes. Fill it before the entry starts, since the hooks read it during
// start-up.
EntrySetup& Rig() {
    static EntrySetup setup;
    return setup;
}

// The real entry with its outer edges cut off: archive calls and the hand-over after launch are
// counted instead of carried out, while everything else runs the framework's own code.
class TestEntry : public QEntry {
    QTYPE(TestEntry, QEntry)
public:
    void AddAllModules() override {
        QEntry::AddAllModules();
        if (Rig().extraModules) Rig().extraModules(*this);
    }
    // Samples the preferences at the moment the configuration is asked for. The order "write the
    // marker, wipe the keys, then read the configuration" can't be told from the final state, so
    // it has to be caught here.
    std::shared_ptr<QConfig> CreateConfig() override {
        auto& prefs = QPlatform::Prefs();
        Rig().markerBeforeConfig = prefs.HasKey(AppVersionMarkerKey());
        Rig().assetKeysGoneBeforeConfig = !prefs.HasKey("Valid_asset_batch_index");
        return QEntry::CreateConfig();
    }
    std::shared_ptr<QGameMachine> CreateGameMachine() override { return std::make_shared<TracedMachine>(); }
    void LaunchComplete() override { ++Rig().launchCompletes; }

protected:
    std::shared_ptr<QModule> FindArchiveModule() override {
        return Rig().withArchive ? Q::Module<FakeArchive>() : nullptr;
    }
    void ArchiveSaveAll(QModule&) override { ++Rig().saves; }
    void ArchiveUploadToCloud(QModule&) override { ++Rig().uploads; }
};
// The templates below name this type as the string "qelto::entrytest::TestEntry", and some
// expected log lines contain it too. Renaming the class or its namespace means changing those
// strings as well.
QREGISTER(TestEntry);

class QEntryTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Trace().clear();
        Rig() = EntrySetup{};
    }
    // The base goes first, so that any entry hook it may still set off finds the test's own Rig().
    // The resets afterwards release the lambdas and the rows they hold, which would otherwise live
    // on into the next test.
    void TearDown() override {
        CoreFixture::TearDown();
        Rig() = EntrySetup{};
        QTools::SetTextRowSource({});
    }

    // The game object owns the component, so the returned pointer is good only while that object
    // lives. After a quit or a restart go through Live() instead.
    TestEntry* StartEntry() {
        auto go = platform::GameObject::Create("Entry");
        return go->AddComponent<TestEntry>().get();
    }
    // Null when there is no entry, and also when the current entry is of another class.
    static TestEntry* Live() { return dynamic_cast<TestEntry*>(QEntry::instance()); }

    // The app version itself is the key of the first-run marker, and the launch counter's key
    // starts with it. It has to agree with the version the fixture reports.
    const std::string kMarker = "1.2.3";
};

TEST_F(QEntryTest, FirstRunOfAnAppVersionForgetsTheAssetBatchBeforeReadingTheConfiguration) {
    WriteConfig("UPDATE_MODE=off");
    for (auto key : {"Valid_full_manifest_version_code", "Valid_asset_batch_index",
                     "Valid_asset_batch_from_server", "Pre_manifest_version_code"})
        prefs().SetInt(key, 4);
    // Written through LaunchCounterKey() but read back below by its literal name, which pins the
    // format of the stored key: a changed format would lose the counters of installed copies.
    prefs().SetInt(LaunchCounterKey(), 2);
    // Settles the test's own writes, so that the later check for pending changes is about what the
    // entry wrote.
    prefs().Save();

    StartEntry();
    Frames(1);
    EXPECT_EQ(prefs().GetString(kMarker), "标记这个版本是否运行过");
    EXPECT_FALSE(prefs().HasKey("Valid_full_manifest_version_code"));
    EXPECT_FALSE(prefs().HasKey("Valid_asset_batch_index"));
    EXPECT_FALSE(prefs().HasKey("Valid_asset_batch_from_server"));
    EXPECT_EQ(prefs().GetInt("Pre_manifest_version_code"), 4) << "the manifest counter survives";
    EXPECT_EQ(prefs().GetInt("1.2.3CurrentVersionCompleteLaunchTime"), 2) << "the launch counter survives";
    EXPECT_FALSE(prefs().HasPendingChanges()) << "the wipe is saved";
    EXPECT_TRUE(Rig().markerBeforeConfig);
    EXPECT_TRUE(Rig().assetKeysGoneBeforeConfig);
    ASSERT_TRUE(Live()->initialized());
}

TEST_F(QEntryTest, ASecondRunOfTheSameVersionTouchesNoKey) {
    WriteConfig("UPDATE_MODE=off");
    // With the marker in place the start counts as a repeat run. The values set next are then
    // expected back unchanged, including the three keys that a first run removes.
    prefs().SetString(kMarker, "标记这个版本是否运行过");
    prefs().SetInt("Valid_asset_batch_index", 3);
    prefs().SetInt("Valid_asset_batch_from_server", 1);
    prefs().SetInt("Valid_full_manifest_version_code", 9);
    prefs().Save();

    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    EXPECT_EQ(prefs().GetInt("Valid_asset_batch_index"), 3);
    EXPECT_EQ(prefs().GetInt("Valid_asset_batch_from_server"), 1);
    EXPECT_EQ(prefs().GetInt("Valid_full_manifest_version_code"), 9);
}

TEST_F(QEntryTest, CleanCacheForgetsTheBatchAndTheMarkerAtInitialisation) {
    WriteConfig("UPDATE_MODE=off\nCLEAN_CACHE=true");
    // The marker rules out the first-run wipe, so the missing keys can only be the work of
    // CLEAN_CACHE. As the marker goes too, the next start counts as a first run again.
    prefs().SetString(kMarker, "标记这个版本是否运行过");
    prefs().SetInt("Valid_asset_batch_index", 3);
    prefs().SetInt("Pre_manifest_version_code", 5);
    prefs().Save();
    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    EXPECT_FALSE(prefs().HasKey(kMarker));
    EXPECT_FALSE(prefs().HasKey("Valid_asset_batch_index"));
    EXPECT_EQ(prefs().GetInt("Pre_manifest_version_code"), 5);
    EXPECT_FALSE(prefs().HasPendingChanges());
}

TEST_F(QEntryTest, LoggingFollowsShowLogAndOffLeavesOnlyWarningsAndErrors) {
    // The value 1 does not switch logging on. Tests that want logging write SHOW_LOG=true.
    WriteConfig("UPDATE_MODE=off\nSHOW_LOG=1");
    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    EXPECT_FALSE(Q::logEnable);
    EXPECT_EQ(platform::Log::Filter(), LogLevel::Warning);
}

// Serves a config.ini whose values differ from the local ones, so the outcome shows which copy
// won: www_max_num is 55 from the server, 30 where a test sets it locally and 20 by default.
class ServerConfigTest : public QEntryTest {
protected:
    void SetUp() override {
        QEntryTest::SetUp();
        // Only here: the data folder is made by the base SetUp, and a relative path would be shared.
        serverDir_ = dataDir() / "server";
        std::filesystem::create_directories(serverDir_ / "android");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the server starts.
        std::ofstream(serverDir_ / "android" / "config.ini")
            << "UPDATE_MODE=off\nCDN=http://elsewhere.invalid\nWWW_SYNC_NUM=55\nSHOW_GUI=true";
        server_ = std::make_unique<testsupport::LoopbackServer>(serverDir_.string());
        ASSERT_TRUE(server_->Start());
    }
    // Reverse order of SetUp: the server goes before the base cleans up the folder it serves from.
    void TearDown() override {
        server_.reset();
        QEntryTest::TearDown();
    }
    // The answer comes over a real socket, so the number of frames until initialisation isn't
    // fixed. A false result means that it never came within FramesUntil's limit.
    bool StartAndWaitForInitialisation() {
        StartEntry();
        return FramesUntil([] { return Live() && Live()->initialized(); });
    }
    std::filesystem::path serverDir_;
    std::unique_ptr<testsupport::LoopbackServer> server_;
};

TEST_F(ServerConfigTest, UpdateModeOffAsksTheServerNothing) {
    WriteConfig("CDN=" + server_->BaseUrl() + "\nUPDATE_MODE=off\nSHOW_LOG=true");
    StartEntry();
    Frames(3);
    ASSERT_TRUE(Live()->initialized());
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_TRUE(Q::logEnable);
    // No local value is set, so this is the default; 55 would mean that the server copy had been
    // read after all.
    EXPECT_EQ(Live()->config()->www_max_num, 20);
}

TEST_F(ServerConfigTest, AutoModeReadsTheServerCopyOnceAndItsValuesWinExceptModeAndCdn) {
    const std::string cdn = server_->BaseUrl() + "/";
    WriteConfig("CDN=" + cdn + "\nUPDATE_MODE=auto\nWWW_SYNC_NUM=30");
    ASSERT_TRUE(StartAndWaitForInitialisation());
    // Further frames after initialisation give a repeated request the chance to show up in the
    // counts.
    Frames(2);
    EXPECT_EQ(server_->CountRequests("/android/config.ini"), 1);
    EXPECT_EQ(server_->Requests().size(), 1u);
    auto config = Live()->config();
    EXPECT_EQ(config->assets_update_mode, EUpdateMode::Auto);
    EXPECT_EQ(config->cdn_url, cdn);
    EXPECT_EQ(config->www_max_num, 55);
    EXPECT_TRUE(config->show_gui);
}

TEST_F(ServerConfigTest, AServerErrorIsLoggedAndStartUpGoesOnWithTheLocalValues) {
    server_->SetReply("/android/config.ini", {.status = 500});
    // The local 30 differs from both the default 20 and the server's 55, so finding it afterwards
    // proves that the local file stayed in force.
    WriteConfig("CDN=" + server_->BaseUrl() + "\nUPDATE_MODE=wifi\nWWW_SYNC_NUM=30");
    ASSERT_TRUE(StartAndWaitForInitialisation());
    EXPECT_TRUE(log().Contains(
        LogLevel::Error, "服务器配置文件 " + server_->BaseUrl() + "/android/config.ini 加载失败,error "));
    EXPECT_EQ(Live()->config()->www_max_num, 30);
}

TEST_F(ServerConfigTest, AServerThatNeverAnswersIsGivenUpAfterTwoSecondsOutsideModeRequest) {
    // Eight seconds is far beyond the two-second limit, so the answer can't arrive in time and the
    // error has to come from giving up.
    server_->SetReply("/android/config.ini", {.delayMs = 8000});
    WriteConfig("CDN=" + server_->BaseUrl() + "\nUPDATE_MODE=auto\nWWW_SYNC_NUM=30");
    ASSERT_TRUE(StartAndWaitForInitialisation());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "/android/config.ini 加载失败,error "));
    EXPECT_EQ(Live()->config()->www_max_num, 30);
}

TEST_F(ServerConfigTest, ModeRequestWaitsForASlowServerBeyondTwoSeconds) {
    // 2600 ms lies just over the limit of 2000 ms that applies in the other modes. If it applied
    // here too, the failure would be logged and the server's 55 would not arrive.
    server_->SetReply("/android/config.ini", {.delayMs = 2600});
    WriteConfig("CDN=" + server_->BaseUrl() + "\nUPDATE_MODE=request");
    ASSERT_TRUE(StartAndWaitForInitialisation());
    EXPECT_FALSE(log().Contains(LogLevel::Error, "加载失败"));
    EXPECT_EQ(Live()->config()->www_max_num, 55);
}

TEST_F(QEntryTest, AMissingLocalConfigurationIsLoggedAndStartUpGoesOnWithDefaults) {
    // The defaults select Wifi, a mode that asks the server in another test. With the network
    // reported as unreachable, a single frame must be enough to initialise.
    facts().reachability = platform::NetworkReachability::NotReachable;
    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "本地配置文件 " + package_.string() + "/config.ini 加载失败,error "));
    EXPECT_EQ(Live()->config()->assets_update_mode, EUpdateMode::Wifi);
}

TEST_F(QEntryTest, AReplacingModuleDestroysTheOldOneAndRefusalsAreLogged) {
    auto* entry = StartEntry();
    // Set by hand because no frame runs here, so no SHOW_LOG value has been applied. The
    // replacement and refusal messages depend on it.
    Q::logEnable = true;
    // The test keeps its own shared pointers, so it can still ask a module whether it was
    // destroyed after the entry has let go of it.
    auto a = std::make_shared<ModA>();
    auto b = std::make_shared<ModB>();
    auto a2 = std::make_shared<ModA2>();
    ASSERT_TRUE(entry->AddModule(a));
    ASSERT_TRUE(entry->AddModule(b));
    ASSERT_TRUE(entry->AddModule(a2));
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_TRUE(log().Contains(LogLevel::Info, "使用 qelto::entrytest::ModA2 替换 qelto::entrytest::ModA"));
    EXPECT_EQ(entry->GetModule<ModA>(), a2) << "a lookup by the parent finds the subclass";
    // The two lists treat a replacement differently. After ModA and ModB both read A, B. When
    // ModA2 replaces ModA, the types list drops A and appends, giving B, A2, while the initialise
    // order reuses the slot, giving A2, B.
    EXPECT_EQ(entry->typesList(), (std::vector<platform::Type>{&ModB::StaticType(), &ModA2::StaticType()}));
    EXPECT_EQ(entry->initializeOrder(),
              (std::vector<platform::Type>{&ModA2::StaticType(), &ModB::StaticType()}));

    // A refused module is left untouched: the entry does not destroy it, and it stays with the
    // caller.
    auto parent = std::make_shared<ModA>();
    EXPECT_FALSE(entry->AddModule(parent));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "模块父类需要替换子类模块，Are you sure？"));
    EXPECT_FALSE(parent->isDestroyed());
    EXPECT_EQ(entry->GetModule<ModA>(), a2);

    EXPECT_FALSE(entry->AddModule(std::make_shared<ModB>()));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "重复添加qelto::entrytest::ModB!"));
    EXPECT_EQ(entry->GetModule<ModB>(), b);
    EXPECT_EQ(entry->typesList().size(), 2u);

    Q::logEnable = false;
    log().Clear();
    EXPECT_FALSE(entry->AddModule(std::make_shared<ModA>()));
    EXPECT_FALSE(log().Contains(LogLevel::Warning, "")) << "the refusal is only logged while logging is on";
}

TEST_F(QEntryTest, AReplacingModuleIsInitialisedInThePlaceOfTheOneItReplacedAndDrivenLast) {
    WriteConfig("UPDATE_MODE=off");
    Rig().extraModules = [](QEntry& e) {
        e.AddModule(std::make_shared<ModA>());
        e.AddModule(std::make_shared<ModB>());
        e.AddModule(std::make_shared<TracedCallBack>());
        e.AddModule(std::make_shared<ModA2>());
    };
    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    // Other events may be traced in the same frame, so only the "init " lines are kept.
    // TracedCallBack leads although it was added third, and "init ModA" is absent because ModA was
    // replaced before initialisation began.
    std::vector<std::string> inits;
    for (auto& t : Trace())
        if (t.starts_with("init ")) inits.push_back(t);
    EXPECT_EQ(inits,
              (std::vector<std::string>{"init TracedCallBack", "init ModA2", "init ModB", "init machine"}));
    EXPECT_EQ(Q::CallBackModule(), Live()->GetModule<TracedCallBack>());

    Trace().clear();
    Frames(1);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update machine", "update ModB", "update ModA2"}))
        << "the machine first, then the modules in registration order";
}

TEST_F(QEntryTest, TeardownDestroysGameModulesThenFrameworkModulesThenTheMachine) {
    WriteConfig("UPDATE_MODE=off");
    Rig().extraModules = [](QEntry& e) {
        e.AddModule(std::make_shared<ModB>());
        e.AddModule(std::make_shared<TracedCallBack>());
        e.AddModule(std::make_shared<ModA>());
    };
    StartEntry();
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    // Drops the start-up events, so that the exact comparison below covers the teardown alone.
    Trace().clear();
    platform::GameObject::DestroyImmediate(QEntry::instance()->gameObject());
    // The game modules go in registration order, B then A. The callback module was added between
    // them but outlives both, so game modules can still reach it while they are destroyed.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"destroy ModB", "destroy ModA", "destroy TracedCallBack",
                                                 "destroy machine"}));
    EXPECT_EQ(QEntry::instance(), nullptr);
    EXPECT_EQ(Q::CallBackModule(), nullptr);
    EXPECT_EQ(Q::GameMachine(), nullptr);
}

TEST_F(QEntryTest, PassesWaitForTheMachineAndTheGuiPassForShowGui) {
    WriteConfig("UPDATE_MODE=off\nSHOW_GUI=false");
    Rig().extraModules = [](QEntry& e) { e.AddModule(std::make_shared<ModB>()); };
    auto* entry = StartEntry();
    // The entry exists but has had no frame yet, so there is no machine to drive.
    EXPECT_EQ(Q::GameMachine(), nullptr);
    Frames(2);
    EXPECT_EQ(Q::GameMachine(), entry->gameMachine());
    EXPECT_TRUE(Traced("update ModB"));
    EXPECT_FALSE(Traced("gui machine"));
    // Changed on the running entry: the flag takes effect from the next frame without a restart.
    entry->config()->show_gui = true;
    Frames(1);
    EXPECT_LT(IndexOf("gui machine"), IndexOf("gui ModB"));
    EXPECT_TRUE(Traced("gui ModB"));
}

TEST_F(QEntryTest, PauseSavesAndQueuesAnUploadWhileQuitWhilePausedSavesNothingMore) {
    WriteConfig("UPDATE_MODE=off");
    Rig().withArchive = true;
    Rig().extraModules = [](QEntry& e) { e.AddModule(std::make_shared<FakeArchive>()); };
    StartEntry();
    Frames(1);
    ASSERT_NE(Live()->archiveModule(), nullptr);
    // Saves stand at 1 after this pause, stay at 1 on resuming and reach 2 with the second pause.
    // Quitting while paused must leave them at 2. A pause also uploads, because a paused
    // application may never get to run again.
    engine().Pause(true);
    EXPECT_EQ(Rig().saves, 1);
    EXPECT_EQ(Rig().uploads, 1);
    EXPECT_LT(IndexOf("pause machine"), IndexOf("pause FakeArchive"));
    engine().Pause(false);
    EXPECT_EQ(Rig().saves, 1) << "resuming saves nothing";
    engine().Pause(true);
    EXPECT_EQ(Rig().saves, 2);
    // Cleared so that the first entry of the trace is the first event of the quit.
    Trace().clear();
    engine().Quit();
    EXPECT_EQ(Rig().saves, 2) << "the pause saved already";
    EXPECT_EQ(Trace().front(), "quit machine");
    EXPECT_TRUE(Traced("destroy FakeArchive"));
}

TEST_F(QEntryTest, QuitWhileRunningSavesAndTearsDownAtOnce) {
    WriteConfig("UPDATE_MODE=off");
    Rig().withArchive = true;
    Rig().extraModules = [](QEntry& e) { e.AddModule(std::make_shared<FakeArchive>()); };
    StartEntry();
    Frames(1);
    // No frame follows: saving, the quit pass and the whole teardown have to finish inside this
    // call, and afterwards the entry's pointer must not be used.
    engine().Quit();
    EXPECT_EQ(Rig().saves, 1);
    EXPECT_EQ(Rig().uploads, 0);
    EXPECT_LT(IndexOf("quit FakeArchive"), IndexOf("destroy FakeArchive"));
    EXPECT_EQ(QEntry::instance(), nullptr);
}

TEST_F(QEntryTest, ASecondEntryRemovesItself) {
    WriteConfig("UPDATE_MODE=off");
    auto* first = StartEntry();
    auto other = platform::GameObject::Create("Other");
    // On a foreign game object the surplus entry takes the whole object with it. On the first
    // entry's own object, tried next, only the new component may go, since removing the object
    // would remove the valid entry too. The two cases log different messages.
    other->AddComponent<TestEntry>();
    EXPECT_TRUE(other->IsDestroyed());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "只允许存在一个 qelto::entrytest::TestEntry"));
    auto second = first->gameObject()->AddComponent<TestEntry>();
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_FALSE(first->IsDestroyed());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "只允许挂载一个 qelto::entrytest::TestEntry"));
    EXPECT_EQ(QEntry::instance(), first);
    Frames(1);
    EXPECT_TRUE(first->initialized());
}

// A text row with the text sheet's two columns.
class TwoColumnRow : public platform::Record {
    QTYPE(TwoColumnRow, platform::Record)
public:
    std::string chinese = "中", english = "en";
    // These names are the languages the sheet offers. Japanese is not among them, which is what
    // triggers the fallback.
    void VisitFields(platform::FieldVisitor& v) override {
        v("chinese", chinese);
        v("english", english);
    }
};

TEST_F(QEntryTest, LaunchCompletionFallsBackToEnglishForALanguageTheTextSheetLacks) {
    auto* entry = StartEntry();
    auto row = std::make_shared<TwoColumnRow>();
    // Acts as a sheet with one row: index 0 gives the row and other indexes give null. The lambda
    // shares ownership of the row until TearDown replaces the source.
    QTools::SetTextRowSource({nullptr, [row](int i) { return i == 0 ? row : nullptr; }});
    entry->config()->currentLanguage = platform::SystemLanguage::Japanese;
    // Called directly, without a frame. The language is corrected even for a failed launch, and
    // only the hand-over depends on the argument, so the count goes from 0 to 1 with the second
    // call alone.
    entry->OnLaunchLoaderComplete(false);
    EXPECT_EQ(entry->config()->currentLanguage, platform::SystemLanguage::English);
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "<color=#00ff00>当前语言配置表不包含,Japanese游戏使用English运行</color>"));
    EXPECT_EQ(Rig().launchCompletes, 0) << "a failed launch does not hand over";

    entry->config()->currentLanguage = platform::SystemLanguage::Chinese;
    entry->OnLaunchLoaderComplete(true);
    EXPECT_EQ(entry->config()->currentLanguage, platform::SystemLanguage::Chinese);
    EXPECT_EQ(Rig().launchCompletes, 1);
}

// Starts the way an application does: a scene holds the QLaunchManager, which makes the entry from
// a template file. The video is switched off there, so start-up does not wait for it.
class LaunchTest : public QEntryTest {
protected:
    void SetUp() override {
        QEntryTest::SetUp();
        WritePackageFile("resources/entry.prefab.json",
                         R"({"name": "Entry", "components": [{"type": "qelto::entrytest::TestEntry",
                             "_playLaunchVideo": false}]})");
        // StartUI is inactive in the scene, so finding it active later proves that the manager
        // switched it on.
        auto scene = platform::ParseJson(R"({"name": "Launch", "roots": [{"name": "Launch",
            "components": [{"type": "qelto::QLaunchManager", "_start_ui": "StartUI",
                            "_entryTemplate": "resources/entry.prefab.json"}],
            "children": [{"name": "StartUI", "active": false}]}]})");
        ASSERT_TRUE(scene);
        engine().SwitchSceneNow(platform::BuildScene(*scene));
        ASSERT_NE(QLaunchManager::instance(), nullptr);
        startUi_ = QLaunchManager::instance()->gameObject()->Find("StartUI");
    }
    platform::GameObject* startUi_ = nullptr;
};

TEST_F(LaunchTest, TheBootstrapCreatesTheEntryOnTheFirstLateFrameAndShowsTheStartImage) {
    WriteConfig("UPDATE_MODE=off");
    ASSERT_NE(startUi_, nullptr);
    EXPECT_TRUE(startUi_->activeSelf());
    EXPECT_EQ(QEntry::instance(), nullptr);
    // The manager creates the entry in the late pass of this frame, too late for the entry to take
    // part in it. Initialisation therefore falls in the second frame.
    Frames(1);
    ASSERT_NE(Live(), nullptr);
    EXPECT_FALSE(Live()->initialized()) << "its first frame is the next one";
    Frames(1);
    EXPECT_TRUE(Live()->initialized());
    QLaunchManager::instance()->CloseStartUI();
    EXPECT_FALSE(startUi_->activeSelf());
}

TEST_F(LaunchTest, RestartSavesOnlyWhenAskedAndTheNewEntryComesTheFrameAfter) {
    WriteConfig("UPDATE_MODE=off\nSHOW_LOG=true");
    Rig().withArchive = true;
    Rig().extraModules = [](QEntry& e) { e.AddModule(std::make_shared<FakeArchive>()); };
    Frames(2);
    ASSERT_TRUE(Live() && Live()->initialized());
    EXPECT_FALSE(log().Contains("读取本地游戏配置 key: ")) << "logging is off until the first initialisation";
    // The id is kept rather than the pointer, because a new entry could be allocated at the
    // address of the old one.
    const int firstId = Live()->InstanceId();
    auto firstCallBack = Q::CallBackModule();
    QLaunchManager::instance()->CloseStartUI();

    // The save happens within the call, and the rest takes three frames: the old entry goes at the
    // end of the first, the new one is made in the second and initialises in the third.
    QLaunchManager::instance()->ReStart(true);
    EXPECT_EQ(Rig().saves, 1);
    EXPECT_TRUE(startUi_->activeSelf());
    Frames(1);  // the old entry goes at the end of this frame
    EXPECT_EQ(QEntry::instance(), nullptr);
    EXPECT_TRUE(firstCallBack->isDestroyed());
    Frames(1);  // the late pass makes the new one
    ASSERT_NE(Live(), nullptr);
    EXPECT_NE(Live()->InstanceId(), firstId);
    Frames(1);
    ASSERT_TRUE(Live()->initialized());
    // Q::logEnable is static and outlives the first entry, so the second start logs its
    // configuration keys while the first start could not.
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "<color=#00FF00>读取本地游戏配置 key: SHOW_LOG value: true</color>"));
    auto secondCallBack = Q::CallBackModule();
    EXPECT_NE(secondCallBack, nullptr);
    EXPECT_NE(secondCallBack, firstCallBack) << "the facade fetches the new entry's module";

    QLaunchManager::instance()->ReStart(false);
    EXPECT_EQ(Rig().saves, 1);
    Frames(2);
    EXPECT_NE(Live(), nullptr);
}

TEST_F(LaunchTest, ASecondBootstrapRemovesItself) {
    auto extra = platform::GameObject::Create("Extra");
    auto second = extra->AddComponent<QLaunchManager>();
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_NE(QLaunchManager::instance(), second.get());
}

TEST_F(QEntryTest, AMissingEntryTemplateIsReportedOnce) {
    auto go = platform::GameObject::Create("Launch");
    // Added by code, the manager has no entry template set. Five frames would repeat the message
    // five times if it were reported each frame.
    auto boot = go->AddComponent<QLaunchManager>();
    Frames(5);
    EXPECT_EQ(log().Count("the entry template"), 1);
    EXPECT_EQ(QEntry::instance(), nullptr);
}

class LaunchVideoTest : public QEntryTest {
protected:
    // The clip is pasted in as raw JSON, so pass either an object or the bare word null.
    // _playLaunchVideo is left out, and its default is to play.
    TestEntry* StartWithVideo(const std::string& clip) {
        std::string text = R"({"name": "Entry", "components": [{"type": "qelto::entrytest::TestEntry"}],
            "children": [{"name": "Video", "components": [
                {"type": "platform::VideoPlayer", "clip": )" +
                           clip + R"(},
                {"type": "qelto::QLaunchVideo", "_videoPlayer": "Video"}]}]})";
        auto entryTemplate = platform::ObjectTemplate::Parse(text);
        EXPECT_TRUE(entryTemplate);
        auto go = entryTemplate->Instantiate();
        return go->GetComponent<TestEntry>();
    }
};

TEST_F(LaunchVideoTest, StartUpWaitsUntilTheVideoHasPlayed) {
    WriteConfig("UPDATE_MODE=off");
    // A screen wider than the video makes the scaling visible. The screen's ratio is 1920 / 600 =
    // 3.2 and the video's 1920 / 1080 = 1.78, so the picture must grow by 3.2 / 1.78 = 1.8, the
    // factor in all three scale checks.
    facts().SetScreen(1920, 600);
    auto* entry = StartWithVideo(R"({"name": "logo", "width": 1920, "height": 1080, "length": 0.5})");
    ASSERT_TRUE(entry->playLaunchVideo());
    auto* video = entry->gameObject()->GetComponentInChildren<QLaunchVideo>();
    Frames(1);
    EXPECT_FALSE(entry->qeltoStartUp());
    EXPECT_EQ(prefs().GetString(kMarker), "标记这个版本是否运行过")
        << "the first-run bookkeeping does not wait";
    EXPECT_FLOAT_EQ(video->cameraOrthographicSize(), 5.4f);
    auto scale = entry->gameObject()->Find("Video")->transform()->localScale();
    EXPECT_NEAR(scale.x, 1.92f * 1.8f, 1e-4);
    EXPECT_NEAR(scale.y, 1.8f, 1e-4);
    EXPECT_NEAR(scale.z, 1.08f * 1.8f, 1e-4);
    // That makes 26 frames in all, short of the 30 that half a second takes at 60 frames a second.
    // The next ten bring it to 36, past the end of the clip.
    Frames(25);
    EXPECT_FALSE(entry->qeltoStartUp()) << "half a second is 30 frames";
    Frames(10);
    EXPECT_TRUE(entry->qeltoStartUp());
    EXPECT_TRUE(entry->initialized());
    EXPECT_TRUE(log().Contains(LogLevel::Info, "启动视频播放完成……"));
    EXPECT_EQ(entry->gameObject()->Find("Video"), nullptr) << "the video object is gone";
}

TEST_F(LaunchVideoTest, AMissingClipIsLoggedAndStartUpGoesOn) {
    WriteConfig("UPDATE_MODE=off");
    auto* entry = StartWithVideo("null");
    Frames(2);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "缺少 VideoClip……"));
    EXPECT_TRUE(entry->initialized());
}

}  // namespace qelto::entrytest

namespace qelto::entrytest {

TEST_F(QEntryTest, TheShippedLaunchSceneStartsTheFramework) {
    namespace fs = std::filesystem;
    // Uses the resources from the source tree instead of a made-up scene, so a broken launch scene
    // or entry template in the shipped content fails here.
    fs::copy(fs::path(ARCHERY_SOURCE_DIR) / "content" / "resources", package_ / "resources",
             fs::copy_options::recursive);
    WriteConfig("UPDATE_MODE=off");
    std::string text, error;
    ASSERT_TRUE(QPlatform::ReadPackageFile("resources/launch.scene.json", text, error)) << error;
    auto json = platform::ParseJson(text, &error);
    ASSERT_TRUE(json) << error;
    engine().SwitchSceneNow(platform::BuildScene(*json, &error));
    ASSERT_NE(QLaunchManager::instance(), nullptr) << error;
    Frames(2);
    // Live() would give null here, because the shipped template creates the game's own entry class
    // and not a TestEntry.
    ASSERT_NE(QEntry::instance(), nullptr);
    // The template names the game's entry.
    EXPECT_EQ(QEntry::instance()->Type().FullName(), "archery::MEntry");
    EXPECT_TRUE(QEntry::instance()->initialized());
    EXPECT_FALSE(QEntry::instance()->playLaunchVideo());
    // Drops any settings object set earlier, so that the next line does not check a leftover.
    QClientSetting::SetInstance(nullptr);
    EXPECT_EQ(QClientSetting::instance().bundleFolders(), std::vector<std::string>{"uiproject"});
    EXPECT_FALSE(log().Contains(LogLevel::Error, ""));
}

}  // namespace qelto::entrytest

namespace qelto::entrytest {

TEST_F(QEntryTest, TheSessionIsLoggedOnTheFirstFrameAndOnEachChangeWhileLoggingIsOn) {
    WriteConfig("UPDATE_MODE=off\nSHOW_LOG=true");
    auto& session = platform::AnalyticsSession::Current();
    session.SetUserId("u42");
    // The start time is in milliseconds counted from 0001-01-01: 86400000 is exactly one day,
    // hence 0001-01-02 in the message, and the later 0 gives 0001-01-01.
    session.SetState(platform::AnalyticsSessionState::kSessionStarted, 7, 86400000);
    Q::logEnable = true;  // as after a restart
    auto* entry = StartEntry();
    Frames(1);
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "<color=#00ff00>当前会话信息 userID=u42，会话状态= kSessionStarted,"
                               "会话ID=7,会话开始时间=0001-01-02 00:00:00</color>"));
    // No frame follows, so the entry has to log the change from within this call.
    session.SetState(platform::AnalyticsSessionState::kSessionPaused, 8, 0);
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "<color=#00ff00>用户会话信息 userID=u42，会话状态= kSessionPaused,"
                               "会话ID=8,会话开始时间=0001-01-01 00:00:00，会话是否改变=True</color>"));
    // The session outlives the entry, so the entry must stop listening during teardown; otherwise
    // the next state change would call into a destroyed object.
    platform::GameObject::DestroyImmediate(entry->gameObject());
    log().Clear();
    session.SetState(platform::AnalyticsSessionState::kSessionResumed, 8, 10);
    EXPECT_FALSE(log().Contains("用户会话信息")) << "the torn-down entry no longer listens";
}

}  // namespace qelto::entrytest
