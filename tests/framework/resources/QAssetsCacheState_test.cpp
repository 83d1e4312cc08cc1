/*
 * Runs whole launches of the game against a local content server and checks three things that
 * outlive a launch: the requests the server saw, the bundles in the engine's cache and the
 * preference keys that record a valid batch. A typical test prepares package, server replies and
 * configuration first, then starts the launch, advances frames until it completes and reads the
 * results. Caching passes are also entered by hand on the state machine where a single pass is of
 * interest. Cache and preferences carry over into the next launch, so loops over cases clear them
 * before each round.
 */
#include "framework/resources/QAssetsCacheState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "framework/core/EPrefsKey.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/Template.h"
#include "platform/io/UrlEscape.h"
#include "tests/framework/resources/LaunchFixture.h"

namespace launch_test {

namespace {

using qelto::QAssetsCacheState;
using qelto::QAssetsCacheStateArgs;

// kPre takes a new number for a pass that has to fetch its manifest, whether or not the pass
// succeeds; kFull takes that number only once the batch is complete. After a failed pass kPre is
// therefore ahead: two failed passes on a fresh install leave kPre at 2 and kFull unset.
constexpr const char* kPre = "Pre_manifest_version_code";
constexpr const char* kFull = "Valid_full_manifest_version_code";
constexpr const char* kIndex = "Valid_asset_batch_index";
constexpr const char* kFromServer = "Valid_asset_batch_from_server";
const std::string kManifestPath = "/android/uiproject/uiproject";
const std::string kBatchInfoPath = "/android/uiproject/assets/qbundles/assetbatchinfo.asset";
// Asset paths carry the folder name in front, while the names in manifest and batch info do not,
// so a batch name needs "uiproject/" added before the load module knows it.
const std::string kSheet = "uiproject/assets/qbundles/xlsxassets/fake.bytes";

std::string ServerPath(const std::string& bundleName) {
    return "/android/uiproject/" + bundleName;
}

class AssetsCacheTest : public LaunchFixture {
protected:
    // The bundle requests of the server's log (manifest, batch info and config.ini left out).
    std::vector<std::string> BundleRequests() const {
        std::vector<std::string> out;
        // The prefix already drops config.ini, which lies one level higher under /android/;
        // manifest and batch info share the prefix and are filtered out by name.
        for (const auto& p : RequestPaths("/android/uiproject/"))
            if (p != kManifestPath && p != kBatchInfoPath) out.push_back(p);
        return out;
    }
    std::vector<std::string> ServerPaths(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const auto& n : names) out.push_back(ServerPath(n));
        return out;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Whether the engine's cache holds the server's copy of the bundle with the manifest's hash.
    bool ServerCopyCached(const std::string& bundleName) {
        // The hash is read from the package on disk at each call, so it follows a rebuild, and it
        // speaks for the server only while the server hands out the same manifest. A name the
        // manifest does not list has no hash and counts as not cached.
        auto manifest = platform::BundleManifest::FromArchive(
            *platform::Archive::OpenFile((package_ / "android/uiproject/uiproject").string()));
        auto hash = manifest->HashOf(bundleName);
        return hash &&
               Cache()->IsCached(platform::EscapeUrl(Cdn() + "android/uiproject/" + bundleName), *hash);
    }
    // A first launch against the working server: the batch is recorded as the server's.
    void FreshLaunch(const std::string& config = "UPDATE_MODE=auto") {
        Configure(config);
        StartLaunch();
        // A fatal assertion ends only this helper, not the test that called it, so after a launch
        // that never completes the caller's own expectations still run and fail as well.
        ASSERT_TRUE(RunUntilLaunched());
    }
    // Marks this app version as run before, with a valid batch recorded, so no first-run wipe happens.
    void RecordEarlierRun(int version, bool fromServer) {
        prefs().SetString(qelto::AppVersionMarkerKey(), qelto::kAppVersionMarkerText);
        prefs().SetInt(kPre, version);
        prefs().SetInt(kFull, version);
        prefs().SetInt(kIndex, 0);
        prefs().SetInt(kFromServer, fromServer ? 1 : 0);
        prefs().Save();
    }
};

// The baseline the other tests build on: one complete launch with a pass over the install package,
// a pass over the server and then background caching. The request log is read before further
// frames run, because the background downloads of batch 1 would add to it.
TEST_F(AssetsCacheTest, AFreshInstallFetchesConfigManifestBatchInfoAndTheRequestedBatchOnly) {
    StartServer();
    FreshLaunch();

    auto paths = RequestPaths();
    ASSERT_GE(paths.size(), 3u);
    // These three are compared by position because each depends on the one before: the manifest
    // has to be there before the batch info, and the batch info before any bundle is chosen.
    EXPECT_EQ(paths[0], "/android/config.ini");
    EXPECT_EQ(paths[1], kManifestPath);
    EXPECT_EQ(paths[2], kBatchInfoPath);
    const auto batch0 = BatchNames(0);
    ASSERT_EQ(batch0.size(), static_cast<std::size_t>(kBatch0Panels) + 2);
    // Bundles are downloaded in parallel and reach the server in no fixed order, so both sides are
    // sorted. A bundle fetched twice would still show as an extra element.
    EXPECT_EQ(Sorted(BundleRequests()), Sorted(ServerPaths(batch0)))
        << "every bundle of batch 0 once, nothing of batch 1, and nothing more during the launch loader";
    EXPECT_EQ(paths.size(), 3 + batch0.size());
    EXPECT_LE(server_->PeakConcurrent(), 20);

    // Package pass (version 1) then server pass (version 2), which is the valid batch.
    EXPECT_EQ(Pref(kPre), 2);
    EXPECT_EQ(Pref(kFull), 2);
    EXPECT_EQ(Pref(kIndex), 0);
    EXPECT_EQ(Pref(kFromServer), 1);
    // The launch loader takes over the bar at this same 0.6, which the test with updates off reads
    // as its progressStart, so the bar does not jump between the two states.
    EXPECT_FLOAT_EQ(Machine()->GetState<QAssetsCacheState>()->progress(), 0.6f)
        << "a finished pass stays at the end of its range";
    EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet))
        << "the launch loader read the server's copies from the cache";
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with". Here it shows that the sheet's bundle was registered under the server's URL
    // and not under the package's path.
    EXPECT_EQ(qelto::QLoadModule::FindBundle(kSheet)->fullUrlPath().rfind(Cdn(), 0), 0u);

