#include "platform/assets/BundleCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/io/Http.h"
#include "tests/platform/assets/BundleTestData.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using platform::BundleCache;
using platform::BundleDownload;
using platform::BundleHashCheck;
using platform::Hash128;

class BundleCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = std::make_shared<platform::CaptureLogSink>();
        platform::Log::AddSink(log_);
        cacheDir_ = tmp_.path() / "cache";
        contentDir_ = tmp_.path() / "content";
        fs::create_directories(contentDir_);
        http_ = std::make_shared<platform::CurlHttpClient>();
        cache_ = BundleCache::Create(cacheDir_.string(), http_);
        bytes_ = bundletest::TemplateArchive("Panel", 2);
        hash_ = platform::Md5(bytes_);
    }
    void TearDown() override { platform::Log::RemoveSink(log_); }

    std::string WriteContent(const std::string& name, const std::string& bytes) {
        auto path = contentDir_ / name;
        testing_support::WriteAll(path, bytes);
        return path.string();
    }
    // Polls until done (the HTTP road needs real time); fails the test when it never finishes.
    void Finish(BundleDownload& d) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!d.IsDone()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "download never finished";
            http_->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(cacheDir_)) return names;
        for (auto& e : fs::directory_iterator(cacheDir_)) names.push_back(e.path().filename().string());
        return names;
    }

    testing_support::TempDir tmp_;
    fs::path cacheDir_, contentDir_;
    std::shared_ptr<platform::CaptureLogSink> log_;
    std::shared_ptr<platform::CurlHttpClient> http_;
    std::shared_ptr<BundleCache> cache_;
    std::string bytes_;
    Hash128 hash_{};
};

TEST_F(BundleCacheTest, FileIsReadVerifiedStoredAndThenServedFromTheCache) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    EXPECT_FALSE(cache_->IsCached(path, hash_));

    auto first = cache_->Download(path, hash_);
    Finish(*first);
    EXPECT_FALSE(first->IsError()) << first->ErrorText();
    EXPECT_FALSE(first->FromCache());
    auto archive = first->TakeArchive();
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->archive()->MainAssetName(), "Panel");
    EXPECT_EQ(first->TakeArchive(), nullptr) << "the archive is handed out once";
    EXPECT_TRUE(cache_->IsCached(path, hash_));
    // Stored atomically: one entry and no temporary file left behind.
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{BundleCache::EntryName(path, hash_)});

    // The cache holds this version: the source file is no longer read.
    fs::remove(path);
    auto second = cache_->Download(path, hash_);
    Finish(*second);
    EXPECT_FALSE(second->IsError()) << second->ErrorText();
    EXPECT_TRUE(second->FromCache());
    EXPECT_TRUE(second->TakeArchive());
}

TEST_F(BundleCacheTest, HashMismatchFailsAndCachesNothing) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    Hash128 other = platform::Md5("something else");
    auto d = cache_->Download(path, other);
    Finish(*d);
    EXPECT_TRUE(d->IsContentError());
    EXPECT_TRUE(d->IsError());
    EXPECT_NE(d->ErrorText().find("does not match its hash"), std::string::npos) << d->ErrorText();
    EXPECT_EQ(d->TakeArchive(), nullptr);
    EXPECT_FALSE(cache_->IsCached(path, other));
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(BundleCacheTest, VersionHashIsNotCheckedAndKeysTheEntry) {
    std::string path = WriteContent("uiproject/uiproject", bytes_);
    Hash128 v1 = platform::ManifestBundleHash(1), v2 = platform::ManifestBundleHash(2);
    auto d = cache_->Download(path, v1, BundleHashCheck::Version);
    Finish(*d);
    EXPECT_FALSE(d->IsError()) << d->ErrorText();
    EXPECT_TRUE(d->TakeArchive());
    EXPECT_TRUE(cache_->IsCached(path, v1));
    EXPECT_FALSE(cache_->IsCached(path, v2)) << "a new version code is fetched afresh";
}

