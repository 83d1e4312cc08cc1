/*
 * Exercises a bundle cache that fetches files by path or HTTP, checks them against a hash and
 * stores them as entries keyed by URL and hash. Download also opens the archive for the caller,
 * while Fetch leaves checking and storing to worker threads and hands out no archive. A download
 * object moves forward when it is looked at through IsDone and, for HTTP, when the client is
 * polled, so the tests drive it with the helpers Finish and FinishFetch. The two fixtures share
 * one temporary folder per test, holding source files beside the cache, and a log sink whose
 * captured lines are checked too.
 */
#include "platform/assets/BundleCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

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

// GoogleTest builds a new fixture object for each test, so a test starts with its own temporary
// folder and an empty cache, and entries from one test cannot satisfy another.
class BundleCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is registered before the cache exists, so lines logged while the cache is
        // created are captured as well.
        log_ = std::make_shared<platform::CaptureLogSink>();
        platform::Log::AddSink(log_);
        cacheDir_ = tmp_.path() / "cache";
        contentDir_ = tmp_.path() / "content";
        // Just the content folder is made here. The cache folder is left to the cache, which is
        // why CacheFiles has to cope with it being absent.
        fs::create_directories(contentDir_);
        http_ = std::make_shared<platform::CurlHttpClient>();
        cache_ = BundleCache::Create(cacheDir_.string(), http_);
        bytes_ = bundletest::TemplateArchive("Panel", 2);
        // The default hash is the MD5 of the very bytes the tests write, so a download with hash_
        // passes the content check unless the test changes the bytes or the hash.
        hash_ = platform::Md5(bytes_);
    }
    // The sink list belongs to Log and not to the fixture, so without this the sink would stay
    // registered and go on collecting lines from later tests.
    void TearDown() override { platform::Log::RemoveSink(log_); }

    // The name may hold subfolders, as in "a/panel.prefab". The returned full path serves directly
    // as the URL of a local download.
    std::string WriteContent(const std::string& name, const std::string& bytes) {
        auto path = contentDir_ / name;
        testing_support::WriteAll(path, bytes);
        return path.string();
    }
    // Polls until done (the HTTP road needs real time); fails the test when it never finishes.
    void Finish(BundleDownload& d) {
        // The limit uses the steady clock, so a change of the system time during a run can neither
        // shorten nor extend the 15 seconds.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!d.IsDone()) {
            // A fatal assertion returns from this helper alone. The calling test is marked as
            // failed but goes on with an unfinished download.
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "download never finished";
            // Transfers advance inside Poll, so leaving it out would keep an HTTP download waiting
            // until the time limit. For a local file it is harmless.
            http_->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        // A missing folder counts as an empty cache. directory_iterator would throw on it, and a
        // test in which nothing was stored may get here before the folder exists.
        if (!fs::exists(cacheDir_)) return names;
        // The listing is not recursive and its order is unspecified, so callers compare the whole
        // list only where a single entry is expected, and otherwise look at the count or at single
        // names.
        for (auto& e : fs::directory_iterator(cacheDir_)) names.push_back(e.path().filename().string());
        return names;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the cache and then the
    // HTTP client before the temporary folder is removed. Moving tmp_ further down would delete
    // the folder under a cache still in use.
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
    // With the source gone, a success here can come from the stored entry alone. A cache that went
    // back to the file would report a network error instead.
    auto second = cache_->Download(path, hash_);
    Finish(*second);
    EXPECT_FALSE(second->IsError()) << second->ErrorText();
    EXPECT_TRUE(second->FromCache());
    EXPECT_TRUE(second->TakeArchive());
}

TEST_F(BundleCacheTest, HashMismatchFailsAndCachesNothing) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    // A well-formed hash that belongs to other bytes: the file is read without trouble and the
    // failure comes from the comparison, hence a content error and not a network error.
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
    // Neither hash is the MD5 of the bytes, so the default check would refuse the file. In Version
    // mode the hash serves purely as part of the key: the entry stored under v1 does not answer
    // for v2 although the path is the same.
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
    // One input is plain text, the other the first half of a real archive, so both a wrong format
    // and a truncated file are covered. Both rounds use the same path and hash, so an entry
    // wrongly kept from the first would show up in the second.
    for (const std::string& garbage : {std::string("not an archive"), bytes_.substr(0, bytes_.size() / 2)}) {
        std::string path = WriteContent("bad.bin", garbage);
        auto d = cache_->Download(path, platform::ManifestBundleHash(7), BundleHashCheck::Version);
        Finish(*d);
        // The transfer itself worked and Version mode compares no content, so this is no error.
        // The caller learns of the problem from the null archive and from ArchiveErrorText.
        EXPECT_FALSE(d->IsError());
        EXPECT_EQ(d->TakeArchive(), nullptr);
        EXPECT_FALSE(d->ArchiveErrorText().empty());
        EXPECT_FALSE(cache_->IsCached(path, platform::ManifestBundleHash(7)));
    }
    EXPECT_TRUE(log_->Contains(platform::LogLevel::Error, "is no readable archive"));
}