    // Background caching now fetches the next batch, from the batch info.
    const auto batch1 = BatchNames(1);
    ASSERT_EQ(batch1.size(), 2u);
    // The queue is copied before the next frames, which drain it. Its order is compared as well:
    // background caching takes the bundles as the batch info lists them.
    std::vector<std::string> queued(LoadModule()->slientRequestQueue().begin(),
                                    LoadModule()->slientRequestQueue().end());
    EXPECT_EQ(queued, (std::vector<std::string>{"uiproject/" + batch1[0], "uiproject/" + batch1[1]}));
    ASSERT_TRUE(FramesUntil([&] { return LoadModule()->slientRequestQueue().empty(); }));
    EXPECT_TRUE(ServerCopyCached(batch1[0]));
    EXPECT_TRUE(ServerCopyCached(batch1[1]));
}

// A recorded server batch must survive a server that stops working. The launch reports the
// failure, leaves the record as it is and loads from the cache.
TEST_F(AssetsCacheTest, ASecondLaunchAgainstAFailingServerCompletesFromTheCache) {
    StartServer();
    FreshLaunch();
    const int full = Pref(kFull), index = Pref(kIndex), fromServer = Pref(kFromServer), pre = Pref(kPre);
    server_->ClearRequests();
    // The default reply answers each path without a reply of its own, so config.ini fails too; the
    // launch goes on to the manifest all the same.
    server_->SetDefaultReply({.status = 500});
    log().Clear();

    NewProcessLaunch();
    ASSERT_TRUE(RunUntilLaunched());

    std::vector<std::string> expected = {"/android/config.ini"};
    // Inserts eleven copies of the manifest path: the first attempt and ten retries. No bundle
    // path follows, because without a manifest the pass has no list to work through.
    expected.insert(expected.end(), 11, kManifestPath);
    EXPECT_EQ(RequestPaths(), expected)
        << "no install-package pass, 11 attempts at the manifest, nothing else";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "/android/config.ini 加载失败,error"));
    const std::string manifestUrl = platform::EscapeUrl(Cdn() + "android/uiproject/uiproject");
    EXPECT_EQ(log().Count(manifestUrl + " 一直缓存失败,放弃……"), 1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning,
                               Cdn() + "android/ 没有缓存到,Batch index =0 所有的资源……"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "CDN服务器没有更新到一套完整的资源……"));
    EXPECT_EQ(Pref(kFull), full);
    EXPECT_EQ(Pref(kIndex), index);
    EXPECT_EQ(Pref(kFromServer), fromServer);
    // One more, not two: the server pass used up a number although its manifest never arrived, and
    // a pass over the install package would have used another.
    EXPECT_EQ(Pref(kPre), pre + 1);
    // The record was not reset between the two launches, so it counts both completions.
    EXPECT_EQ(Record().launchCompletes, 2);
    EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet));
}

// With updates off no caching pass runs at all, so even config.ini is not requested and no batch
// gets recorded. The assets come straight from the install package.
TEST_F(AssetsCacheTest, UpdateModeOffAsksNothingAndStartsTheBarAtTheLaunchLoader) {
    StartServer();
    FreshLaunch("UPDATE_MODE=off");
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_FLOAT_EQ(Machine()->GetState<qelto::QLoadingState>()->progressStart(), 0.6f);
    EXPECT_FALSE(prefs().HasKey(kFull));
    EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet));
    EXPECT_EQ(qelto::QLoadModule::FindBundle(kSheet)->fullUrlPath().rfind(package_.string(), 0), 0u);
}

