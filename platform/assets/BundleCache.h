#pragma once
// The engine's bundle cache: bundle files kept in a folder under the persistent-data folder, one file per
// (URL, 128-bit hash), named by a digest of the pair.
//
// A download by URL and hash is served from the cache when it holds that version; otherwise it reads the file
// (a path under the install package) or fetches it over HTTP (an "http://" or "https://" URL, through the
// engine's HTTP client, which the frame loop polls). A bundle listed in a folder manifest is checked against
// its hash (the MD5 of its bytes): a mismatch fails the download and nothing is cached. A manifest bundle's
// hash only names its version and is not checked. A file that opens as an archive is stored by a rename of a
// complete temporary file, so a reader never sees a part of one. Entries are not flushed one by one: every
// entry read is checked against its hash (and must open as an archive), so one that a power loss left torn
// is dropped and fetched again, and SyncStored() is the one durability point of a whole batch.
//
// Downloads advance when they are looked at (IsDone, DownloadProgress, ...), on the main thread. A fetch that
// only fills the cache (Fetch) hands its bytes to a few worker threads, which check, store and report back
// through a queue that the main thread drains when it looks at a download; callers see every result on the
// main thread, in the order they look.
#include <memory>
#include <string>
#include <string_view>

#include "platform/io/Md5.h"

namespace platform {

class Engine;
class HttpClient;
class HttpRequest;
class LoadedArchive;
class BundleCache;
struct BundleStoreTicket;

enum class BundleHashCheck {
    Digest,   // the hash is the MD5 of the file's bytes
    Version,  // the hash only names a version (a folder manifest's bundle)
};

class BundleDownload {
public:
    ~BundleDownload();
    BundleDownload(const BundleDownload&) = delete;
    BundleDownload& operator=(const BundleDownload&) = delete;

    const std::string& url() const { return url_; }
    const Hash128& hash() const { return hash_; }

    bool IsDone();
    // Done with a response whose status is 400 or above.
    bool IsHttpError();
    // Done without the file: unreachable, refused or dropped connection, missing file, unsafe URL, abort.
    bool IsNetworkError();
    // Done with bytes that are not the version asked for (the hash check failed).
    bool IsContentError();
    bool IsError() { return IsHttpError() || IsNetworkError() || IsContentError(); }
    // Empty on success.
    const std::string& ErrorText();
    // 0..1; 1 once done (and while a fetched file is being stored).
    float DownloadProgress();
    // The file came from the cache.
    bool FromCache() const { return fromCache_; }
    // A fetch whose bytes are all in and with the workers now: no longer a transfer.
    bool IsStoring() const { return ticket_ != nullptr; }

    // The opened archive once done without error; null while running, after an error, when the bytes are
    // no archive (ArchiveErrorText() says why), after it was taken once and for a Fetch.
    std::shared_ptr<LoadedArchive> TakeArchive();
    const std::string& ArchiveErrorText() const { return archiveError_; }

    // Stops the download: done at once with the network error "Request aborted"; nothing is cached (a
    // fetched file whose store is under way is dropped unless it was already in place).
    void Abort();
    // Aborts when running and drops everything held.
    void Dispose();

private:
    friend class BundleCache;
    BundleDownload(BundleCache& cache, std::string url, const Hash128& hash, BundleHashCheck check,
                   bool storeOnly);
    void Advance();
    void Start();
    void Finish(std::string bytes);
    // A Fetch hands the bytes (or the file to read them from) to the cache's workers.
    void HandOver(std::string bytes, std::string sourcePath);
    void TakeStoreResult();
    void FailNetwork(std::string text);
    void FailHttp(std::string text);
    void FailContent(std::string text);

