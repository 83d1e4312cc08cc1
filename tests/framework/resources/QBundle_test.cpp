/*
 * Runs a load module frame by frame against archives that each test writes, and checks how a
 * bundle downloads, loads its main asset, serves callbacks, pools instances and lets go of it all.
 * As a rule a test adds archives to folder_, calls LoadManifest, and then asks module_ for
 * bundles. Requests are filed directly or from the driver's hooks, and RunUntil or Frames moves
 * time on. The recorders note every served callback in calls with its frame number, so order and
 * timing are compared after the fact.
 */
#include "framework/resources/QBundle.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/assets/AssetLoad.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/Scene.h"
#include "tests/framework/resources/BundleFixture.h"

namespace bundles_test {
namespace {

using platform::LogLevel;
using qelto::QBundle;
using qelto::QLoadModule;

// GoogleTest builds a new fixture object for each test, so calls and instances start empty. A test
// that makes several rounds, such as the scene loop, has to clear calls itself or its wait for one
// call would end at once.
class QBundleTest : public BundleFixture {
protected:
    // The manifest lists the panel and writes it.
    void SetUpPanel(int children = 2) {
        // Add comes before LoadManifest because a path the loaded manifest does not list ends in a
        // null asset.
        folder_->Add(kPanel, bundletest::TemplateArchive("home_panel", children));
        LoadManifest();
    }
    std::shared_ptr<QBundle> LoadedPanel() {
        SetUpPanel();
        auto bundle = module_->GetBundle(Path(kPanel));
        // With no callback and zero instances this loads the main asset without taking a use or
        // filling the pool. Tests that start from LoadedPanel count on that when they compare
        // useCount and requestInstanceCount with exact numbers.
        bundle->PreLoadAsset(nullptr, 0);
        EXPECT_TRUE(RunUntil([&] { return bundle->assetLoaded(); }));
        // Waiting for idle as well lets the load finish completely, so whatever the test files
        // next starts from rest. EXPECT is used because the ASSERT macros return without a value
        // and cannot stand in a function that returns one.
        EXPECT_TRUE(Idle());
        return bundle;
    }
    // The callback holds a raw this, so it must be served or dropped while the fixture lives. Only
    // whether an asset came is recorded, not the pointer, so a record never keeps an asset alive.
    QBundle::AssetCallBack RecordAsset(const std::string& tag) {
        return [this, tag](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                           const platform::Args& args) {
            calls.push_back({tag, Frame(), asset != nullptr, path, args});
        };
    }
    QBundle::InstanceCallBack RecordInstance(const std::string& tag) {
        return [this, tag](const std::string& path, const QBundle::InstancePtr& instance,
                           const platform::Args& args) {
            calls.push_back({tag, Frame(), instance != nullptr, path, args});
            // The pointer is kept so that the test can look at the instance after the callback has
            // returned. Null results are left out, so instances can be shorter than calls and the
            // two must not be matched by index.
            if (instance) instances.push_back(instance);
        };
    }
    std::vector<std::string> Tags() const {
        std::vector<std::string> t;
        for (auto& c : calls) t.push_back(c.tag);
        return t;
    }