// With updates off nothing advances the manifest version, so the folder manifest cached at the first launch
// is the version every later launch asks for: a rebuilt package shows only from the first run of a new app
// version, which empties the bundle cache.
TEST_F(AssetsCacheTest, UpdateModeOffShowsARebuiltPackageFromTheFirstRunOfANewAppVersion) {
    const std::string panel = "assets/qbundles/qpanels/p00.prefab";
    // Opens the package's manifest anew on each call, so that the value after BuildPackage is that
    // of the rebuilt bundle.
    auto packageHash = [&] {
        auto archive = platform::Archive::OpenFile((package_ / "android/uiproject/uiproject").string());
        return platform::BundleManifest::FromArchive(*archive)->HashOf(panel);
    };
    // The child name of the panel template this launch reads.
    auto launchAndReadPanel = [&] {
        NewProcessLaunch();
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and does
        // not compile in a lambda that returns a string.
        EXPECT_TRUE(RunUntilLaunched());
        std::string child;
        bool delivered = false;
        LoadModule()->GetAsset(
            "uiproject/" + panel,
            [&](const std::string&, const std::shared_ptr<platform::Object>& asset, const platform::Args&) {
                // Set before the cast, so an asset of another type ends the wait at once and shows
                // as an empty child name and not as a wait that runs out.
                delivered = true;
                if (auto t = std::dynamic_pointer_cast<platform::TemplateAsset>(asset))
                    child = t->objectTemplate()->root().at("children").at(0).value("name", "");
            });
        EXPECT_TRUE(FramesUntil([&] { return delivered; }));
        return child;
    };
    Configure("UPDATE_MODE=off");
    EXPECT_EQ(launchAndReadPanel(), "c");
    const auto firstHash = packageHash();

    // Renaming the child from "c" to "d" changes the bundle's content and with it its hash. The
    // assertion after the build makes sure of that, since equal hashes would make the rest of the
    // test prove nothing.
    WriteContent("uiproject/Assets/QBundles/QPanels/P00.prefab",
                 R"({"name":"P00","children":[{"name":"d"}]})");
    BuildPackage();
    ASSERT_NE(packageHash(), firstHash);

    // The old manifest still names the old hash, so the bundle cached under that hash is used and
    // the panel reads "c", although the package on disk already holds "d".
    EXPECT_EQ(launchAndReadPanel(), "c") << "the same app version keeps the cached manifest";
    EXPECT_EQ(qelto::QLoadModule::folder2manifestDict().at("uiproject")->manifest().HashOf(panel), firstHash);
    EXPECT_FALSE(prefs().HasKey(kPre));

    // The new version makes the next launch a first run. The cache is emptied, the manifest is
    // read from the package again and the panel comes out as "d".
    facts().appVersion = "1.2.4";
    EXPECT_EQ(launchAndReadPanel(), "d");
    EXPECT_EQ(qelto::QLoadModule::folder2manifestDict().at("uiproject")->manifest().HashOf(panel),
              packageHash());
}

// One WWW_SYNC_NUM setting and the number of simultaneous downloads it must lead to.
struct ConcurrencyCase {
    const char* config;
    int peak;
};