    std::weak_ptr<BundleCache> cache_;
    std::string url_;
    Hash128 hash_{};
    BundleHashCheck check_;
    bool storeOnly_ = false;
    bool started_ = false;
    bool done_ = false;
    bool httpError_ = false;
    bool networkError_ = false;
    bool contentError_ = false;
    bool fromCache_ = false;
    std::string errorText_;
    std::string archiveError_;
    std::shared_ptr<HttpRequest> request_;
    std::shared_ptr<LoadedArchive> archive_;
    std::shared_ptr<BundleStoreTicket> ticket_;  // while a fetched file is with the workers
};

class BundleCache : public std::enable_shared_from_this<BundleCache> {
public:
    // Files go to `folder` (created when first needed); an empty folder keeps nothing. Without an HTTP
    // client the engine's one is used at the time of each download.
    static std::shared_ptr<BundleCache> Create(std::string folder,
                                               std::shared_ptr<HttpClient> http = nullptr);

    // The engine's cache: the one installed in its services, else one made (and installed) under the
    // device's persistent-data folder + "/BundleCache". Null without an engine.
    static std::shared_ptr<BundleCache> Of(Engine* engine);
    static std::shared_ptr<BundleCache> Current();

    const std::string& folder() const { return folder_; }
    void SetHttpClient(std::shared_ptr<HttpClient> http) { http_ = std::move(http); }
    HttpClient* httpClient() const;

    // Never null. An unsafe URL (a ".." segment, a backslash, control characters, an empty one) fails at
    // once with a network error.
    std::shared_ptr<BundleDownload> Download(std::string_view url, const Hash128& hash,
                                             BundleHashCheck check = BundleHashCheck::Digest);
    // Puts the file into the cache and opens nothing: once its bytes are in, checking them (hash, archive)
    // and storing them run on the worker threads, and the download is done when the file is in place or
    // refused (a file that cannot be stored is a network error). Done at once when the entry exists.
    std::shared_ptr<BundleDownload> Fetch(std::string_view url, const Hash128& hash,
                                          BundleHashCheck check = BundleHashCheck::Digest);
    // The durability point of a batch: waits for the stores under way, then makes every entry stored since
    // the last call durable with one flush of the folder. Nothing happens when nothing was stored.
    void SyncStored();
    // Blocks until the workers have finished every store handed to them and hands the results to their
    // downloads (main thread).
    void WaitForStores();
    // Flushes of the folder made by SyncStored so far.
    int folderSyncs() const { return folderSyncs_; }
    bool IsCached(std::string_view url, const Hash128& hash) const;
    // Deletes every cached file; false (logged) when something stayed.
    bool ClearAll();

    // The entry's file name: the hex MD5 of (URL, a NUL byte, the hash's hex digits) + ".bundle".
    static std::string EntryName(std::string_view url, const Hash128& hash);
    // Empty when the cache keeps nothing.
    std::string EntryPath(std::string_view url, const Hash128& hash) const;

    // A URL this cache will fetch: http(s) with a host, or a file path; no ".." segment, backslash or
    // control character anywhere.
    static bool IsAcceptableUrl(std::string_view url);
    static bool IsHttpUrl(std::string_view url);

    static constexpr const char* kFolderName = "BundleCache";

    ~BundleCache();
    BundleCache(const BundleCache&) = delete;
    BundleCache& operator=(const BundleCache&) = delete;

private:
    friend class BundleDownload;
    struct Workers;
    BundleCache();
    std::shared_ptr<BundleDownload> Make(std::string_view url, const Hash128& hash, BundleHashCheck check,
                                         bool storeOnly);
    // Reads a cached entry that is still the version asked for; drops it otherwise.
    bool ReadEntry(std::string_view url, const Hash128& hash, BundleHashCheck check, std::string& bytes);
    void Store(std::string_view url, const Hash128& hash, std::string_view bytes);
    // Hands results of finished stores to their downloads (main thread); without `wait` only when that
    // takes no waiting.
    void DeliverStores(bool wait = false);

    std::string folder_;
    std::shared_ptr<HttpClient> http_;
    std::unique_ptr<Workers> workers_;
    bool folderMade_ = false;
    bool unsynced_ = false;  // stored on the main thread since the last sync
    int folderSyncs_ = 0;
};

}  // namespace platform
