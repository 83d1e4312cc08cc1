/*
 * Checks the load module above single bundles: lookup by path, the loading list and its events,
 * paced destruction, collection, restart, data sheets, background caching and download over HTTP.
 * Bundles, manifests and the pool root are reached through static members of QLoadModule, so they
 * outlive one module object, which the restart test relies on. Registered sheets also stay behind,
 * so tests put them in sheets for TearDown to remove. The last test puts the fixture's module
 * aside and runs a real entry against a local server.
 */
#include "framework/resources/QLoadModule.h"

#include <gtest/gtest.h>

#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/BundleCache.h"
#include "platform/io/UrlEscape.h"
#include "tests/framework/resources/BundleFixture.h"
#include "tests/support/LoopbackServer.h"

namespace bundles_test {

// Sheets that travel in bundles: two sheet classes over the same row class.
class ItemRow : public qelto::QRowData {
    QTYPE(ItemRow, qelto::QRowData)
public:
    std::string label;
    void VisitFields(platform::FieldVisitor& v) override {
        // The base visits its own fields first, then this row adds label. A field that is not
        // visited here would not be filled from the sheet's text.
        QRowData::VisitFields(v);
        v("label", label);
    }
};
// Declared outside the unnamed namespace, as the sheet text names the class by its qualified name,
// bundles_test::ItemSheet.
class ItemSheet : public qelto::QSheetDataT<ItemRow> {
    QSHEET_TYPE(ItemSheet)
};
QREGISTER(ItemSheet);
// Differs from ItemSheet only in its type. Sharing ItemRow is the point, since a row type may
// belong to one sheet type only.
class RivalItemSheet : public qelto::QSheetDataT<ItemRow> {
    QSHEET_TYPE(RivalItemSheet)
};
QREGISTER(RivalItemSheet);

namespace {

using platform::LogLevel;
using qelto::QBundle;
using qelto::QLoadModule;

// Builds the text of a sheet with one row, key 1 and label one. Both arguments are pasted in
// unescaped, so they must not contain quotes or backslashes.
std::string SheetAsset(const std::string& type, const std::string& name) {
    return R"({"type":")" + type + R"(","name":")" + name + R"(","_rows":[{"key":1,"label":"one"}]})";
}

class QLoadModuleTest : public BundleFixture {
protected:
    void TearDown() override {
        // The registry is static, so a sheet left in it would be found by the next test. Each test
        // that registers one adds it to sheets as soon as it has it.
        for (auto& sheet : sheets) qelto::QSheetRegistry::Remove(sheet);
        BundleFixture::TearDown();
    }
    // Writes into the caller's vector by reference, so that vector must live until the callback
    // has been served. Entries come in the order of serving, true for an asset and false for null.
    QBundle::AssetCallBack Record(std::vector<bool>& got) {
        return [&got](const std::string&, const std::shared_ptr<platform::Object>& asset,
                      const platform::Args&) { got.push_back(asset != nullptr); };
    }
    std::vector<std::shared_ptr<qelto::QSheetData>> sheets;
};

TEST_F(QLoadModuleTest, SamePathSameBundleUntilDestroyed) {
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    LoadManifest();
    auto a = module_->GetBundle(Path(kPanel));
    EXPECT_EQ(module_->GetBundle(Path(kPanel)), a);
    // Lets the load end first, so the bundle is off the loading list when it is destroyed.
    ASSERT_TRUE(Idle());
    a->SafeDestroy();
    ASSERT_TRUE(a->isDestroyed());
    auto b = module_->GetBundle(Path(kPanel));
    EXPECT_NE(b, a);
    EXPECT_FALSE(b->isDestroyed());
    EXPECT_FALSE(module_->IsAssetLoaded(Path("assets/never.prefab")));
    EXPECT_EQ(QLoadModule::FindBundle(Path("assets/never.prefab")), nullptr) << "a query creates nothing";
    module_->RetrieveAsset(Path("assets/never2.prefab"), true);
    EXPECT_EQ(QLoadModule::FindBundle(Path("assets/never2.prefab")), nullptr);
}

TEST_F(QLoadModuleTest, RequestingALoadedAssetPutsItsBundleBackOnTheLoadingList) {
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    LoadManifest();
    module_->PreLoadAsset(Path(kPanel), nullptr, 0);
    ASSERT_TRUE(Idle());
    std::vector<std::string> events;
    // Subscribed after the preload has finished, so only the events of the second request are
    // recorded.
    module_->onEnterLoading += [&] { events.push_back("enter"); };
    module_->onExitLoading += [&] { events.push_back("exit"); };
    std::vector<bool> got;
    module_->GetAsset(Path(kPanel), [&](const std::string&, const std::shared_ptr<platform::Object>& asset,
                                        const platform::Args&) {
        events.push_back("callback");
        got.push_back(asset != nullptr);
    });
    // The bundle is on the list at once, before any frame runs, although its asset is loaded
    // already. That is what makes the module serve the new callback, and why exit comes only after
    // it.
    EXPECT_EQ(QLoadModule::loadingBundleList().size(), 1u);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "callback", "exit"}));
    EXPECT_EQ(module_->progress(), 1.0f);
}