TEST_F(AssetsCacheTest, NoMoreThanTheConfiguredNumberOfDownloadsRunAtOnceInBatchInfoOrder) {
    // Batch 0: the 30 panels only, each answered slowly.
    WriteContent("batches.json", R"({"uiproject": [["assets/qbundles/qpanels/"], []]})");
    BuildPackage();
    const auto batch0 = BatchNames(0);
    ASSERT_EQ(batch0.size(), 30u);
    StartServer();
    // The delay keeps the first wave open long enough for the launch to fill all its places before
    // one is freed. With instant answers the measured peak could stay below the limit.
    for (const auto& name : batch0) server_->SetReply(ServerPath(name), {.delayMs = 400});

    // Without a setting 20 downloads run at once, and a setting of 5 still gives 10. For 100 the
    // batch itself is the bound: it has 30 files, so the peak cannot be higher than 30.
    const ConcurrencyCase cases[] = {{"", 20}, {"WWW_SYNC_NUM=5", 10}, {"WWW_SYNC_NUM=100", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // Each round has to download the whole batch again. A cache or a recorded batch left from
        // the round before would leave nothing to fetch, and an old peak would hide a lower one.
        Cache()->ClearAll();
        prefs().DeleteAll();
        prefs().Save();
        server_->ClearRequests();
        server_->ResetPeak();
        Record() = LaunchRecord{};
        Configure(std::string("UPDATE_MODE=auto\n") + c.config);
        NewProcessLaunch();
        ASSERT_TRUE(RunUntilLaunched());
        EXPECT_EQ(server_->PeakConcurrent(), c.peak);
        auto requests = BundleRequests();
        ASSERT_EQ(requests.size(), 30u);
        // The first wave is the head of the batch info, the rest follows as places free up.
        std::vector<std::string> head(requests.begin(), requests.begin() + c.peak);
        std::vector<std::string> wanted = ServerPaths({batch0.begin(), batch0.begin() + c.peak});
        // With a limit of 10, the first 10 requests must be the first 10 names of the batch info.
        // They are compared without their order, since requests sent together may arrive in any
        // order; the later ones are only counted.
        EXPECT_EQ(Sorted(head), Sorted(wanted));
    }
}

// CLEAN_CACHE makes an installed game start over: the recorded batch and the cached files go, so
// the second launch fetches as many bundles as the first.
TEST_F(AssetsCacheTest, CleanCacheForgetsTheBatchAndDownloadsEverythingAgain) {
    StartServer();
    FreshLaunch();
    const auto firstRun = BundleRequests().size();
    server_->ClearRequests();
    Configure("UPDATE_MODE=auto\nCLEAN_CACHE=true");
    NewProcessLaunch();
    // Waits only until the entry object is initialised, to show that the marker is already gone
    // before any caching pass has finished.
    ASSERT_TRUE(
        FramesUntil([&] { return qelto::QEntry::instance() && qelto::QEntry::instance()->initialized(); }));
    EXPECT_FALSE(prefs().HasKey(qelto::AppVersionMarkerKey()));
    ASSERT_TRUE(RunUntilLaunched());
    EXPECT_EQ(BundleRequests().size(), firstRun);
    EXPECT_EQ(server_->CountRequests(kManifestPath), 1);
    EXPECT_EQ(Pref(kFromServer), 1);
    // The first launch used numbers 1 and 2, this one 3 and 4. Cleaning does not set the counter
    // back; otherwise kFull would read 2 again.
    EXPECT_EQ(Pref(kFull), 4) << "two more passes with a fresh manifest version each";
    EXPECT_FALSE(prefs().HasKey(qelto::AppVersionMarkerKey())) << "the marker stays deleted";
}

TEST_F(AssetsCacheTest, ARestartReusesTheRegisteredManifestsAndFetchesNothingCached) {
    StartServer();
    FreshLaunch();
    // The next batch is cached in the background after the launch; a restart before it is done goes on
    // fetching it.
    const auto batch1 = BatchNames(1);
    // Waits until batch 1 is cached completely, because otherwise its remaining downloads would
    // turn up in the request list that must hold config.ini alone.
    ASSERT_TRUE(FramesUntil([&] {
        return std::all_of(batch1.begin(), batch1.end(), [&](const auto& n) { return ServerCopyCached(n); });
    }));
    const int pre = Pref(kPre);
    server_->ClearRequests();

    // A restart keeps the load module's registries: the manifest is not fetched again.
    EndLaunch();
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/android/config.ini"}))
        << "the batch info and every bundle come from the cache";
    // The number rises only when a manifest has to be fetched. The one registered before the
    // restart is used again, so the counter stands still.
    EXPECT_EQ(Pref(kPre), pre);
    EXPECT_EQ(Pref(kFromServer), 1);

    // Entered by hand, such a pass starts at a tenth of its range.
    ASSERT_FALSE(Machine()->trunkState());
    // The arguments are the content root, the batch index, the completion callback and the two
    // ends of the progress range. The state machine has to be idle first, hence the check of
    // trunkState before it.
    ASSERT_TRUE(Machine()->Enter<QAssetsCacheState>(
        std::make_shared<QAssetsCacheStateArgs>(Cdn() + "android/", 0, nullptr, 0.3f, 0.6f)));
    auto state = Machine()->GetState<QAssetsCacheState>();
    // The range runs from 0.3 to 0.6, so a tenth of its width of 0.3 puts the bar at 0.33 before a
    // single file has been looked at.
    EXPECT_FLOAT_EQ(state->progress(), 0.3f + 0.3f * 0.1f);
    EXPECT_FALSE(Machine()->Leave<QAssetsCacheState>()) << "leaving before completion is refused";
    ASSERT_TRUE(FramesUntil([&] { return !Machine()->trunkState(); }));
    EXPECT_EQ(state->checkState(), qelto::ECheckState::Complete);
    EXPECT_FLOAT_EQ(state->progress(), 0.6f) << "everything cached: straight to the end of the range";
    // The log was not cleared after the restart, so the one entry is still the restart's
    // config.ini and the pass entered by hand added nothing.
    EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/android/config.ini"})) << "still nothing fetched";
}

// A complete package pass reports success, yet the recorded batch stays the server's. Without this
// rule the next launch would fall back to the older content of the package.
TEST_F(AssetsCacheTest, AValidInstallPackagePassDoesNotOverwriteABatchFromTheServer) {
    StartServer();
    FreshLaunch();
    const int full = Pref(kFull);
    bool result = false;
    ASSERT_TRUE(Machine()->Enter<QAssetsCacheState>(std::make_shared<QAssetsCacheStateArgs>(
        (package_ / "android").string() + "/", 0, [&](bool ok) { result = ok; }, 0.0f, 0.3f)));
    ASSERT_TRUE(FramesUntil([&] { return !Machine()->trunkState(); }));
    // The state may already have left before its callback is delivered, so one more frame runs
    // before the result is read.
    Frames(1);
    EXPECT_TRUE(result);
    EXPECT_EQ(Pref(kFull), full);
    EXPECT_EQ(Pref(kFromServer), 1);
}

TEST_F(AssetsCacheTest, AFolderWithoutBatchInfoCachesEveryBundleOfItsManifest) {
    // The package has to be rebuilt after the removal, and the server started after that, so that
    // both passes see a folder without batch info.
    std::filesystem::remove(content_ / "batches.json");
    BuildPackage();
    StartServer();
    FreshLaunch();
    EXPECT_EQ(server_->CountRequests(kBatchInfoPath), 0);
    // The sum is kBatch0Panels + 2 bundles of batch 0 and the 2 of batch 1. It is written out
    // because no batch info is left to divide them.
    EXPECT_EQ(BundleRequests().size(), static_cast<std::size_t>(kBatch0Panels) + 4)
        << "both batches' bundles";
    EXPECT_EQ(Pref(kFromServer), 1);
}

// One way in which the server fails to deliver a bundle. With removeFromServer set the file is
// deleted from the served copy and reply is not used.
struct FaultCase {
    const char* what;
    testsupport::Reply reply;
    bool removeFromServer;
};

// Whatever the kind of failure, one bad bundle uses up its attempts, spoils the server pass as a
// whole and leaves the launch on the package's batch. The other bundles stay cached under their
// hashes.
TEST_F(AssetsCacheTest, ABundleTheServerNeverDeliversIsRetriedWithinTheBudgetAndNeverCached) {
    const std::string victim = "assets/qbundles/qpanels/p05.prefab";
    const FaultCase cases[] = {
        {"answers 500", {.status = 500}, false},
        {"is missing on the server", {}, true},
        {"serves other bytes than the manifest's hash", {.body = std::string("not the bundle")}, false},
        {"closes the connection mid-body", {.closeMidBody = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server serves a copy of the package, so a file can go missing there only.
        testing_support::TempDir served;
        std::filesystem::copy(package_ / "android", served.path() / "android",
                              std::filesystem::copy_options::recursive);
        if (c.removeFromServer) std::filesystem::remove(served.path() / "android/uiproject" / victim);
        server_ = std::make_unique<testsupport::LoopbackServer>(served.path().string());
        ASSERT_TRUE(server_->Start());
        testing_support::WriteAll(served.path() / "android/config.ini", "");
        if (!c.removeFromServer) server_->SetReply(ServerPath(victim), c.reply);
        // Each round starts as a fresh install. Bundles or a server batch left from the round
        // before would change which passes run and which numbers they get.
        Cache()->ClearAll();
        prefs().DeleteAll();
        prefs().Save();
        log().Clear();
        Record() = LaunchRecord{};
        Configure("UPDATE_MODE=auto");
        NewProcessLaunch();
        ASSERT_TRUE(RunUntilLaunched());

        // The first attempt and ten retries. This holds for the reply with wrong bytes too: a
        // transfer that succeeds but does not match the manifest's hash counts as a failed
        // attempt.
        EXPECT_EQ(server_->CountRequests(ServerPath(victim)), 11);
        EXPECT_EQ(
            log().Count(platform::EscapeUrl(Cdn() + "android/uiproject/" + victim) + " 一直缓存失败,放弃……"),
            1);
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "CDN服务器没有更新到一套完整的资源……"));
        EXPECT_FALSE(ServerCopyCached(victim));
        EXPECT_TRUE(ServerCopyCached("assets/qbundles/qpanels/p06.prefab")) << "the other files are cached";
        EXPECT_EQ(Pref(kFromServer), 0) << "the launch goes on with the install package's valid batch";
        // The package pass took number 1 and completed; the server pass took number 2 and failed,
        // so kFull stays at 1.
        EXPECT_EQ(Pref(kFull), 1);
        EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet));
        // The launch ends before the server stops and before the served folder, a local of the
        // loop body, is deleted, so no download is still running against either.
        EndLaunch();
        server_->Stop();
    }
}