    // The frame is the one in which the callback ran, not the one in which it was filed. A got of
    // false means the callback was served, but with null.
    struct Call {
        std::string tag;
        int frame;
        bool got;
        std::string path;
        platform::Args args;
    };
    std::vector<Call> calls;
    std::vector<QBundle::InstancePtr> instances;
};

TEST_F(QBundleTest, CallbacksAreNeverServedInTheirFilingFrameAndKeepFilingOrder) {
    auto bundle = LoadedPanel();
    int filed = -1;
    driver_->before = [&] {
        // The hook runs on each frame, so this guard makes it file only once. Filing from the hook
        // puts both requests inside a running frame: if that is frame 10, both callbacks must come
        // in frame 11, with a before b.
        if (filed >= 0) return;
        filed = Frame();
        bundle->GetAsset(RecordAsset("a"), {std::any(7)});
        bundle->GetAsset(RecordAsset("b"));
    };
    Frames(1);
    EXPECT_TRUE(calls.empty()) << "the asset is loaded, yet nothing is served in the filing frame";
    Frames(1);
    ASSERT_EQ(Tags(), (std::vector<std::string>{"a", "b"}));
    for (auto& c : calls) {
        EXPECT_EQ(c.frame, filed + 1);
        EXPECT_TRUE(c.got);
        EXPECT_EQ(c.path, Path(kPanel));
    }
    EXPECT_EQ(platform::ArgOr<int>(calls[0].args, 0, 0), 7) << "the filed arguments come back unchanged";
    // Each GetAsset with a callback takes one use, so two requests on a bundle that started at 0
    // give 2.
    EXPECT_EQ(bundle->useCount(), 2);
}

TEST_F(QBundleTest, BucketsOfDifferentFramesBecomingDueTogetherKeepTheirOrder) {
    SetUpPanel();
    auto bundle = module_->GetBundle(Path(kPanel));
    // Filed while the archive is fetched and the asset loaded: neither can be served before the second.
    std::vector<int> filedAt;
    int step = 0;
    driver_->before = [&] {
        ++step;
        // Requests are filed in the first and the third frame, for example 10 and 12, which puts
        // them in two separate buckets. The bundle is still loading, so both wait and are then
        // served in one later frame, the older bucket first.
        if (step == 1 || step == 3) {
            filedAt.push_back(Frame());
            bundle->GetAsset(RecordAsset(step == 1 ? "first" : "second"));
        }
    };
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(Tags(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(filedAt[1], filedAt[0] + 2);
    EXPECT_EQ(calls[0].frame, calls[1].frame) << "both became due together";
    // Guards the premise of the test: had the asset been ready before the second filing, the first
    // callback would have run alone and the order of two buckets would not have been tested.
    EXPECT_GT(calls[0].frame, filedAt[1]);
}

TEST_F(QBundleTest, AssetCallbacksAreServedBeforeInstanceCallbacks) {
    auto bundle = LoadedPanel();
    bool filed = false;
    driver_->before = [&] {
        if (filed) return;
        filed = true;
        // The instance request is filed first on purpose. If filing order decided, it would also
        // be served first, so seeing the asset callback ahead shows that the two kinds are served
        // in separate steps.
        bundle->GetInstance(RecordInstance("instance"));
        bundle->GetAsset(RecordAsset("asset"));
    };
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(Tags(), (std::vector<std::string>{"asset", "instance"}));
    EXPECT_LT(calls[0].frame, calls[1].frame) << "instance callbacks wait for a later frame";
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(bundle->busyInstanceList().size(), 1u);
    EXPECT_EQ(instances[0]->parent(), nullptr) << "a handed-out instance leaves the pool";
}

// Listed, but the file is missing (false) or is not the bytes its hash names (true).
class QBundleFailTest : public QBundleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QBundleFailTest, ThreeFailedDownloadsMakeTheBundleInvalidAndServeNull) {
    const bool present = GetParam();
    const std::string name = present ? "assets/qbundles/wrong.prefab" : "assets/qbundles/missing.prefab";
    // The manifest gets the hash of some other text. Without a file the download itself fails;
    // with one, the bytes arrive but do not match the hash. Both cases must count as a failed
    // download and take the same road.
    folder_->List(name, platform::Md5("what the manifest says"));
    if (present) folder_->Write(name, bundletest::TemplateArchive("wrong"));
    LoadManifest();
    bool exited = false;
    // Subscribed after LoadManifest, so the end of the manifest's own loading cannot set the flag,
    // and before GetBundle, so the end of this load cannot be missed.
    module_->onExitLoading += [&] { exited = true; };
    auto bundle = module_->GetBundle(Path(name));
    bundle->GetAsset(RecordAsset("asset"));
    bundle->GetInstance(RecordInstance("instance"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    EXPECT_TRUE(bundle->inValidBundle());
    // Three failures are logged and faiCount stands at RELOAD_COUNT, so the limit counts the first
    // attempt too: it is three tries in all, not one try and three more.
    EXPECT_EQ(bundle->faiCount(), QBundle::RELOAD_COUNT);
    EXPECT_EQ(log().Count("bundle laod fail,path=" + Path(name) + ",error="), 3);
    EXPECT_FALSE(calls[0].got);
    EXPECT_FALSE(calls[1].got);
    // A bundle that gave up reports full progress. Anything less would leave the total short of 1
    // and keep the loading list from completing.
    EXPECT_EQ(bundle->bundleProgress(), 1.0f);
    EXPECT_EQ(bundle->progress(), 1.0f);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(exited);
    // Bytes that fail the hash check must not stay in the cache under the expected hash, or a
    // later load would find them there and take them for the right ones.
    EXPECT_FALSE(platform::BundleCache::Current()->IsCached(bundle->fullUrlPath(), bundle->hash128()));
}
INSTANTIATE_TEST_SUITE_P(MissingOrWrongBytes, QBundleFailTest, ::testing::Bool());

TEST_F(QBundleTest, AnArchiveThatDoesNotOpenIsInvalidAtOnce) {
    folder_->Write("uiproject", "garbage, not an archive");
    // The garbage downloads without trouble and fails only when it is opened. Trying again would
    // bring the same bytes, so the bundle becomes invalid at the first attempt and faiCount stays
    // 0, unlike a failed download, which is tried three times.
    module_->GetAsset("uiproject/uiproject", RecordAsset("manifest"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    auto bundle = module_->GetBundle("uiproject/uiproject");
    EXPECT_TRUE(bundle->inValidBundle());
    EXPECT_EQ(bundle->faiCount(), 0);
    EXPECT_TRUE(
        log().Contains(LogLevel::Error,
                       "AssetBundle 加载失败,可能是多个资源工程存在路径一样的资源，请做修改,Path=uiproject"));
    EXPECT_FALSE(calls[0].got);
}

TEST_F(QBundleTest, ABundleWaitsForItsDependencysDownload) {
    const std::string dep = "assets/qbundles/atlas.prefab";
    folder_->Add(dep, bundletest::TemplateArchive("atlas"));
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"), {dep});
    LoadManifest();
    auto panel = module_->GetBundle(Path(kPanel));
    // FindBundle only looks up and creates nothing, so finding the atlas here proves that asking
    // for the panel also created the bundle it depends on.
    auto atlas = QLoadModule::FindBundle(Path(dep));
    ASSERT_TRUE(atlas);
    ASSERT_EQ(panel->directDependList().size(), 1u);
    EXPECT_EQ(panel->directDependList()[0], atlas);
    EXPECT_EQ(atlas->dependCount(), 1);
    bool panelStartedEarly = false;
    bool sawDependencyInFlight = false;
    // The hook samples both bundles after each frame. The sawDependencyInFlight flag makes sure
    // that some frame really caught the atlas downloading; without it the check for an early panel
    // could pass without having looked at anything.
    driver_->after = [&] {
        if (atlas->downloading()) sawDependencyInFlight = true;
        if (panel->downloading() && atlas->bundleProgress() != 1.0f) panelStartedEarly = true;
        if (atlas->downloading()) {
            // While its dependency downloads, the panel must keep its request to load. If the flag
            // were dropped during the wait, nothing would start the panel's own download later.
            EXPECT_TRUE(panel->needLoadBundle());
        }
    };
    panel->GetAsset(RecordAsset("panel"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    EXPECT_TRUE(sawDependencyInFlight);
    EXPECT_FALSE(panelStartedEarly);
    EXPECT_TRUE(calls[0].got);
}

TEST_F(QBundleTest, PreLoadWithoutCallbackMakesThreeIdleInstancesAndTakesNoUse) {
    SetUpPanel();
    auto bundle = module_->GetBundle(Path(kPanel));
    bundle->PreLoadAsset(nullptr, 3);
    ASSERT_TRUE(RunUntil([&] { return bundle->progress() == 1.0f; }));
    EXPECT_EQ(bundle->idleInstanceList().size(), 3u);
    EXPECT_TRUE(bundle->busyInstanceList().empty());
    EXPECT_EQ(bundle->useCount(), 0);
    // Idle instances do not hold a bundle. Only uses, busy instances and dependants do, so a
    // bundle that was merely preloaded can be collected even with a filled pool.
    EXPECT_TRUE(bundle->destroyAble());
    for (auto& instance : bundle->idleInstanceList()) {
        EXPECT_EQ(instance->parent(), bundle->idleInstanceGroup().get());
        // The instances are hidden through their parent: activeInHierarchy takes the inactive pool
        // group into account, so moving an instance out of the group is what can make it visible.
        EXPECT_FALSE(instance->activeInHierarchy()) << "idle instances wait inside the inactive pool";
        EXPECT_EQ(module_->BundleOfInstance(instance.get()), bundle);
    }
    EXPECT_EQ(bundle->assetNode()->parent(), QLoadModule::Root().get());
    EXPECT_EQ(bundle->assetNode()->Name(), Path(kPanel));
}

TEST_F(QBundleTest, InstanceSupplyAndReturn) {
    auto bundle = LoadedPanel();
    // A synchronous instance from an empty pool raises the requested count by one.
    auto a = module_->GetInstance(Path(kPanel));
    ASSERT_TRUE(a);
    // The count goes from 0 to 1 here and to 2 with the next call, since the pool is empty both
    // times. It is the size the pool should have, idle and busy instances together.
    EXPECT_EQ(bundle->requestInstanceCount(), 1);
    auto b = module_->GetInstance(Path(kPanel));
    EXPECT_EQ(bundle->requestInstanceCount(), 2);
    EXPECT_NE(a, b);

    // A clean return goes back to the idle list and is handed out again.
    module_->RetrieveInstance(a, false);
    EXPECT_EQ(bundle->idleInstanceList().size(), 1u);
    // Taking a from the idle list leaves the requested count at 2. After this line both a and b
    // are busy and nothing is idle.
    EXPECT_EQ(module_->GetInstance(Path(kPanel)), a);

    // A dirty return keeps the pool's size: a fresh instance replaces it, the dirty one goes to the queue.
    module_->RetrieveInstance(b, true);
    EXPECT_EQ(static_cast<int>(bundle->idleInstanceList().size() + bundle->busyInstanceList().size()),
              bundle->requestInstanceCount());
    // One idle replacement and the busy a make 2, the requested count. The dirty b is in neither
    // list any more, so it can no longer be handed out while it waits to be destroyed.
    EXPECT_EQ(bundle->idleInstanceList().size(), 1u);
    EXPECT_NE(bundle->idleInstanceList()[0], b);
    EXPECT_FALSE(b->IsDestroyed()) << "destroyed by the paced queue, not at once";
    ASSERT_TRUE(RunUntil([&] { return b->IsDestroyed(); }, 5));
    EXPECT_EQ(module_->BundleOfInstance(b.get()), nullptr);

    // Returned twice, or never handed out: refused with a warning.
    module_->RetrieveInstance(a, false);
    // The return before this one moved a from the busy to the idle list. A second return finds it
    // no longer busy; accepting it would put the same instance in the pool twice and hand it to
    // two users.
    bundle->RetrieveInstance(a, false);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "实例回收失败,path>" + Path(kPanel)));

    // An instance destroyed while pooled is skipped with a warning.
    auto idleFront = bundle->idleInstanceList().front();
    // The pool holds two idle instances here, the replacement and a. With the front one destroyed
    // there is still one left to hand out.
    platform::GameObject::DestroyImmediate(idleFront);
    auto next = bundle->GetInstance();
    EXPECT_TRUE(next && next != idleFront);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "发现对象池中的实例已经被销毁"));
}

TEST_F(QBundleTest, ManyMissingInstancesWarnOnceAndAreAllMade) {
    // No children are needed, as only the number of instances matters. The warning must appear
    // once for the whole request of 150, not once for each instance or each frame in which some
    // are made.
    SetUpPanel(0);
    auto bundle = module_->GetBundle(Path(kPanel));
    bundle->PreLoadAsset(nullptr, 150);
    ASSERT_TRUE(RunUntil([&] { return bundle->progress() == 1.0f; }));
    EXPECT_EQ(bundle->idleInstanceList().size(), 150u);
    EXPECT_EQ(log().Count("确定要实例这么多个资源吗?path>" + Path(kPanel)), 1);
}

TEST_F(QBundleTest, UsesAndTheUnloadFlag) {
    auto bundle = LoadedPanel();
    // A null callback asks for nothing and takes no use.
    bundle->GetAsset(nullptr);
    EXPECT_EQ(bundle->useCount(), 0);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "获取资源又不想使用这个资源是啥意思?"));
    // Below zero: the floored count stays at 0, the real balance goes negative.
    bundle->RetrieveAsset(true);
    // Two counters are kept: useCount stops at 0, so one return too many does not spoil the tests
    // for being in use, while realUseCount still shows the imbalance as -1.
    EXPECT_EQ(bundle->useCount(), 0);
    EXPECT_EQ(bundle->realUseCount(), -1);

    auto asset = module_->GetAsset(Path(kPanel));
    ASSERT_TRUE(asset);
    auto instance = module_->GetInstance(Path(kPanel));
    // Passing false clears the unload flag. The following return passes true and must not set it
    // again, because one user who wants the objects kept outweighs later ones who do not.
    module_->RetrieveAsset(asset, false);
    module_->RetrieveAsset(Path(kPanel), true);
    EXPECT_FALSE(bundle->unloadAsset()) << "once cleared, the flag stays cleared";

    // Destroyed while an instance is still out (only an explicit teardown does that).
    bundle->DoDestroy();
    EXPECT_TRUE(bundle->isDestroyed());
    EXPECT_FALSE(asset->IsDestroyed()) << "without the unload flag the loaded objects stay";
    EXPECT_FALSE(instance->IsDestroyed()) << "and so do busy instances";
    // A destroyed bundle leaves the lookup at once, so the next request for this path creates a
    // new bundle and does not get the dead one.
    EXPECT_EQ(QLoadModule::FindBundle(Path(kPanel)), nullptr);
}

TEST_F(QBundleTest, DestroyingWithTheUnloadFlagTakesEverythingAlong) {
    auto bundle = LoadedPanel();
    auto asset = bundle->asset();
    auto busy = module_->GetInstance(Path(kPanel));
    // One instance is out already, so the preload adds two idle ones next to it. The test then
    // covers both lists when the bundle is destroyed.
    bundle->PreLoadAsset(nullptr, 2);
    ASSERT_TRUE(RunUntil([&] { return bundle->idleInstanceList().size() == 2; }));
    // The idle list is copied, and the asset and node are held, because the checks run after
    // DoDestroy, when the bundle itself no longer gives them out.
    auto idle = bundle->idleInstanceList();
    auto node = bundle->assetNode();
    // No frame runs between this request and DoDestroy, so the callback is still pending when the
    // bundle goes.
    bundle->GetAsset(RecordAsset("dropped"));
    bundle->DoDestroy();
    EXPECT_TRUE(busy->IsDestroyed());
    for (auto& i : idle) EXPECT_TRUE(i->IsDestroyed());
    EXPECT_TRUE(asset->IsDestroyed());
    EXPECT_TRUE(node->IsDestroyed());
    EXPECT_EQ(bundle->assetbundle(), nullptr);
    // The queued copies of the instances are already dead: the paced queue passes over them quietly.
    log().Clear();
    // The queue can hold at most the one busy and two idle instances, so five frames are enough
    // even at one per frame.
    Frames(5);
    EXPECT_TRUE(calls.empty()) << "pending callbacks are dropped";
    EXPECT_EQ(module_->destroyQueueSize(), 0u);
    EXPECT_FALSE(log().Contains(LogLevel::Error, ""));
    // A second destruction is reported, not repeated.
    bundle->DoDestroy();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "对象已经被释放过了！"));
}

TEST_F(QBundleTest, InstancesOfAnAssetThatIsNoTemplate) {
    const std::string sound = "assets/qbundles/audio/click.wav";
    folder_->Add(sound, bundletest::ArchiveOf("click", platform::AssetKind::Raw, "RIFF"));
    LoadManifest();
    auto bundle = module_->GetBundle(Path(sound));
    // The asset loads, but a raw asset cannot be instanced, so the callback still comes, with
    // null. The requested count must stay 0 on both the callback and the direct road, or the pool
    // would wait for instances that can never be made.
    bundle->GetInstance(RecordInstance("instance"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    EXPECT_FALSE(calls[0].got);
    EXPECT_EQ(bundle->requestInstanceCount(), 0);
    EXPECT_TRUE(
        log().Contains(LogLevel::Warning, "不要去实例化不能实例化的资源,path>" + Path(sound) + ",asset>"));
    EXPECT_EQ(bundle->GetInstance(), nullptr);
    EXPECT_EQ(bundle->requestInstanceCount(), 0)
        << "nothing is counted for an asset that cannot be instanced";
}

TEST_F(QBundleTest, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
    auto bundle = LoadedPanel();
    bundle->GetAsset([](const std::string&, const std::shared_ptr<platform::Object>&, const platform::Args&) {
        throw std::runtime_error("bad handler");
    });
    bundle->GetAsset(RecordAsset("after"));
    bundle->GetInstance([](const std::string&, const QBundle::InstancePtr&, const platform::Args&) {
        throw std::runtime_error("bad instance handler");
    });
    bundle->GetInstance(RecordInstance("instance after"));
    // The two throwing handlers record nothing, so a size of 2 means that both recorders behind
    // them were reached, one in the asset callbacks and one in the instance callbacks.
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(Tags(), (std::vector<std::string>{"after", "instance after"}));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "资源获取回调错误>bad handler"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "实例获取回调错误>bad instance handler"));
}

TEST_F(QBundleTest, ACallbackMayDestroyItsBundle) {
    auto bundle = LoadedPanel();
    // The local shared pointer, captured by reference, keeps the bundle object alive while it is
    // destroyed from within its own callback loop. The request behind this one sits in the same
    // bucket and must be dropped, not served from a dead bundle.
    bundle->GetAsset([&](const std::string&, const std::shared_ptr<platform::Object>&,
                         const platform::Args&) { bundle->DoDestroy(); });
    bundle->GetAsset(RecordAsset("never"));
    Frames(3);
    EXPECT_TRUE(bundle->isDestroyed());
    EXPECT_TRUE(calls.empty());
}

TEST_F(QBundleTest, OneMainAssetLoadStartsPerFrameAcrossBundles) {
    const std::string other = "assets/qbundles/qpanels/other_panel.prefab";
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    folder_->Add(other, bundletest::TemplateArchive("other_panel"));
    LoadManifest();
    auto a = module_->GetBundle(Path(kPanel));
    auto b = module_->GetBundle(Path(other));
    int loadedA = -1, loadedB = -1;
    // Notes the first frame in which each asset shows as loaded, with -1 for not yet. Both bundles
    // are asked for together and have no dependencies, so they would finish in the same frame if
    // starts were not limited across bundles.
    driver_->after = [&] {
        if (loadedA < 0 && a->assetLoaded()) loadedA = Frame();
        if (loadedB < 0 && b->assetLoaded()) loadedB = Frame();
    };
    a->PreLoadAsset(nullptr, 0);
    b->PreLoadAsset(nullptr, 0);
    ASSERT_TRUE(RunUntil([&] { return loadedA > 0 && loadedB > 0; }));
    EXPECT_NE(loadedA, loadedB);
}

TEST_F(QBundleTest, AsynchronousMainAssetLoad) {
    // Set before the bundle is created, so its main asset loads over several frames instead of
    // within one call. Callers must see the same result either way.
    QBundle::useSyncWhenLoadAsset = false;
    SetUpPanel();
    auto bundle = module_->GetBundle(Path(kPanel));
    bundle->GetAsset(RecordAsset("asset"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    EXPECT_TRUE(calls[0].got);
    EXPECT_TRUE(bundle->assetLoaded());
}

TEST_F(QBundleTest, SceneBundleReplacesTheSceneAndTakesItsRootsWhenDestroyed) {
    for (bool sync : {true, false}) {
        QBundle::useSyncWhenLoadAsset = sync;
        calls.clear();
        const std::string scene = sync ? "assets/scenes/game.scene" : "assets/scenes/game2.scene";
        const std::string sceneName = sync ? "game" : "game2";
        // Both scenes are listed in the first round; in the second the manifest is already
        // registered, so adding and loading are skipped.
        if (!QLoadModule::folder2manifestDict().count("uiproject")) {
            folder_->Add("assets/scenes/game.scene",
                         bundletest::ArchiveOf("Game", platform::AssetKind::Scene,
                                               R"({"roots":[{"name":"A"},{"name":"B"}]})"));
            folder_->Add(
                "assets/scenes/game2.scene",
                bundletest::ArchiveOf("Game2", platform::AssetKind::Scene, R"({"roots":[{"name":"C"}]})"));
            LoadManifest();
        }
        // Stands for the contents of the scene that is open before the load. It is made again in
        // each round, since loading a scene destroys the earlier one.
        auto old = platform::GameObject::Create("old");
        auto bundle = module_->GetBundle(Path(scene));
        bundle->GetAsset(RecordAsset("scene"));
        ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
        ASSERT_TRUE(calls[0].got) << (sync ? "sync" : "async");
        EXPECT_TRUE(old->IsDestroyed());
        // The archive holds the name Game while the path gives game, so the comparison ignores
        // case.
        EXPECT_TRUE(platform::AsciiEqualsIgnoreCase(engine().activeScene().name(), sceneName));
        auto roots = engine().activeScene().roots();
        ASSERT_FALSE(roots.empty());
        // Gives back the use that GetAsset took; with it outstanding the bundle would still count
        // as in use when SafeDestroy is called. Passing true leaves the unload flag set, so the
        // scene's roots go with the bundle.
        bundle->RetrieveAsset(true);
        bundle->SafeDestroy();
        EXPECT_TRUE(bundle->isDestroyed());
        for (auto& r : roots) EXPECT_TRUE(r->IsDestroyed());
    }
}

TEST_F(QBundleTest, UnsafeNamesNeverBecomeAPathOrAUrl) {
    LoadManifest();
    for (const std::string name : {"assets/../../secret.prefab", "assets\\x.prefab", "/etc/passwd"}) {
        calls.clear();
        // The names hold parent steps, a backslash and a leading slash. Each is refused at
        // creation, with no URL formed, yet a request still gets its null callback, so a caller
        // does not wait forever.
        auto bundle = module_->CreateBundle("uiproject", name);
        EXPECT_TRUE(bundle->inValidBundle()) << name;
        EXPECT_TRUE(bundle->fullUrlPath().empty()) << name;
        bundle->GetAsset(RecordAsset("x"));
        ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; })) << name;
        EXPECT_FALSE(calls[0].got);
    }
    EXPECT_TRUE(Idle());
}