TEST_F(QLoadModuleTest, PacedDestructionOnePerFrameAndNoneWhileLoading) {
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    folder_->List("assets/missing.prefab", platform::Md5("missing"));
    LoadManifest();
    module_->PreLoadAsset(Path(kPanel), nullptr, 0);
    ASSERT_TRUE(Idle());
    std::vector<QBundle::InstancePtr> dirty;
    for (int i = 0; i < 5; ++i) dirty.push_back(module_->GetInstance(Path(kPanel)));
    for (auto& d : dirty) module_->RetrieveInstance(d, true);
    // Each dirty return queues its instance and makes a replacement, so five returns leave five in
    // the queue and none destroyed yet.
    EXPECT_EQ(module_->destroyQueueSize(), 5u);

    // A bundle loading (three failing attempts take several frames) holds the queue back.
    module_->GetBundle(Path("assets/missing.prefab"));
    auto destroyed = [&] {
        int n = 0;
        for (auto& d : dirty) n += d->IsDestroyed() ? 1 : 0;
        return n;
    };
    int framesWhileLoading = 0;
    driver_->after = [&] {
        // Frames that end with an empty list are not counted or checked, because destruction may
        // go on from then.
        if (QLoadModule::loadingBundleList().empty()) return;
        ++framesWhileLoading;
        EXPECT_EQ(destroyed(), 0) << "nothing is destroyed while something loads";
    };
    ASSERT_TRUE(Idle());
    // Makes sure the hook really watched several loading frames. With none, the check inside it
    // would never have run.
    EXPECT_GT(framesWhileLoading, 3);
    driver_->after = nullptr;
    // Idle from here: the frame that emptied the list destroyed the first one.
    std::vector<int> perFrame{destroyed()};
    // One count is taken before the loop and one after each frame, so the list must climb from 0
    // to 5 in single steps. Two destroyed in one frame would skip a number, and an idle frame
    // would repeat one.
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        perFrame.push_back(destroyed());
    }
    EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(module_->doingDestroy());
}

TEST_F(QLoadModuleTest, GCUnUseBundleKeepsUsedBusyAndDependedBundles) {
    const std::string used = "assets/used.prefab", busy = "assets/busy.prefab", dep = "assets/dep.prefab",
                      idle = "assets/idle.prefab";
    folder_->Add(dep, bundletest::TemplateArchive("dep"));
    folder_->Add(used, bundletest::TemplateArchive("used"), {dep});
    folder_->Add(busy, bundletest::TemplateArchive("busy"));
    folder_->Add(idle, bundletest::TemplateArchive("idle"));
    LoadManifest();
    // Preloading takes no use, so after these three calls none of the bundles is held by its own
    // load. The asset and the instance taken next are what pin used and busy, while dep is held as
    // a dependency of used.
    module_->PreLoadAsset(Path(used), nullptr, 0);
    module_->PreLoadAsset(Path(busy), nullptr, 0);
    module_->PreLoadAsset(Path(idle), nullptr, 2);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(module_->GetAsset(Path(used)));
    auto out = module_->GetInstance(Path(busy));
    ASSERT_TRUE(out);
    auto idleBundle = QLoadModule::FindBundle(Path(idle));
    // Copied before the collection, because the bundle gives up its list when it is destroyed.
    auto pooled = idleBundle->idleInstanceList();
    ASSERT_EQ(pooled.size(), 2u);

    module_->GCUnUseBundle();
    for (const auto& kept : {used, busy, dep}) {
        auto b = QLoadModule::FindBundle(Path(kept));
        ASSERT_TRUE(b) << kept;
        EXPECT_FALSE(b->isDestroyed()) << kept;
    }
    EXPECT_TRUE(idleBundle->isDestroyed()) << "idle pooled instances keep nothing alive";
    EXPECT_EQ(QLoadModule::FindBundle(Path(idle)), nullptr);
    for (auto& p : pooled) EXPECT_TRUE(p->IsDestroyed());
    EXPECT_FALSE(out->IsDestroyed());
}