TEST_F(AssetsCacheTest, AServerThatIsDownLeavesTheLaunchOnTheInstallPackage) {
    StartServer();
    // Stopped before the launch begins, so the configuration names a content server that answers
    // nothing.
    server_->Stop();
    FreshLaunch();
    // Searched without a URL, so the count covers all files: only the manifest was given up, and
    // no bundle was tried without it.
    EXPECT_EQ(log().Count(" 一直缓存失败,放弃……"), 1) << "the manifest, after its attempts";
    EXPECT_EQ(Pref(kFromServer), 0);
    EXPECT_EQ(Pref(kFull), 1);
    EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet));
    EXPECT_EQ(qelto::QLoadModule::FindBundle(kSheet)->fullUrlPath().rfind(package_.string(), 0), 0u);
}

TEST_F(AssetsCacheTest, WithoutAContentServerOnlyTheInstallPackageIsCachedAndNothingIsAsked) {
    // warned tells whether the launch must complain about the CDN value. An absent or empty CDN is
    // a valid way to have no content server; a value without a scheme is a mistake worth a
    // warning.
    struct Case {
        std::string config;
        bool warned;
    } cases[] = {
        {"WWW_SYNC_NUM=20", false},  // no CDN and no mode: wifi, on a local network
        {"CDN=\nUPDATE_MODE=request", false},
        // A CDN without a scheme is no path: here it would find a whole copy of the content.
        {"CDN=" + package_.string() + "\nUPDATE_MODE=auto", true},
        {"CDN=cdn.example.invalid/game\nUPDATE_MODE=request", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        prefs().DeleteAll();
        prefs().Save();
        // Written with WriteConfig because the cases themselves decide whether there is a CDN
        // entry and what it holds.
        WriteConfig(c.config);
        log().Clear();
        platform::Log::SetFilter(platform::LogLevel::Info);  // the launch before turned information off
        NewProcessLaunch();
        ASSERT_TRUE(RunUntilLaunched());
        EXPECT_EQ(log().Count("there is no content server, its configuration and caching passes are skipped"),
                  1);
        EXPECT_EQ(log().Contains(platform::LogLevel::Warning, "is no http:// or https:// address"), c.warned);
        EXPECT_FALSE(log().Contains("服务器配置文件")) << "no server configuration asked for";
        EXPECT_FALSE(log().Contains("CDN服务器没有更新到一套完整的资源"));
        // In the case whose CDN is the package folder, a server pass over that folder would end
        // with the same path prefix as the package pass. The counter of 1 is what shows that only
        // one pass ran.
        EXPECT_EQ(Pref(kPre), 1) << "one caching pass, the install package's";
        EXPECT_EQ(Pref(kFromServer), 0);
        EXPECT_TRUE(LoadModule()->IsAssetLoaded(kSheet));
        EXPECT_EQ(
            qelto::QLoadModule::FindBundle(kSheet)->fullUrlPath().rfind(package_.string() + "/android/", 0),
            0u);
    }
}

// A CDN value of 10 MiB ends up in each URL that gets logged. Both the single entry and the whole
// log must stay small, although the manifest's retries repeat that URL.
TEST_F(AssetsCacheTest, AHugeCdnValueIsCutInEveryLogLine) {
    // Nothing listens on port 1: every attempt fails at once, and each failure names the URL.
    const std::string cdn = "http://127.0.0.1:1/" + std::string(10 * 1024 * 1024, 'a');
    WriteConfig("CDN=" + cdn + "\nUPDATE_MODE=auto\nSHOW_LOG=true");
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    std::size_t total = 0;
    for (const auto& e : log().Entries()) {
        EXPECT_LT(e.text.size(), 2048u) << e.text.substr(0, 200);
        total += e.text.size();
    }
    EXPECT_LT(total, 256u * 1024) << "the whole start-up log";
    EXPECT_TRUE(log().Contains("CDN资源目录:http://127.0.0.1:1/aaaa"));
    // The length in brackets is that of the uncut text: 10485760 letters, 19 characters in front
    // of them and the 9 of "/android/" make 10485788 bytes.
    EXPECT_TRUE(
        log().Contains("…(" + std::to_string(cdn.size() + std::string("/android/").size()) + " bytes)"))
        << "the server root, cut, with its full length";
}

// A file missing from the package will not appear by asking again, so a package pass gives it one
// attempt where a server pass gives eleven.
TEST_F(AssetsCacheTest, AnInstallPackageMissingABundleFailsThatFileAfterOneAttempt) {
    const std::string victim = "assets/qbundles/qpanels/p03.prefab";
    // Only the file is removed; the manifest still lists it, which is what makes the pass fail.
    std::filesystem::remove(package_ / "android/uiproject" / victim);
    StartServer();
    server_->Stop();  // the server pass fails too: nothing may be recorded
    // SHOW_LOG is needed because the attempt counts below are read from the lines logged at the
    // start of each attempt.
    FreshLaunch("UPDATE_MODE=auto\nSHOW_LOG=true");
    const std::string url = (package_ / "android/uiproject").string() + "/" + victim;
    EXPECT_EQ(log().Count("开始第 1 次缓存" + url + " hash128 "), 1);
    EXPECT_EQ(log().Count("开始第 2 次缓存" + url), 0);
    EXPECT_EQ(log().Count(url + " 一直缓存失败,放弃……"), 1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "游戏安装包内没有读取到一套完整的资源……"));
    EXPECT_FALSE(prefs().HasKey(kFull));
    EXPECT_FALSE(prefs().HasKey(kIndex));
    EXPECT_FALSE(prefs().HasKey(kFromServer));
    EXPECT_EQ(Pref(kPre), 2) << "the manifest counter rose with each pass";
    EXPECT_EQ(Record().launchCompletes, 1) << "the launch goes on regardless";
}