// ---- dependants' count, with the two mends ----

TEST_F(QBundleTest, DependOnAnInvalidBundleDoesNotScheduleItAgain) {
    // Listed but never written, so three downloads fail and the bundle has given up before the
    // dependant comes.
    folder_->List("assets/qbundles/gone.prefab", platform::Md5("gone"));
    LoadManifest();
    auto gone = module_->GetBundle(Path("assets/qbundles/gone.prefab"));
    gone->PreLoadAsset(nullptr, 0);
    ASSERT_TRUE(RunUntil([&] { return gone->inValidBundle(); }));
    ASSERT_TRUE(Idle());
    // A dependant arrives after it gave up.
    gone->Depend();
    EXPECT_FALSE(gone->needLoadBundle()) << "an invalid bundle is final";
    gone->GetAsset(RecordAsset("late"));
    // Asking by path again must not start a download either. The failure count below covers the
    // whole test, so any new attempt from Depend, GetAsset or this call would raise it above 3.
    module_->GetBundle(Path("assets/qbundles/gone.prefab"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }, 10));
    EXPECT_FALSE(calls[0].got);
    EXPECT_EQ(gone->progress(), 1.0f);
    EXPECT_TRUE(Idle(10)) << "the loading list still empties";
    EXPECT_EQ(log().Count("bundle laod fail"), 3) << "no fourth attempt";
}