TEST_F(QLoadModuleTest, PoolRootRegistriesAndBundlesSurviveARestart) {
    const std::string sheetPath = "assets/qbundles/xlsxassets/item.asset";
    folder_->Add(sheetPath, bundletest::ArchiveOf("item", platform::AssetKind::DataSheet,
                                                  SheetAsset("bundles_test::ItemSheet", "item")));
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    LoadManifest();
    std::vector<bool> got;
    module_->GetAsset(Path(sheetPath), Record(got));
    module_->PreLoadAsset(Path(kPanel), nullptr, 1);
    ASSERT_TRUE(Idle());
    auto sheet = qelto::QSheetRegistry::GetSheet<ItemSheet>("item");
    ASSERT_TRUE(sheet);
    sheets.push_back(sheet);
    EXPECT_EQ(QLoadModule::FindBundle(Path(sheetPath))->assetbundle(), nullptr)
        << "a sheet's archive is released at once";
    auto root = QLoadModule::Root();
    auto panel = QLoadModule::FindBundle(Path(kPanel));
    // Takes the one preloaded instance, so the idle list is empty across the restart and holds
    // exactly one after the return.
    auto handedOut = module_->GetInstance(Path(kPanel));

    // Restart: the module goes, a new one comes.
    module_->DoDestroy();
    // The new module becomes the current one and finds the static bundles, manifests and root in
    // place. Nothing is loaded again, and the old bundle pointers stay valid.
    NewModule();
    EXPECT_EQ(QLoadModule::Root(), root);
    EXPECT_FALSE(root->IsDestroyed());
    EXPECT_EQ(qelto::QSheetRegistry::GetSheet<ItemSheet>("item"), sheet);
    EXPECT_EQ(QLoadModule::folder2manifestDict().count("uiproject"), 1u);
    EXPECT_EQ(QLoadModule::Current(), module_);
    EXPECT_EQ(module_->GetBundle(Path(kPanel)), panel) << "the same bundle, driven by the new module";
    EXPECT_EQ(panel->idleInstanceList().size(), 0u);
    // An instance handed out before the restart can be given back after it.
    module_->RetrieveInstance(handedOut, false);
    EXPECT_EQ(panel->idleInstanceList().size(), 1u);
    std::vector<bool> again;
    module_->GetAsset(Path(kPanel), Record(again));
    ASSERT_TRUE(RunUntil([&] { return !again.empty(); }));
    EXPECT_TRUE(again[0]);
}

TEST_F(QLoadModuleTest, ASecondSheetTypeForARowTypeIsRefusedWithoutThrowing) {
    const std::string first = "assets/qbundles/xlsxassets/item.asset";
    const std::string second = "assets/qbundles/xlsxassets/rival.asset";
    folder_->Add(first, bundletest::ArchiveOf("item", platform::AssetKind::DataSheet,
                                              SheetAsset("bundles_test::ItemSheet", "item")));
    folder_->Add(second, bundletest::ArchiveOf("rival", platform::AssetKind::DataSheet,
                                               SheetAsset("bundles_test::RivalItemSheet", "rival")));
    LoadManifest();
    std::vector<bool> got;
    module_->GetAsset(Path(first), Record(got));
    // The first sheet must be registered before the second is requested, since the one that comes
    // first keeps the row type.
    ASSERT_TRUE(Idle());
    module_->GetAsset(Path(second), Record(got));
    ASSERT_TRUE(Idle());
    // Both assets load and reach their callbacks; only the second sheet's registration is refused.
    // The error names both classes, so the clash can be traced from the log alone.
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
    auto item = qelto::QSheetRegistry::GetSheet<ItemSheet>("item");
    ASSERT_TRUE(item);
    sheets.push_back(item);
    EXPECT_EQ(qelto::QSheetRegistry::GetSheet<RivalItemSheet>("rival"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "bundles_test::ItemSheet"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "bundles_test::RivalItemSheet"));
}

