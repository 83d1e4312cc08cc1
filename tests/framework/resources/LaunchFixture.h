#pragma once
// A real entry starting up over an install package built from a small content folder (one bundle folder
// "uiproject" in two batches, with its manifest and batch info), optionally against a loopback content
// server serving the same tree. A "launch" is one entry; a new launch (a new process) forgets the load
// module's registries and every preference not saved, while a restart keeps them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QEntry.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QAssetsCacheState.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLaunchLoader.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QLoadingState.h"
#include "framework/resources/QSceneLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "platform/assets/BatchInfo.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/GameObject.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tools/pipeline/ContentBuild.h"

namespace launch_test {

struct LaunchRecord {
    int launchCompletes = 0;
};
inline LaunchRecord& Record() {
    static LaunchRecord record;
    return record;
}

class LaunchEntry : public qelto::QEntry {
    QTYPE(LaunchEntry, qelto::QEntry)
public:
    void LaunchComplete() override { ++Record().launchCompletes; }
};

class LaunchFixture : public coretest::CoreFixture {
protected:
    static constexpr int kBatch0Panels = 30;

    void SetUp() override {
        CoreFixture::SetUp();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::useSyncWhenLoadAsset = true;
        qelto::QBundle::loadAssetFrame = -1;
        qelto::QBundle::validAssetBatchFromServerSource = nullptr;
        qelto::QAssetsCacheState::attemptTimeoutSeconds = 10.0;
        Record() = LaunchRecord{};
        content_ = dataDir() / "content";
        WriteContent("config.ini", "UPDATE_MODE=off");
        for (int i = 0; i < kBatch0Panels; ++i) {
            std::string name = std::string("P") + (i < 10 ? "0" : "") + std::to_string(i);
            WriteContent("uiproject/Assets/QBundles/QPanels/" + name + ".prefab",
                         "{\"name\":\"" + name + "\",\"children\":[{\"name\":\"c\"}]}");
        }
        WriteContent("uiproject/Assets/QBundles/XlsxAssets/Fake.bytes", "sheet stand-in");
        WriteContent("uiproject/Assets/QBundles/Scenes/Game.scene",
                     R"({"name":"Game","roots":[{"name":"GameRoot"},{"name":"Camera"}]})");
        WriteContent("uiproject/Assets/QBundles/Audio/A.wav", "RIFF-a");
        WriteContent("uiproject/Assets/QBundles/Audio/B.wav", "RIFF-b");
        WriteContent("batches.json",
                     R"({"uiproject": [["assets/qbundles/qpanels/", "assets/qbundles/xlsxassets/",
                                        "assets/qbundles/scenes/"], []]})");
        BuildPackage();
    }
    void TearDown() override {
        EndLaunch();
        if (server_) server_->Stop();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::validAssetBatchFromServerSource = nullptr;
        qelto::QAssetsCacheState::attemptTimeoutSeconds = 10.0;
        Record() = LaunchRecord{};
        CoreFixture::TearDown();
    }

    void WriteContent(const std::string& relative, const std::string& bytes) {
        testing_support::WriteAll(content_ / relative, bytes);
    }
    void BuildPackage() {
        auto report = platform::BuildContent({content_.string(), package_.string()});
        ASSERT_TRUE(report.ok) << report.error;
    }

    // The content server: the package tree with its own config.ini under "android/".
    void StartServer(const std::string& serverConfig = "") {
        server_ = std::make_unique<testsupport::LoopbackServer>(package_.string());
        ASSERT_TRUE(server_->Start());
        WritePackageFile("android/config.ini", serverConfig);
    }
    std::string Cdn() const { return server_->BaseUrl() + "/"; }
    // The local config.ini: the content server (when started) and the given lines.
    void Configure(const std::string& lines) {
        WriteConfig((server_ ? "CDN=" + Cdn() + "\n" : std::string()) + lines);
    }

    qelto::QEntry* StartLaunch() {
        auto go = platform::GameObject::Create("Entry");
        auto entry = go->AddComponent<LaunchEntry>();
        entry_ = entry;
        return entry.get();
    }
    // Ends the running launch as a quit would: the entry and its modules are torn down.
    void EndLaunch() {
        if (auto entry = entry_.lock(); entry && entry->gameObject())
            platform::GameObject::DestroyImmediate(entry->gameObject()->Self());
        entry_.reset();
    }
    // A new process after the last one was killed: nothing of the framework's statics survives, nor any
    // preference that was not saved (the teardown saves nothing either); saved preferences and the bundle
    // cache do.
    void NewProcessLaunch() {
        auto saved = prefs().committed();
        EndLaunch();
        prefs().RestoreCommitted(std::move(saved));
        qelto::QLoadModule::ResetStatics();
        StartLaunch();
    }

    // Runs until one more launch has completed.
    bool RunUntilLaunched(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const int before = Record().launchCompletes;
        return FramesUntil([before] { return Record().launchCompletes > before; }, bound);
    }

    static std::shared_ptr<qelto::QGameMachine> Machine() {
        auto* entry = qelto::QEntry::instance();
        return entry ? entry->gameMachine() : nullptr;
    }
    static std::shared_ptr<qelto::QLoadModule> LoadModule() { return qelto::QLoadModule::Current(); }
    template <class T>
    static std::shared_ptr<T> Module() {
        auto* entry = qelto::QEntry::instance();
        return entry ? entry->GetModule<T>() : nullptr;
    }
    static std::shared_ptr<platform::BundleCache> Cache() { return platform::BundleCache::Current(); }

    // Bundle names of the built folder, in batch-info order.
    std::vector<std::string> BatchNames(int batch) const {
        auto archive = platform::Archive::Open(testing_support::ReadAll(
            package_ / "android/uiproject" / qelto::QLaunchLoader::BATCH_INFO_ABNAME));
        if (!archive) return {};
        auto info =
            platform::BatchInfoData::Decode(archive->Bytes(*archive->Find(platform::kBatchInfoAssetName)));
        if (!info || batch + 1 >= static_cast<int>(info->indexList.size())) return {};
        auto begin = info->bundleNameList.begin();
        return {begin + info->indexList[batch], begin + info->indexList[batch + 1]};
    }

    // Requests the server saw whose path starts with the prefix, in arrival order.
    std::vector<std::string> RequestPaths(const std::string& prefix = "/") const {
        std::vector<std::string> out;
        for (const auto& r : server_->Requests())
            if (r.path.rfind(prefix, 0) == 0) out.push_back(r.path);
        return out;
    }
    int Pref(const char* key, int fallback = -100) { return prefs().GetInt(key, fallback); }

    std::filesystem::path content_;
    std::unique_ptr<testsupport::LoopbackServer> server_;
    std::weak_ptr<LaunchEntry> entry_;
};

}  // namespace launch_test