TEST_F(QBundleTest, RemoveDependLetsGoOfTheChainWhenTheLastDependantGoesEvenWhileInUse) {
    const std::string c = "assets/c.prefab", b = "assets/b.prefab", a = "assets/a.prefab";
    folder_->Add(c, bundletest::TemplateArchive("c"));
    folder_->Add(b, bundletest::TemplateArchive("b"), {c});
    folder_->Add(a, bundletest::TemplateArchive("a"), {b});
    LoadManifest();
    auto bundleA = module_->GetBundle(Path(a));
    auto bundleB = QLoadModule::FindBundle(Path(b));
    auto bundleC = QLoadModule::FindBundle(Path(c));
    ASSERT_TRUE(bundleB && bundleC);
    EXPECT_EQ(bundleB->dependCount(), 1);
    EXPECT_EQ(bundleC->dependCount(), 2) << "one from B's creation, one passed down from A";
    ASSERT_TRUE(Idle());

    // The use counts from the moment of filing, not of serving: no frame runs before A is
    // destroyed, and B is already held.
    bundleB->GetAsset(RecordAsset("b in use"));
    // A's end takes B from 1 to 0, and B at 0 passes the release on, taking C from 2 to 1. The one
    // left belongs to B itself and goes when B is destroyed.
    bundleA->SafeDestroy();
    EXPECT_TRUE(bundleA->isDestroyed());
    EXPECT_FALSE(bundleB->isDestroyed()) << "B is in use";
    EXPECT_EQ(bundleB->dependCount(), 0);
    EXPECT_EQ(bundleC->dependCount(), 1) << "B's count reached 0: its dependencies are let go";

    bundleB->RetrieveAsset(true);
    // With its use returned B is collected and releases C, which falls from 1 to 0 and goes in the
    // same call.
    module_->GCUnUseBundle();
    EXPECT_TRUE(bundleB->isDestroyed());
    EXPECT_TRUE(bundleC->isDestroyed()) << "nothing is left counted forever";
    EXPECT_TRUE(QLoadModule::folderName2BundleName2BundleDict().at("uiproject").count(c) == 0);
}