TEST_F(BundleCacheTest, UnsafeUrlsAreRefusedBeforeAnyAccess) {
    // The file really exists under the content folder, so a refused local spelling that leads to
    // it cannot be mistaken for a missing file.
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
    // The table covers parent steps, plain and percent-encoded, a backslash, a control character,
    // an empty URL and a URL without a host. The accepted "x..y.prefab" shows that two dots within
    // a longer name are no parent step.
    for (const auto& c : cases) {
        EXPECT_EQ(BundleCache::IsAcceptableUrl(c.url), c.accepted) << c.url;
        // Accepted URLs are judged by the predicate alone and not downloaded, so the test contacts
        // no outside host.
        if (c.accepted) continue;
        auto d = cache_->Download(c.url, hash_);
        // No Poll and no Finish come before this: a refused URL yields a download that is already
        // done, with the refusal reported as a network error.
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
    // Overwrites the entry behind the cache's back while the source file stays in place, so the
    // cache can recover by reading the source again.
    testing_support::WriteAll(cache_->EntryPath(path, hash_), "bit rot");

    auto again = cache_->Download(path, hash_);
    Finish(*again);
    EXPECT_FALSE(again->IsError()) << again->ErrorText();
    // Without the source file this recovery could not work. FromCache must be false because the
    // bytes handed out came from the source and not from the damaged entry.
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
    // The server hands out the files below contentDir_, so the path in the URL matches the name
    // given to WriteContent.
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
    // The request count is the evidence for the cache hit below: it stays at 1 when the second
    // download is answered from the stored entry.
    EXPECT_EQ(server.CountRequests("/android/uiproject/panel.prefab"), 1);

    auto cached = cache_->Download(url, hash_);
    Finish(*cached);
    EXPECT_TRUE(cached->FromCache());
    EXPECT_EQ(server.CountRequests("/android/uiproject/panel.prefab"), 1) << "served from the cache";

    const std::string missingUrl = server.Url("/android/uiproject/missing.prefab");
    // The hash is a valid one for other content, but a 404 reply ends the download as an HTTP
    // error, which is kept apart from the network errors of a broken connection.
    auto missing = cache_->Download(missingUrl, hash_);
    Finish(*missing);
    EXPECT_TRUE(missing->IsHttpError());
    EXPECT_NE(missing->ErrorText().find("404"), std::string::npos) << missing->ErrorText();

    // The body is the right one for hash_, but the connection closes partway through. The result
    // must be a network error, and the part received must not become an entry.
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
    // The reply is held back for 5 seconds. The five polls below run without a pause between them,
    // so the download is still open when Abort is called.
    server.SetReply("/slow.prefab", {.delayMs = 5000});
    const std::string url = server.Url("/slow.prefab");
    auto d = cache_->Download(url, hash_);
    for (int i = 0; i < 5; ++i) {
        http_->Poll();
        EXPECT_FALSE(d->IsDone());
    }
    d->Abort();
    // Abort takes effect at once: the download is done without a further Poll, and the abort is
    // reported as a network error with its own text.
    EXPECT_TRUE(d->IsDone());
    EXPECT_TRUE(d->IsNetworkError());
    EXPECT_EQ(d->ErrorText(), "Request aborted");
    EXPECT_FALSE(cache_->IsCached(url, hash_));
}

// ---- fetching into the cache only

// Records on which thread each log entry was written.
class ThreadLogSink : public platform::LogSink {
public:
    void Write(platform::LogLevel, std::string_view) override {
        // Log lines may arrive from worker threads, which is exactly what the test looks for, so
        // writing and copying the list both take the lock.
        std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can go through it while other threads are
    // still logging.
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    // Mutable because Threads is const and still has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

// Adds to the base fixture what background storing needs: waiting for the workers, reading an
// entry's raw bytes and looking for leftover temporary files.
class BundleFetchTest : public BundleCacheTest {
protected:
    // Looks until done; the workers are waited for, never slept on.
    void FinishFetch(BundleDownload& d) {
        // IsDone is more than a query, since looking at a fetch also moves it on. Each round
        // therefore looks, waits for the workers, polls HTTP and looks again, for at most 1000
        // rounds, or about two seconds of requested sleep.
        for (int i = 0; i < 1000 && !d.IsDone(); ++i) {
            cache_->WaitForStores();
            http_->Poll();
            if (!d.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // HTTP in flight
        }
        ASSERT_TRUE(d.IsDone()) << "fetch never finished";
    }
    std::string EntryBytes(const std::string& url, const Hash128& hash) const {
        // Reads the entry from disk without going through the cache, in binary mode so that no
        // byte is translated. A missing entry gives an empty string, which then fails the
        // comparison with the expected bytes.
        std::ifstream in(cache_->EntryPath(url, hash), std::ios::binary);
        return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
    }
    // No temporary file of an interrupted or refused store is left beside the entries.
    void ExpectNoTemporaryFiles() const {
        for (const auto& name : CacheFiles()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
};

TEST_F(BundleFetchTest, AFetchedFileIsStoredWithoutBeingOpenedAndServedFromTheCacheAfterwards) {
    std::string path = WriteContent("a/panel.prefab", bytes_);
    auto fetch = cache_->Fetch(path, hash_);
    EXPECT_FALSE(fetch->IsDone()) << "the workers check and store it";
    FinishFetch(*fetch);
    EXPECT_FALSE(fetch->IsError()) << fetch->ErrorText();
    EXPECT_FALSE(fetch->FromCache());
    EXPECT_EQ(fetch->TakeArchive(), nullptr) << "a fetch opens nothing";
    EXPECT_EQ(EntryBytes(path, hash_), bytes_);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{BundleCache::EntryName(path, hash_)});

    fs::remove(path);
    auto again = cache_->Fetch(path, hash_);
    // Done without waiting for workers or polling, and the source was removed just before, so the
    // answer rests on the entry alone.
    EXPECT_TRUE(again->IsDone()) << "an entry in place is not fetched again";
    EXPECT_TRUE(again->FromCache());
    // Fetch and Download share their entries: what one stored under this path and hash the other
    // can open.
    auto read = cache_->Download(path, hash_);
    Finish(*read);
    EXPECT_TRUE(read->FromCache());
    EXPECT_TRUE(read->TakeArchive());
}

TEST_F(BundleFetchTest, FilesThatAreNotTheVersionAskedForAreRefusedAndNothingIsStored) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: no such file
        Hash128 hash;
        bool networkError, contentError;
        const char* text;  // in ErrorText, or in ArchiveErrorText for a success
    } cases[] = {
        {"missing", "", hash_, true, false, "no such file"},
        {"other bytes", "not the bundle", hash_, false, true, "does not match its hash"},
        {"no archive", "plain text", platform::Md5("plain text"), false, false, "bad archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (contentDir_ / (std::string(c.what) + ".prefab")).string();
        // For the "missing" row no file is written, so the path leads nowhere.
        if (!c.bytes.empty()) WriteContent(std::string(c.what) + ".prefab", c.bytes);
        auto fetch = cache_->Fetch(path, c.hash);
        FinishFetch(*fetch);
        EXPECT_EQ(fetch->IsNetworkError(), c.networkError);
        EXPECT_EQ(fetch->IsContentError(), c.contentError);
        const std::string& text = fetch->IsError() ? fetch->ErrorText() : fetch->ArchiveErrorText();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_FALSE(cache_->IsCached(path, c.hash));
    }
    EXPECT_TRUE(log_->Contains(platform::LogLevel::Error, "is no readable archive: bad archive"));
    ExpectNoTemporaryFiles();
}

TEST_F(BundleFetchTest, AnEntryTornByAPowerLossIsFoundOnReadAndFetchedAgain) {
    // Entries are not flushed one by one: after a power loss one may be empty, cut short or garbled.
    const std::string cases[] = {"", bytes_.substr(0, bytes_.size() / 2), std::string(bytes_.size(), '\0')};
    // The damaged versions are an empty file, the first half and a run of zero bytes of the full
    // length. The last has the right size, so comparing sizes would not be enough to find it.
    std::string path = WriteContent("a/panel.prefab", bytes_);
    for (const auto& torn : cases) {
        SCOPED_TRACE(torn.size());
        // Stores the entry in the first round. In later rounds the download of the round before
        // has already put it back, so the fetch finds it in place.
        auto fetch = cache_->Fetch(path, hash_);
        FinishFetch(*fetch);
        ASSERT_TRUE(cache_->IsCached(path, hash_));
        // The temporary stream is closed at the end of this statement, so the damage is on disk
        // before the download below reads the entry.
        std::ofstream(cache_->EntryPath(path, hash_), std::ios::binary | std::ios::trunc) << torn;
        // Cleared so that the warning checked below must come from this round and not from an
        // earlier one.
        log_->Clear();

        auto read = cache_->Download(path, hash_);
        Finish(*read);
        EXPECT_FALSE(read->IsError()) << read->ErrorText();
        EXPECT_FALSE(read->FromCache());
        EXPECT_TRUE(read->TakeArchive());
        EXPECT_TRUE(
            log_->Contains(platform::LogLevel::Warning, "no longer matches its hash; it is fetched again"));
        EXPECT_EQ(EntryBytes(path, hash_), bytes_) << "the entry is whole again";
    }
}

TEST_F(BundleFetchTest, OneFolderFlushPerBatchCoversEveryStoreIncludingThoseStillWithTheWorkers) {
    std::vector<std::shared_ptr<BundleDownload>> batch;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        // The number goes into the asset name, so the twelve files differ in bytes and hash as
        // well as in path.
        std::string bytes = bundletest::TemplateArchive("Panel" + std::to_string(i), 1);
        paths.push_back(WriteContent("b/p" + std::to_string(i) + ".prefab", bytes));
        batch.push_back(cache_->Fetch(paths.back(), platform::Md5(bytes)));
        batch.back()->IsDone();  // handed to the workers
    }
    // Stores alone flush nothing. The folder is flushed in SyncStored, once for the whole batch,
    // instead of once per file.
    EXPECT_EQ(cache_->folderSyncs(), 0);
    // Called before anything was looked at again: the sync waits for the workers first.
    cache_->SyncStored();
    EXPECT_EQ(cache_->folderSyncs(), 1);
    EXPECT_EQ(CacheFiles().size(), paths.size()) << "every file is in place at the sync";
    for (auto& d : batch) {
        // SyncStored already waited for the workers, so one look is enough to collect each result.
        EXPECT_TRUE(d->IsDone());
        EXPECT_FALSE(d->IsError()) << d->ErrorText();
    }
    cache_->SyncStored();
    EXPECT_EQ(cache_->folderSyncs(), 1) << "nothing new stored: no flush";

    // A file stored by an ordinary download joins the next batch's flush.
    std::string path = WriteContent("b/late.prefab", bytes_);
    auto late = cache_->Download(path, hash_);
    Finish(*late);
    // The download stored one new entry since the last flush, which is enough for the counter to
    // go from 1 to 2.
    cache_->SyncStored();
    EXPECT_EQ(cache_->folderSyncs(), 2);
}

TEST_F(BundleFetchTest, ResultsAreDeliveredAndLoggedOnTheLookingThread) {
    auto threads = std::make_shared<ThreadLogSink>();
    platform::Log::AddSink(threads);
    std::vector<std::shared_ptr<BundleDownload>> fetches;
    for (int i = 0; i < 8; ++i) {
        std::string name = "c/bad" + std::to_string(i) + ".prefab";
        // The hash passed to Fetch is that of this very text, so the files pass the content check
        // and are refused as archives, which writes one error line per file.
        std::string path = WriteContent(name, "no archive " + std::to_string(i));
        fetches.push_back(cache_->Fetch(path, platform::Md5("no archive " + std::to_string(i))));
        fetches.back()->IsDone();
    }
    // Lets the workers finish before the results are looked at. The error lines should then be
    // written by the IsDone calls below, on this thread.
    cache_->WaitForStores();
    for (auto& f : fetches) {
        ASSERT_TRUE(f->IsDone());
        EXPECT_FALSE(f->ArchiveErrorText().empty());
    }
    // Taken out before the list is read, so that log lines from elsewhere cannot change the count.
    platform::Log::RemoveSink(threads);
    auto written = threads->Threads();
    EXPECT_EQ(written.size(), fetches.size()) << "one error line per refused file";
    for (auto id : written) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(BundleFetchTest, AnInterruptedBatchLeavesOnlyWholeEntries) {
    // Aborted downloads and a cache torn down with stores queued: whatever is in the folder afterwards is
    // a whole entry, and nothing of the aborted ones is reported.
    std::vector<std::pair<std::string, Hash128>> files;
    for (int i = 0; i < 40; ++i) {
        // Forty archives of forty children each give the workers a queue that may well be
        // unfinished when the cache goes away.
        std::string bytes = bundletest::TemplateArchive("Big" + std::to_string(i), 40);
        files.emplace_back(WriteContent("d/b" + std::to_string(i) + ".prefab", bytes), platform::Md5(bytes));
    }
    {
        std::vector<std::shared_ptr<BundleDownload>> batch;
        for (const auto& [path, hash] : files) {
            batch.push_back(cache_->Fetch(path, hash));
            batch.back()->IsDone();
        }
        // Aborts the fetches at even positions, twenty of the forty, while the others stay with
        // the workers.
        for (std::size_t i = 0; i < batch.size(); i += 2) {
            batch[i]->Abort();
            EXPECT_TRUE(batch[i]->IsNetworkError());
            EXPECT_EQ(batch[i]->ErrorText(), "Request aborted");
        }
        cache_.reset();  // the downloads outlive their cache
        // Looking at a download whose cache is gone must be harmless, whether it was aborted or
        // still queued.
        for (auto& d : batch) d->IsDone();
    }
    // A new cache on the same folder stands for the next start of the program, which has just the
    // files on disk to go by.
    cache_ = BundleCache::Create(cacheDir_.string(), http_);
    ExpectNoTemporaryFiles();
    for (const auto& [path, hash] : files) {
        // How many stores got through depends on timing, so a missing entry is fine here. An entry
        // that is present must match its hash when its bytes are read from disk.
        if (!cache_->IsCached(path, hash)) continue;
        EXPECT_EQ(platform::Md5(EntryBytes(path, hash)), hash) << path;
    }
    // And the next batch completes what is missing.
    for (const auto& [path, hash] : files) {
        auto fetch = cache_->Fetch(path, hash);
        FinishFetch(*fetch);
        EXPECT_FALSE(fetch->IsError()) << fetch->ErrorText();
        EXPECT_TRUE(cache_->IsCached(path, hash));
    }
}

TEST_F(BundleFetchTest, HttpFetch) {
    WriteContent("android/uiproject/panel.prefab", bytes_);
    testsupport::LoopbackServer server(contentDir_.string());
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/android/uiproject/panel.prefab");
    auto fetch = cache_->Fetch(url, hash_);
    FinishFetch(*fetch);
    EXPECT_FALSE(fetch->IsError()) << fetch->ErrorText();
    // Progress ends at exactly 1 for a fetch over HTTP as well, although no archive is opened.
    EXPECT_EQ(fetch->DownloadProgress(), 1.0f);
    EXPECT_EQ(EntryBytes(url, hash_), bytes_);

    server.SetReply("/android/uiproject/cut.prefab", {.body = bytes_, .closeMidBody = true});
    // The same cut connection as for a download: the partial body must not reach the cache through
    // the workers either.
    auto cut = cache_->Fetch(server.Url("/android/uiproject/cut.prefab"), hash_);
    FinishFetch(*cut);
    EXPECT_TRUE(cut->IsNetworkError());
    EXPECT_FALSE(cache_->IsCached(server.Url("/android/uiproject/cut.prefab"), hash_));
}

TEST(BundleCacheOfEngine, LivesUnderThePersistentDataFolderAndIsShared) {
    // Declared first and so destroyed last: the folder outlives the engine and the cache that work
    // in it.
    testing_support::TempDir dir;
    platform::Engine engine;
    platform::DeviceFacts facts;
    facts.persistentDataFolder = dir.path().string();
    // The device has to be in place before Of is called, because the cache takes its folder from
    // the device's persistent data folder.
    engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
    auto cache = BundleCache::Of(&engine);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->folder(), (dir.path() / BundleCache::kFolderName).string());
    // Once Of has created the cache, Current returns the same object, and a second Of does not
    // create another.
    EXPECT_EQ(BundleCache::Current(), cache);
    EXPECT_EQ(BundleCache::Of(&engine), cache);
}

}  // namespace