TEST_F(QLoadModuleTest, BadInputEndsInNullAndTheLoadingListCompletes) {
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    LoadManifest();
    std::vector<bool> got;
    // A path under no configured folder.
    module_->GetAsset("otherproject/assets/x.prefab", Record(got));
    // A bundle the manifest does not list.
    module_->GetAsset(Path("assets/unlisted.prefab"), Record(got));
    // An instance that did not come from a bundle is ignored without a word.
    auto stranger = platform::GameObject::Create("stranger");
    // Drops what the two bad requests may have logged, so the check below sees only entries from
    // returning the stranger.
    log().Clear();
    module_->RetrieveInstance(stranger, true);
    module_->RetrieveAsset(std::shared_ptr<platform::Object>(stranger), true);
    EXPECT_TRUE(log().Entries().empty());
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<bool>{false, false}));
    EXPECT_TRUE(Idle());
    // The return was marked dirty, yet the module must not destroy an object that none of its
    // bundles made.
    EXPECT_FALSE(stranger->IsDestroyed());
}

TEST_F(QLoadModuleTest, PathUnderNoFolderIsReported) {
    std::vector<bool> got;
    module_->GetAsset("otherproject/assets/x.prefab", Record(got));
    // The error is logged during the call itself, before any frame runs. The callback still
    // follows later with null, so a caller can rely on being answered.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "不包含它所属的工程文件夹"));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    EXPECT_FALSE(got[0]);
}

TEST_F(QLoadModuleTest, ABrokenManifestLeavesTheFolderUnloadable) {
    // Names a dependency it does not list: the manifest does not decode.
    folder_->Write("uiproject", bundletest::ArchiveOf(
                                    "AssetBundleManifest", platform::AssetKind::FolderManifest,
                                    R"({"format":"AssetBundleManifest","version":1,"bundles":[)"
                                    R"({"name":"assets/a.prefab","hash":"00000000000000000000000000000000",)"
                                    R"("dependencies":["assets/nowhere.prefab"]}]})"));
    // The archive itself is good and in place, so the null result further down can only come from
    // the broken manifest.
    folder_->Write("assets/a.prefab", bundletest::TemplateArchive("a"));
    std::vector<bool> got;
    module_->GetAsset("uiproject/uiproject", Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    EXPECT_FALSE(got[0]);
    // A manifest that does not decode is not registered, not even for the entries that are fine.
    // Every asset of the folder then ends in null.
    EXPECT_EQ(QLoadModule::folder2manifestDict().count("uiproject"), 0u);
    module_->GetAsset(Path("assets/a.prefab"), Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_FALSE(got[1]);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "main asset load fail"));
}

TEST_F(QLoadModuleTest, BackgroundCachingFetchesWhatTheCacheLacks) {
    const std::string a = "assets/a.prefab", b = "assets/b.prefab";
    folder_->Add(a, bundletest::TemplateArchive("a"));
    folder_->Add(b, bundletest::TemplateArchive("b"));
    LoadManifest();
    // One of them is cached already.
    module_->PreLoadAsset(Path(a), nullptr, 0);
    ASSERT_TRUE(Idle());
    module_->SetEnableSlientCache(true);
    // The preload has put a in the cache already, so only b is queued.
    EXPECT_EQ(module_->slientRequestQueue(), (std::deque<std::string>{Path(b)}));
    module_->SetEnableSlientCache(true);
    EXPECT_EQ(module_->slientRequestQueue().size(), 1u) << "a queue with work is not refilled";

    auto cache = platform::BundleCache::Current();
    const auto hashB = *folder_->manifest().HashOf(b);
    // Both conditions are needed: the queue is empty as soon as its last name is taken, while that
    // bundle may still be downloading.
    ASSERT_TRUE(
        RunUntil([&] { return module_->slientRequestQueue().empty() && !module_->slientingBundle(); }, 120));
    EXPECT_TRUE(cache->IsCached(QBundle::FullUrlPath("uiproject", b), hashB));
    EXPECT_EQ(QLoadModule::FindBundle(Path(b)), nullptr) << "nobody asked for it: dropped once cached";

    // Everything cached: switching it on again queues nothing.
    module_->SetEnableSlientCache(false);
    module_->SetEnableSlientCache(true);
    EXPECT_TRUE(module_->slientRequestQueue().empty());
}