TEST_F(AssetsCacheTest, AnAttemptTimesOutCountedFromItsOwnStartAndAPartialFileIsNeverCached) {
    // Once a valid batch is recorded, content-server attempts have a time-out; queued files wait their turn
    // (10 at a time, each answered in 0.4 s) longer than the time-out without being charged for it.
    RecordEarlierRun(7, false);
    // With 10 downloads at a time the 30 panels need three waves of 0.4 s. The last wave ends
    // after about 1.2 s, beyond this limit of 1.0 s, so a clock started when the files were queued
    // would abort it; counted from its own start each file needs only 0.4 s.
    QAssetsCacheState::attemptTimeoutSeconds = 1.0;
    WriteContent("batches.json", R"({"uiproject": [["assets/qbundles/qpanels/"], []]})");
    BuildPackage();
    StartServer();
    const auto batch0 = BatchNames(0);
    for (const auto& name : batch0) server_->SetReply(ServerPath(name), {.delayMs = 400});
    // The manifest breaks off once, a slow panel outlasts its time-out twice.
    const std::string slow = ServerPath("assets/qbundles/qpanels/p12.prefab");
    server_->SetReply(kManifestPath, {.closeMidBody = true});
    server_->SetReply(slow, {.delayMs = 30000});
    Configure("UPDATE_MODE=auto\nWWW_SYNC_NUM=10");
    StartLaunch();
    // A broken-off manifest was not kept: the next attempt asks the server again.
    ASSERT_TRUE(FramesUntil([&] { return server_->CountRequests(kManifestPath) >= 2; }));
    server_->SetReply(kManifestPath, {});
    // The second request is already held by the 30 s reply when the reply is changed, so it times
    // out as well. The third is the first that can succeed, hence the count of at least 3 further
    // down.
    ASSERT_TRUE(FramesUntil([&] { return server_->CountRequests(slow) >= 2; }));
    server_->SetReply(slow, {.delayMs = 400});
    ASSERT_TRUE(RunUntilLaunched());

    EXPECT_GE(server_->CountRequests(slow), 3);
    for (const auto& name : batch0) {
        if (ServerPath(name) == slow) continue;
        // Exactly one request each proves that neither waiting in the queue nor the slow panel
        // beside them caused a retry.
        EXPECT_EQ(server_->CountRequests(ServerPath(name)), 1) << name;
    }
    EXPECT_EQ(Pref(kFromServer), 1) << "every file arrived in the end";
    const std::string manifestUrl = platform::EscapeUrl(Cdn() + "android/uiproject/uiproject");
    // The manifest of this run is cached whole: its bytes open as the package's manifest.
    const auto manifestHash = platform::ManifestBundleHash(static_cast<std::uint32_t>(Pref(kFull)));
    ASSERT_TRUE(Cache()->IsCached(manifestUrl, manifestHash));
    auto cached = platform::Archive::OpenFile(Cache()->EntryPath(manifestUrl, manifestHash));
    ASSERT_TRUE(cached);
    EXPECT_TRUE(platform::BundleManifest::FromArchive(*cached));
}