TEST_F(QBundleTest, TwoDependantsOfOneBundlePassOnlyOneCountFurtherDown) {
    // A1 and A2 both depend on B, which depends on C: C must go once B has gone.
    const std::string c = "assets/c.prefab", b = "assets/b.prefab";
    const std::string a1 = "assets/a1.prefab", a2 = "assets/a2.prefab";
    folder_->Add(c, bundletest::TemplateArchive("c"));
    folder_->Add(b, bundletest::TemplateArchive("b"), {c});
    folder_->Add(a1, bundletest::TemplateArchive("a1"), {b});
    folder_->Add(a2, bundletest::TemplateArchive("a2"), {b});
    LoadManifest();
    auto bundleA1 = module_->GetBundle(Path(a1));
    auto bundleA2 = module_->GetBundle(Path(a2));
    auto bundleB = QLoadModule::FindBundle(Path(b));
    auto bundleC = QLoadModule::FindBundle(Path(c));
    ASSERT_TRUE(bundleB && bundleC);
    EXPECT_EQ(bundleB->dependCount(), 2);
    // The first dependant brings C from 1 to 2. The second only raises B from 1 to 2, because a
    // count is passed down just when B goes from no dependants to one.
    EXPECT_EQ(bundleC->dependCount(), 2) << "one from B's creation, one for B being depended on at all";
    ASSERT_TRUE(Idle());

    bundleA1->SafeDestroy();
    EXPECT_EQ(bundleB->dependCount(), 1);
    EXPECT_EQ(bundleC->dependCount(), 2) << "B still has a dependant";
    // The last dependant takes the unused B along, and B takes C.
    bundleA2->SafeDestroy();
    // B falls from 1 to 0 and takes C from 2 to 1; B's own destruction then takes C from 1 to 0.
    // Passing a count down for each dependant would have needed a matching release for each.
    EXPECT_EQ(bundleB->dependCount(), 0);
    EXPECT_TRUE(bundleB->isDestroyed());
    EXPECT_EQ(bundleC->dependCount(), 0);
    EXPECT_TRUE(bundleC->isDestroyed()) << "a count left on C would keep it loaded forever";
    EXPECT_EQ(QLoadModule::folderName2BundleName2BundleDict().at("uiproject").count(c), 0u);
}

TEST_F(QBundleTest, UnbalancedRemoveDependStaysAtZero) {
    auto bundle = LoadedPanel();
    // Nothing depends on the panel, so the count is 0 already. If it went to -1, a later dependant
    // would bring it only to 0 and the bundle could be destroyed under it.
    bundle->RemoveDepend(true);
    EXPECT_EQ(bundle->dependCount(), 0);
    EXPECT_TRUE(bundle->destroyAble());
}

TEST_F(QBundleTest, ReleasedArchiveIsFetchedAgainWhenTheAssetIsAskedForLater) {
    SetUpPanel();
    auto bundle = module_->GetBundle(Path(kPanel));
    // Waits only until the archive is open. No asset has been requested, so releasing it now
    // leaves the bundle with neither archive nor asset.
    ASSERT_TRUE(RunUntil([&] { return bundle->assetbundle() != nullptr; }));
    bundle->UnloadAssetBundleSaveAsset();  // nobody asked for the asset yet
    ASSERT_EQ(bundle->assetbundle(), nullptr);
    bundle->GetAsset(RecordAsset("late"));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    EXPECT_TRUE(calls[0].got);
    EXPECT_FALSE(bundle->inValidBundle());
}

}  // namespace
}  // namespace bundles_test