// An entry with only the load module: its configuration gives the content server's address, and the bundles
// are fetched over HTTP once the valid batch is recorded as coming from the server.
class ServerEntry : public qelto::QEntry {
    QTYPE(ServerEntry, qelto::QEntry)
public:
    // With just this one module, the entry starts without the rest of the framework.
    void AddAllModules() override { AddModule(std::make_shared<QLoadModule>()); }
};
QREGISTER(ServerEntry);

TEST_F(QLoadModuleTest, ContentServerRoadThroughTheEntry) {
    // This test runs the real entry, not the fixture's module.
    module_->DoDestroy();
    const std::string spaced = "assets/qbundles/qpanels/big panel.prefab";
    folder_->Add(kPanel, bundletest::TemplateArchive("home_panel"));
    folder_->Add(spaced, bundletest::TemplateArchive("big panel"));
    folder_->List("assets/broken.prefab", platform::Md5("broken"));
    folder_->WriteManifest("uiproject");
    testsupport::LoopbackServer server(package_.string());
    ASSERT_TRUE(server.Start());
    server.SetReply("/android/uiproject/assets/broken.prefab", {.status = 500});
    // Written after the server has started, because only then is its address known, and before the
    // entry is created, which reads it.
    WriteConfig("CDN=" + server.BaseUrl() + "\nUPDATE_MODE=off");
    // Makes the bundles come from the server and not from the local folder, so it must be set
    // before the first request.
    QBundle::validAssetBatchFromServerSource = [] { return true; };

    auto go = platform::GameObject::Create("Entry");
    go->AddComponent<ServerEntry>();
    ASSERT_TRUE(
        FramesUntil([] { return qelto::QEntry::instance() && qelto::QEntry::instance()->initialized(); }));
    auto module = QLoadModule::Current();
    ASSERT_TRUE(module);
    EXPECT_EQ(module, qelto::Q::Module<QLoadModule>());

    std::vector<bool> got;
    // The manifest has to arrive first, since the other bundles are looked up in it.
    module->GetAsset("uiproject/uiproject", Record(got));
    ASSERT_TRUE(FramesUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0]);
    module->GetAsset(Path(kPanel), Record(got));
    module->GetAsset(Path(spaced), Record(got));
    module->GetAsset(Path("assets/broken.prefab"), Record(got));
    ASSERT_TRUE(FramesUntil([&] { return got.size() == 4; }));
    // The broken bundle is answered with null only after its third attempt, so it comes last
    // although all three were requested together. The good ones take one request each.
    EXPECT_EQ(got, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(server.CountRequests("/android/uiproject/uiproject"), 1);
    // The server counts by the unescaped path, so a match shows that the space in the name
    // survived escaping and decoding.
    EXPECT_EQ(server.CountRequests("/android/uiproject/" + spaced), 1) << "the URL is escaped";
    EXPECT_EQ(server.CountRequests("/android/uiproject/assets/broken.prefab"), 3);
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "bundle laod fail,path=uiproject/assets/broken.prefab,error="));
    auto panel = QLoadModule::FindBundle(Path(spaced));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fullUrlPath(), platform::EscapeUrl(server.BaseUrl() + "/android/uiproject/" + spaced));
    // Ends the entry while the server, a local of this test, is still running.
    platform::GameObject::DestroyImmediate(go);
}

}  // namespace
}  // namespace bundles_test