TEST_F(AssetsCacheTest, ASlowFirstInstallIsNotCutOffBeforeAnyValidBatchIsRecorded) {
    // The install package lacks a bundle, so its pass records no valid batch; the server has them all but
    // answers each request later than the attempt time-out, which does not apply yet.
    QAssetsCacheState::attemptTimeoutSeconds = 0.1;
    StartServer();
    const auto served = dataDir() / "served";
    // The server's copy is made while the package is still whole; the bundle is removed from the
    // package only afterwards. The other way round the server would lack it too.
    std::filesystem::copy(package_, served, std::filesystem::copy_options::recursive);
    server_->SetFolder(served.string());
    server_->SetDefaultReply({.delayMs = 300});
    const std::string victim = "assets/qbundles/qpanels/p03.prefab";
    std::filesystem::remove(package_ / "android/uiproject" / victim);
    FreshLaunch();

    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "游戏安装包内没有读取到一套完整的资源……"));
    EXPECT_EQ(server_->CountRequests(kManifestPath), 1);
    EXPECT_EQ(server_->CountRequests(kBatchInfoPath), 1);
    for (const auto& name : BatchNames(0))
        EXPECT_EQ(server_->CountRequests(ServerPath(name)), 1) << name << ": one attempt, never aborted";
    EXPECT_EQ(Pref(kFromServer), 1) << "the server's batch became the valid one";
    // Number 1 went to the package pass, which failed on the missing bundle, and number 2 to the
    // server pass.
    EXPECT_EQ(Pref(kFull), 2);
    EXPECT_TRUE(ServerCopyCached(victim));
}