TEST_F(BundleCacheTest, MissingFileIsANetworkError) {
    std::string path = (contentDir_ / "missing.prefab").string();
    auto d = cache_->Download(path, hash_);
    Finish(*d);
    EXPECT_TRUE(d->IsNetworkError());
    EXPECT_NE(d->ErrorText().find("missing.prefab"), std::string::npos);
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(BundleCacheTest, BytesThatAreNoArchiveSucceedWithoutArchiveAndAreNotCached) {
    for (const std::string& garbage : {std::string("not an archive"), bytes_.substr(0, bytes_.size() / 2)}) {
        std::string path = WriteContent("bad.bin", garbage);
        auto d = cache_->Download(path, platform::ManifestBundleHash(7), BundleHashCheck::Version);
        Finish(*d);
        EXPECT_FALSE(d->IsError());
        EXPECT_EQ(d->TakeArchive(), nullptr);
        EXPECT_FALSE(d->ArchiveErrorText().empty());
        EXPECT_FALSE(cache_->IsCached(path, platform::ManifestBundleHash(7)));
    }
    EXPECT_TRUE(log_->Contains(platform::LogLevel::Error, "is no readable archive"));
}

TEST_F(BundleCacheTest, UnsafeUrlsAreRefusedBeforeAnyAccess) {
    std::string outside = WriteContent("secret.prefab", bytes_);
    const std::string dir = contentDir_.string();
    struct Case {
        std::string url;
        bool accepted;
    } cases[] = {
        {dir + "/a/../secret.prefab", false},
        {dir + "/../content/secret.prefab", false},
        {dir + "\\secret.prefab", false},
        {dir + "/secret\n.prefab", false},
        {"", false},
        {"http://127.0.0.1:1/a/../b", false},
        {"http://127.0.0.1:1/a/%2e%2e/b", false},
        {"http:///nohost", false},
        {dir + "/secret.prefab", true},
        {"http://127.0.0.1:1/uiproject/assets/x..y.prefab", true},
        {"https://cdn.example.com/android/uiproject/uiproject", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BundleCache::IsAcceptableUrl(c.url), c.accepted) << c.url;
        if (c.accepted) continue;
        auto d = cache_->Download(c.url, hash_);
        EXPECT_TRUE(d->IsDone()) << c.url;
        EXPECT_TRUE(d->IsNetworkError()) << c.url;
        EXPECT_EQ(d->TakeArchive(), nullptr);
    }
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(BundleCacheTest, CorruptedCacheEntryIsDroppedAndFetchedAgain) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    auto d = cache_->Download(path, hash_);
    Finish(*d);
    ASSERT_TRUE(cache_->IsCached(path, hash_));
    testing_support::WriteAll(cache_->EntryPath(path, hash_), "bit rot");

    auto again = cache_->Download(path, hash_);
    Finish(*again);
    EXPECT_FALSE(again->IsError()) << again->ErrorText();
    EXPECT_FALSE(again->FromCache());
    EXPECT_TRUE(again->TakeArchive());
    std::string stored = testing_support::ReadAll(cache_->EntryPath(path, hash_));
    EXPECT_EQ(stored, bytes_) << "the entry holds the good bytes again";
}

TEST_F(BundleCacheTest, ClearAllEmptiesTheCache) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    auto d = cache_->Download(path, hash_);
    Finish(*d);
    ASSERT_TRUE(cache_->IsCached(path, hash_));
    EXPECT_TRUE(cache_->ClearAll());
    EXPECT_FALSE(cache_->IsCached(path, hash_));
    // And it keeps working afterwards.
    auto again = cache_->Download(path, hash_);
    Finish(*again);
    EXPECT_TRUE(cache_->IsCached(path, hash_));
}

TEST_F(BundleCacheTest, HttpRoad) {
    WriteContent("android/uiproject/panel.prefab", bytes_);
    testsupport::LoopbackServer server(contentDir_.string());
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/android/uiproject/panel.prefab");

    auto ok = cache_->Download(url, hash_);
    EXPECT_FALSE(ok->IsDone()) << "a transfer takes polls";
    Finish(*ok);
    EXPECT_FALSE(ok->IsError()) << ok->ErrorText();
    EXPECT_TRUE(ok->TakeArchive());
    EXPECT_EQ(ok->DownloadProgress(), 1.0f);
    EXPECT_TRUE(cache_->IsCached(url, hash_));
    EXPECT_EQ(server.CountRequests("/android/uiproject/panel.prefab"), 1);

    auto cached = cache_->Download(url, hash_);
    Finish(*cached);
    EXPECT_TRUE(cached->FromCache());
    EXPECT_EQ(server.CountRequests("/android/uiproject/panel.prefab"), 1) << "served from the cache";

    const std::string missingUrl = server.Url("/android/uiproject/missing.prefab");
    auto missing = cache_->Download(missingUrl, hash_);
    Finish(*missing);
    EXPECT_TRUE(missing->IsHttpError());
    EXPECT_NE(missing->ErrorText().find("404"), std::string::npos) << missing->ErrorText();

    server.SetReply("/android/uiproject/cut.prefab", {.body = bytes_, .closeMidBody = true});
    auto cut = cache_->Download(server.Url("/android/uiproject/cut.prefab"), hash_);
    Finish(*cut);
    EXPECT_TRUE(cut->IsNetworkError());
    EXPECT_FALSE(cache_->IsCached(server.Url("/android/uiproject/cut.prefab"), hash_));
}

TEST_F(BundleCacheTest, AbortStopsADownloadAndCachesNothing) {
    WriteContent("slow.prefab", bytes_);
    testsupport::LoopbackServer server(contentDir_.string());
    ASSERT_TRUE(server.Start());
    server.SetReply("/slow.prefab", {.delayMs = 5000});
    const std::string url = server.Url("/slow.prefab");
    auto d = cache_->Download(url, hash_);
    for (int i = 0; i < 5; ++i) {
        http_->Poll();
        EXPECT_FALSE(d->IsDone());
    }
    d->Abort();
    EXPECT_TRUE(d->IsDone());
    EXPECT_TRUE(d->IsNetworkError());
    EXPECT_EQ(d->ErrorText(), "Request aborted");
    EXPECT_FALSE(cache_->IsCached(url, hash_));
}

TEST(BundleCacheOfEngine, LivesUnderThePersistentDataFolderAndIsShared) {
    testing_support::TempDir dir;
    platform::Engine engine;
    platform::DeviceFacts facts;
    facts.persistentDataFolder = dir.path().string();
    engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
    auto cache = BundleCache::Of(&engine);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->folder(), (dir.path() / BundleCache::kFolderName).string());
    EXPECT_EQ(BundleCache::Current(), cache);
    EXPECT_EQ(BundleCache::Of(&engine), cache);
}

}  // namespace