TEST_F(AssetsCacheTest, APassFlushesTheCacheOnceBeforeRecordingAndCallsBackOnTheMainThread) {
    StartServer();
    FreshLaunch("UPDATE_MODE=off");
    ASSERT_TRUE(Cache()->ClearAll());
    // Taken after the launch and the clearing, so that only flushes of the pass entered below make
    // a difference.
    const int syncs = Cache()->folderSyncs();
    std::vector<std::thread::id> callbackThreads;
    // Starts at a value that no count of flushes can have, so a callback that never ran cannot
    // look like a match.
    int syncsAtCallback = -1;
    ASSERT_TRUE(Machine()->Enter<QAssetsCacheState>(std::make_shared<QAssetsCacheStateArgs>(
        Cdn() + "android/", 0,
        [&](bool ok) {
            EXPECT_TRUE(ok);
            callbackThreads.push_back(std::this_thread::get_id());
            // Read inside the callback and not afterwards: a flush that came only after the
            // success report would otherwise be counted as well.
            syncsAtCallback = Cache()->folderSyncs();
        },
        0.0f, 1.0f)));
    ASSERT_TRUE(FramesUntil([&] { return !callbackThreads.empty(); }));
    // Compares the whole list, so it checks two things at once: the callback ran on this thread
    // and had run exactly once when the wait ended.
    EXPECT_EQ(callbackThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(syncsAtCallback, syncs + 1) << "one flush for the whole batch, before it is recorded";
    EXPECT_EQ(Pref(kFromServer), 1);
    for (const auto& name : BatchNames(0)) EXPECT_TRUE(ServerCopyCached(name)) << name;
}

TEST_F(AssetsCacheTest, AnInterruptedPassRecordsNothingAndTheNextOneCompletesTheBatch) {
    WriteContent("batches.json", R"({"uiproject": [["assets/qbundles/qpanels/"], []]})");
    BuildPackage();
    StartServer();
    const auto batch0 = BatchNames(0);
    // Ten of the 30 bundles hang for 5 s. They fill at most half of the 20 default places, so the
    // quick ones keep moving and all 30 requests are out long before the slow ones are answered.
    for (std::size_t i = 0; i < batch0.size(); ++i)
        if (i % 3 == 0) server_->SetReply(ServerPath(batch0[i]), {.delayMs = 5000});
    Configure("UPDATE_MODE=auto");
    StartLaunch();
    // Torn down as a quit would, while the slow third of the bundles is still on its way.
    ASSERT_TRUE(FramesUntil([&] {
        // The machine and the state may not exist in the first frames. isServerPath is needed
        // because the package pass goes through CachingAssets too, and the request count proves
        // that no bundle is still queued.
        auto machine = Machine();
        auto state = machine ? machine->GetState<QAssetsCacheState>() : nullptr;
        return state && state->checkState() == qelto::ECheckState::CachingAssets && state->isServerPath() &&
               BundleRequests().size() == batch0.size();
    }));
    EndLaunch();
    // Files being written when the launch ended may still be on their way to disk; the folder is
    // looked at only after they are settled.
    Cache()->WaitForStores();
    // The key may be missing or hold 0 from the package pass. Only a 1 would claim a server batch
    // that never became complete.
    EXPECT_FALSE(prefs().HasKey(kFromServer) && Pref(kFromServer) == 1) << "no server batch recorded";
    for (const auto& entry : std::filesystem::directory_iterator(Cache()->folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    for (const auto& name : batch0) server_->SetReply(ServerPath(name), {});
    // The cache is kept, so this launch finds what the interrupted one had stored and fetches the
    // rest.
    NewProcessLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    EXPECT_EQ(Pref(kFromServer), 1);
    for (const auto& name : batch0) EXPECT_TRUE(ServerCopyCached(name)) << name;
}

TEST_F(AssetsCacheTest, WrongArgumentsAreRefusedAndReportedOnce) {
    StartServer();
    FreshLaunch("UPDATE_MODE=off");
    std::vector<bool> results;
    // Passes the base argument type, which has a callback but no path, batch index or range. Enter
    // must return false and still report the failure through that callback.
    EXPECT_FALSE(Machine()->Enter<QAssetsCacheState>(
        std::make_shared<qelto::QStateArgs>([&](bool ok) { results.push_back(ok); })));
    // Runs more frames than one delivery needs, so a second report of the same failure would show
    // up in the list.
    Frames(2);
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "参数错误"));
}

}  // namespace

}  // namespace launch_test
