/*
 * Fetches bundles by URL and hash from the cache folder, over HTTP or from a local file, and keeps
 * checked copies under names derived from both. A download moves forward only when it is polled:
 * its getters call Advance, which starts it, then watches either its HTTP request or the ticket of
 * a job given to the workers. A normal download checks, opens and stores the bytes on the polling
 * thread and ends with an archive. A store-only one leaves reading, checking and writing to the
 * workers and ends without an archive. Worker results reach their tickets through DeliverStores,
 * called on the main thread.
 */
#include "platform/assets/BundleCache.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"

namespace platform {
namespace {

// Compares whole segments, so "a/../b" and a trailing "a/.." match while "a..b/c" does not. An
// empty path or a trailing slash just yields an empty segment, after which start passes the size
// and the loop ends.
bool HasDotDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string_view FilePathOf(std::string_view url) {
    if (url.starts_with("file://")) url.remove_prefix(7);
    return url;
}

std::string MismatchText(const std::string& url, const Hash128& expected, const Hash128& actual) {
    return "Bundle " + LogExcerpt(url) + " does not match its hash: expected " + HexString(expected, false) +
           ", got " + HexString(actual, false);
}

}  // namespace

// What the workers report for one fetched file.
enum class StoreOutcome { Stored, Unreadable, Mismatch, NoArchive, NotStored };

// One fetched file with the workers. The workers read only `cancelled`; the rest is the main thread's, set
// when the result is delivered.
struct BundleStoreTicket {
    std::atomic<bool> cancelled{false};
    bool delivered = false;
    StoreOutcome outcome = StoreOutcome::Stored;
    std::string text;
};

// A few threads that check and store fetched files, and the queue of their results. The main thread never
// waits here while a frame runs: it hands jobs over and collects results only when the lock is free at once
// (what is left waits for its next look), and wakes a worker only when none is awake.
struct BundleCache::Workers {
    struct Job {
        std::shared_ptr<BundleStoreTicket> ticket;
        std::string bytes;
        std::string sourcePath;  // read here first when set
        std::string url;
        Hash128 hash{};
        BundleHashCheck check = BundleHashCheck::Digest;
        std::string entryPath;  // empty: the cache keeps nothing
    };
    struct Result {
        std::shared_ptr<BundleStoreTicket> ticket;
        StoreOutcome outcome;
        std::string text;
    };

    // Jobs already being processed run to their end, because join waits for them; only queued ones
    // are discarded. The flag is set under the lock so that a worker between testing its wait
    // condition and falling asleep cannot miss the wake-up.
    ~Workers() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Stores not begun are dropped: a stopped cache leaves no part of them behind.
            pending -= jobs.size();
            jobs.clear();
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }

    // Main thread.
    void Submit(Job job) {
        // The outbox keeps the job when the lock is taken. A later Submit, TakeResults or WaitIdle
        // tries again, so order is kept and nothing is lost.
        outbox.push_back(std::move(job));
        HandOver(false);
    }

    // Main thread: the jobs of the outbox go to the workers; with `wait`, even when the lock is taken.
    void HandOver(bool wait) {
        if (outbox.empty()) return;
        std::unique_lock lock(mutex, std::defer_lock);
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return;
        if (threads.empty()) {
            // Threads start with the first job, so a cache that never hands one over has none.
            // hardware_concurrency may return 0 when it is unknown; the clamp turns that into 2,
            // and 16 cores into 4.
            unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
            for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { Run(); });
        }
        for (auto& job : outbox) jobs.push_back(std::move(job));
        pending += outbox.size();
        outbox.clear();
        // A worker that is awake looks at the queue again under the lock before it sleeps, so it
        // will find these jobs without a signal. Threads just created count as neither sleeping
        // nor awake, but they test the queue before their first wait.
        bool wakeOne = sleeping > 0 && awake == 0;
        lock.unlock();
        if (wakeOne) wake.notify_one();
    }

    // Main thread.
    void WaitIdle() {
        // The outbox has to be flushed first: pending counts only jobs handed over, so waiting
        // without this could return while jobs still sit in the outbox.
        HandOver(true);
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return pending == 0; });
    }

    // Main thread: finished results, or none when the lock is taken at the moment.
    std::vector<Result> TakeResults(bool wait) {
        HandOver(wait);
        std::vector<Result> out;
        // This look costs no lock, so polling while nothing has finished never competes with the
        // workers.
        if (ready.load(std::memory_order_acquire) == 0) return out;
        std::unique_lock lock(mutex, std::defer_lock);
        if (wait)
            lock.lock();
        else if (!lock.try_lock())
            return out;
        out.swap(results);
        ready.store(0, std::memory_order_relaxed);
        return out;
    }

    // Reading and clearing in one step means that an entry written just afterwards sets the flag
    // again and is left for the next sync.
    bool TakeStored() { return stored.exchange(false); }

private:
    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            ++sleeping;
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            --sleeping;
            if (stopping) return;
            ++awake;
            while (!jobs.empty() && !stopping) {
                Job job = std::move(jobs.front());
                jobs.pop_front();
                // More work than this thread: wake another one (here, not on the main thread).
                if (!jobs.empty() && sleeping > 0) wake.notify_one();
                // Hashing and file access happen without the lock, so other workers can take jobs
                // and the main thread can hand over more in the meantime.
                lock.unlock();
                Result result = Process(job);
                lock.lock();
                // The result is queued before pending drops. WaitIdle therefore returns only once
                // the results of the finished jobs are there to be taken.
                results.push_back(std::move(result));
                ready.store(results.size(), std::memory_order_release);
                if (--pending == 0) idle.notify_all();
            }
            --awake;
        }
    }

    // The steps are ordered so that bytes reach the cache folder only after they have been read,
    // have matched the hash if a digest check was asked for, and have opened as an archive. The
    // first step that fails decides the outcome. Runs on a worker without the lock, so it must
    // touch only the job, the ticket's cancelled flag and the atomic stored flag.
    Result Process(Job& job) {
        auto done = [&](StoreOutcome outcome, std::string text = {}) {
            return Result{job.ticket, outcome, std::move(text)};
        };
        if (!job.sourcePath.empty()) {
            if (!FileExists(job.sourcePath))
                return done(StoreOutcome::Unreadable,
                            "Cannot read bundle file " + LogExcerpt(job.sourcePath) + ": no such file");
            std::string why;
            if (!ReadFile(job.sourcePath, job.bytes, &why))
                return done(StoreOutcome::Unreadable,
                            "Cannot read bundle file " + LogExcerpt(job.sourcePath) + ": " + why);
        }
        if (job.check == BundleHashCheck::Digest) {
            Hash128 actual = Md5(job.bytes);
            if (actual != job.hash)
                return done(StoreOutcome::Mismatch, MismatchText(job.url, job.hash, actual));
        }
        std::string why;
        // The opened archive is discarded at once; opening it only proves that the bytes are
        // readable as one.
        if (!Archive::Open(job.bytes, &why)) return done(StoreOutcome::NoArchive, why);
        // Stored is also the answer when nothing is written. Without an entry path the fetch still
        // counts as a success, and after a cancel the download has let go of the ticket, so the
        // outcome goes unread. A cancel that arrives once the write has begun does not stop it.
        if (job.entryPath.empty() || job.ticket->cancelled) return done(StoreOutcome::Stored);
        if (!WriteFileReplacing(job.entryPath, job.bytes, &why)) return done(StoreOutcome::NotStored, why);
        stored = true;
        return done(StoreOutcome::Stored);
    }

    std::vector<Job> outbox;  // main thread only
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    std::vector<Result> results;
    // Follows results.size() and changes only under the lock.
    std::atomic<std::size_t> ready{0};  // results waiting, readable without the lock
    std::size_t pending = 0;            // handed over and not yet finished
    int sleeping = 0;                   // workers waiting for jobs
    int awake = 0;                      // workers taking jobs
    bool stopping = false;
    std::atomic<bool> stored{false};  // an entry was written since the last sync
    std::vector<std::thread> threads;
};

// ---- cache ----

BundleCache::BundleCache() : workers_(std::make_unique<Workers>()) {}

// Defined here because Workers is a complete type only in this file. Destroying it joins the
// threads, so this can block until the running jobs are finished.
BundleCache::~BundleCache() = default;

std::shared_ptr<BundleCache> BundleCache::Create(std::string folder, std::shared_ptr<HttpClient> http) {
    std::shared_ptr<BundleCache> cache(new BundleCache());
    cache->folder_ = std::move(folder);
    cache->http_ = std::move(http);
    return cache;
}

// The first call for an engine creates the cache and registers it as a service; later calls return
// that one. Without a persistent-data folder the cache still downloads, but its folder is empty,
// so EntryPath gives an empty path and the lookups and stores do nothing.
std::shared_ptr<BundleCache> BundleCache::Of(Engine* engine) {
    if (!engine) return nullptr;
    if (auto cache = engine->services().Shared<BundleCache>()) return cache;
    std::string folder;
    if (auto* device = engine->services().Find<Device>();
        device && !device->Facts().persistentDataFolder.empty())
        folder = JoinPath(device->Facts().persistentDataFolder, kFolderName);
    else
        Log::Warning("The bundle cache has no persistent-data folder: downloaded bundles are not kept");
    auto cache = Create(std::move(folder));
    engine->services().Set<BundleCache>(cache);
    return cache;
}

std::shared_ptr<BundleCache> BundleCache::Current() {
    return Of(Engine::Current());
}

// The client given to Create wins over the engine's. The engine's is looked up on each call
// instead of being kept, and the result is null when there is neither.
HttpClient* BundleCache::httpClient() const {
    if (http_) return http_.get();
    auto* engine = Engine::Current();
    return engine ? engine->services().Find<HttpClient>() : nullptr;
}

bool BundleCache::IsHttpUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

bool BundleCache::IsAcceptableUrl(std::string_view url) {
    if (url.empty()) return false;
    // The loop variable is unsigned on purpose: with a signed char, UTF-8 bytes from 0x80 up would
    // be negative, fall below 0x20 and be refused.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    if (IsHttpUrl(url)) {
        std::string_view rest = url.substr(url.find("//") + 2);
        std::size_t slash = rest.find('/');
        if (slash == 0 || rest.empty()) return false;  // no host
        std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (std::size_t cut = path.find_first_of("?#"); cut != std::string_view::npos)
            path = path.substr(0, cut);
        // Escaped dots would become ".." on the server side.
        for (std::size_t i = 0; i + 2 < path.size(); ++i)
            if (path[i] == '%' && path[i + 1] == '2' && (path[i + 2] == 'e' || path[i + 2] == 'E'))
                return false;
        return !HasDotDotSegment(path);
    }
    return !HasDotDotSegment(FilePathOf(url));
}

// The file name is a digest, so no part of the URL shows up in the path, and the same URL with
// another hash is a separate entry. The zero byte marks where the URL ends and the hash begins.
// Changing this key orphans the entries already on disk.
std::string BundleCache::EntryName(std::string_view url, const Hash128& hash) {
    std::string key(url);
    key.push_back('\0');
    key += HexString(hash, false);
    return HexString(Md5(key), false) + ".bundle";
}

std::string BundleCache::EntryPath(std::string_view url, const Hash128& hash) const {
    if (folder_.empty()) return {};
    return JoinPath(folder_, EntryName(url, hash));
}

bool BundleCache::IsCached(std::string_view url, const Hash128& hash) const {
    std::string path = EntryPath(url, hash);
    return !path.empty() && FileExists(path);
}

bool BundleCache::ClearAll() {
    // Stores must finish first, or a worker could write an entry into the folder while it is being
    // deleted. Clearing folderMade_ makes the next hand-over create the folder again.
    WaitForStores();
    folderMade_ = false;
    if (folder_.empty() || !DirectoryExists(folder_)) return true;
    if (DeleteDirectory(folder_)) return true;
    Log::Error("The bundle cache " + folder_ + " could not be emptied");
    return false;
}

// False means only that the caller has to fetch the bundle, whether the entry is absent,
// unreadable or altered.
bool BundleCache::ReadEntry(std::string_view url, const Hash128& hash, BundleHashCheck check,
                            std::string& bytes) {
    std::string path = EntryPath(url, hash);
    if (path.empty() || !FileExists(path)) return false;
    if (!ReadFile(path, bytes)) return false;
    if (check == BundleHashCheck::Digest && Md5(bytes) != hash) {
        Log::Warning("Cached bundle " + LogExcerpt(url) + " no longer matches its hash; it is fetched again");
        // IsCached tests only that the file exists, so a damaged entry left here would keep a
        // store-only download from replacing it.
        DeleteFile(path);
        return false;
    }
    return true;
}

// Writes on the calling thread, for downloads that open their archive. A failure is only a warning
// because the caller already holds an opened archive and can go on without the cached copy.
void BundleCache::Store(std::string_view url, const Hash128& hash, std::string_view bytes) {
    std::string path = EntryPath(url, hash);
    if (path.empty()) return;
    if (!CreateDirectories(folder_) || !WriteFileReplacing(path, bytes)) {
        Log::Warning("Bundle " + LogExcerpt(url) + " could not be stored in the bundle cache");
        return;
    }
    unsynced_ = true;
}

std::shared_ptr<BundleDownload> BundleCache::Make(std::string_view url, const Hash128& hash,
                                                  BundleHashCheck check, bool storeOnly) {
    std::shared_ptr<BundleDownload> download(
        new BundleDownload(*this, std::string(url), hash, check, storeOnly));
    if (!IsAcceptableUrl(url)) {
        // A refused URL still gives a download object, already finished with a network error.
        // Callers handle it like other failures, and Advance never gets to Start.
        download->started_ = true;
        download->FailNetwork("Refused unsafe bundle URL " + LogExcerpt(url));
    }
    return download;
}

std::shared_ptr<BundleDownload> BundleCache::Download(std::string_view url, const Hash128& hash,
                                                      BundleHashCheck check) {
    return Make(url, hash, check, false);
}

std::shared_ptr<BundleDownload> BundleCache::Fetch(std::string_view url, const Hash128& hash,
                                                   BundleHashCheck check) {
    return Make(url, hash, check, true);
}

void BundleCache::WaitForStores() {
    // Idle first, deliver second: once the workers are idle, the waiting take picks up the
    // complete set of results and the tickets are up to date on return.
    workers_->WaitIdle();
    DeliverStores(true);
}

void BundleCache::DeliverStores(bool wait) {
    for (auto& result : workers_->TakeResults(wait)) {
        result.ticket->delivered = true;
        result.ticket->outcome = result.outcome;
        result.ticket->text = std::move(result.text);
    }
}

void BundleCache::SyncStored() {
    WaitForStores();
    // Taken into a variable before the test so that the workers' flag is cleared even when
    // unsynced_ alone would call for a sync. With neither set, the folder sync is skipped.
    bool stored = workers_->TakeStored();
    if (!stored && !unsynced_) return;
    unsynced_ = false;
    if (folder_.empty() || !DirectoryExists(folder_)) return;
    SyncFolder(folder_);
    ++folderSyncs_;
}

// ---- download ----

BundleDownload::BundleDownload(BundleCache& cache, std::string url, const Hash128& hash,
                               BundleHashCheck check, bool storeOnly)
    : cache_(cache.weak_from_this()),
      url_(std::move(url)),
      hash_(hash),
      check_(check),
      storeOnly_(storeOnly) {}

// The job shares ownership of the ticket, so a worker may still read the cancelled flag after this
// object is gone.
BundleDownload::~BundleDownload() {
    if (request_ && !request_->IsDone()) request_->Abort();
    if (ticket_) ticket_->cancelled = true;
}

// Tries the cache entry first, then HTTP or the local file. The cache is held weakly, so a
// download that outlives it fails here instead of touching a dead object.
void BundleDownload::Start() {
    started_ = true;
    auto cache = cache_.lock();
    if (!cache) {
        FailNetwork("The bundle cache is gone");
        return;
    }
    if (storeOnly_ && cache->IsCached(url_, hash_)) {
        // Whoever reads the entry checks it; warming it again would only cost the transfer.
        fromCache_ = true;
        done_ = true;
        return;
    }
    std::string bytes;
    if (!storeOnly_ && cache->ReadEntry(url_, hash_, check_, bytes)) {
        std::string why;
        if (auto archive = Archive::Open(std::move(bytes), &why)) {
            fromCache_ = true;
            archive_ = LoadedArchive::Open(std::move(archive), url_);
            done_ = true;
            return;
        }
        Log::Warning("Cached bundle " + LogExcerpt(url_) + " does not open (" + why +
                     "); it is fetched again");
        // This entry passed the requested check yet is no archive. It is removed, and the code
        // goes on to the normal fetch below.
        DeleteFile(cache->EntryPath(url_, hash_));
    }
    if (BundleCache::IsHttpUrl(url_)) {
        HttpClient* http = cache->httpClient();
        if (!http) {
            FailNetwork("No HTTP client to fetch " + LogExcerpt(url_));
            return;
        }
        request_ = http->Get(url_, 0);
        if (!request_) FailNetwork("The request for " + LogExcerpt(url_) + " could not be made");
        return;
    }
    std::string path(FilePathOf(url_));
    if (storeOnly_) {
        // The worker reads the file itself, so the main thread does not load a whole bundle. A
        // missing file is then reported through the ticket as Unreadable.
        HandOver({}, std::move(path));
        return;
    }
    if (!FileExists(path)) {
        FailNetwork("Cannot read bundle file " + LogExcerpt(path) + ": no such file");
        return;
    }
    if (!ReadFile(path, bytes)) {
        FailNetwork("Cannot read bundle file " + LogExcerpt(path));
        return;
    }
    Finish(std::move(bytes));
}

// One call takes at most one step, and further calls after the end change nothing. A request made
// by Start is first looked at by the next call, and a ticket takes precedence because the request
// has been consumed by the time one exists.
void BundleDownload::Advance() {
    if (done_) return;
    if (!started_) {
        Start();
        return;
    }
    if (ticket_) {
        TakeStoreResult();
        return;
    }
    if (!request_ || !request_->IsDone()) return;
    // Taken out of the member first: Finish may create a ticket, and from then on the ticket alone
    // describes the state.
    auto request = std::move(request_);
    request_.reset();
    if (request->IsHttpError())
        FailHttp(request->ErrorText());
    else if (request->IsNetworkError())
        FailNetwork(request->ErrorText());
    else
        Finish(request->TakeBody());
}

// Either the bytes or the source path is filled, never both; a source path tells the worker to
// read the file.
void BundleDownload::HandOver(std::string bytes, std::string sourcePath) {
    auto cache = cache_.lock();
    if (!cache) {
        FailNetwork("The bundle cache is gone");
        return;
    }
    std::string entry = cache->EntryPath(url_, hash_);
    // The folder is created once per cache and remembered, which spares a file-system call per
    // bundle until ClearAll resets it.
    if (!entry.empty() && !cache->folderMade_) {
        if (!CreateDirectories(cache->folder_)) {
            FailNetwork("Bundle " + LogExcerpt(url_) + " could not be stored in the bundle cache");
            return;
        }
        cache->folderMade_ = true;
    }
    ticket_ = std::make_shared<BundleStoreTicket>();
    cache->workers_->Submit(
        {ticket_, std::move(bytes), std::move(sourcePath), url_, hash_, check_, std::move(entry)});
}

void BundleDownload::TakeStoreResult() {
    auto cache = cache_.lock();
    if (!cache) {
        ticket_->cancelled = true;
        ticket_.reset();
        FailNetwork("The bundle cache is gone");
        return;
    }
    // This delivers the finished results of other downloads too, and theirs may have delivered
    // this one already. That is why the ticket's own flag is tested next.
    cache->DeliverStores();
    if (!ticket_->delivered) return;
    auto ticket = std::move(ticket_);
    switch (ticket->outcome) {
        case StoreOutcome::Stored:
            done_ = true;
            break;
        case StoreOutcome::Unreadable:
            FailNetwork(std::move(ticket->text));
            break;
        case StoreOutcome::Mismatch:
            FailContent(std::move(ticket->text));
            break;
        case StoreOutcome::NoArchive:
            // Ends without setting an HTTP, network or content error: the transfer worked and only
            // archiveError_ tells that the bytes are no archive. Finish treats the same case
            // alike.
            done_ = true;
            archiveError_ = std::move(ticket->text);
            Log::Error("Bundle " + LogExcerpt(url_) + " is no readable archive: " + archiveError_);
            break;
        case StoreOutcome::NotStored:
            Log::Warning("Bundle " + LogExcerpt(url_) +
                         " could not be stored in the bundle cache: " + ticket->text);
            FailNetwork("Bundle " + LogExcerpt(url_) + " could not be stored in the bundle cache");
            break;
    }
}

void BundleDownload::Finish(std::string bytes) {
    if (storeOnly_) {
        HandOver(std::move(bytes), {});
        return;
    }
    done_ = true;
    if (check_ == BundleHashCheck::Digest) {
        Hash128 actual = Md5(bytes);
        if (actual != hash_) {
            FailContent(MismatchText(url_, hash_, actual));
            return;
        }
    }
    std::string why;
    // Opens a copy because the archive takes over the string it is given, while Store below still
    // needs the bytes. Storing comes last so that content which does not open is never cached.
    auto archive = Archive::Open(std::string(bytes), &why);
    if (!archive) {
        archiveError_ = why;
        Log::Error("Bundle " + LogExcerpt(url_) + " is no readable archive: " + why);
        return;
    }
    if (auto cache = cache_.lock()) cache->Store(url_, hash_, bytes);
    archive_ = LoadedArchive::Open(std::move(archive), url_);
}

void BundleDownload::FailNetwork(std::string text) {
    done_ = true;
    networkError_ = true;
    errorText_ = std::move(text);
}

void BundleDownload::FailHttp(std::string text) {
    done_ = true;
    httpError_ = true;
    errorText_ = std::move(text);
}

void BundleDownload::FailContent(std::string text) {
    done_ = true;
    contentError_ = true;
    errorText_ = std::move(text);
}

bool BundleDownload::IsDone() {
    Advance();
    return done_;
}

bool BundleDownload::IsHttpError() {
    Advance();
    return httpError_;
}

bool BundleDownload::IsNetworkError() {
    Advance();
    return networkError_;
}

bool BundleDownload::IsContentError() {
    Advance();
    return contentError_;
}

const std::string& BundleDownload::ErrorText() {
    Advance();
    return errorText_;
}

float BundleDownload::DownloadProgress() {
    Advance();
    if (done_) return 1.0f;
    // The transfer is over once a ticket exists, so this reports 1 while the workers are still
    // busy; completion must be read from IsDone. Below, a request's value is clamped, so -1 gives
    // 0 and 1.2 gives 1.
    if (ticket_) return 1.0f;
    if (request_) {
        float p = request_->DownloadProgress();
        return p < 0 ? 0.0f : (p > 1 ? 1.0f : p);
    }
    return 0.0f;
}

std::shared_ptr<LoadedArchive> BundleDownload::TakeArchive() {
    Advance();
    // Hands over ownership: a second call returns null, as does a call on a download that is
    // unfinished, failed or store-only.
    return std::move(archive_);
}

void BundleDownload::Abort() {
    // A finished download keeps its result. An unfinished one ends as a network error, and setting
    // started_ below covers an abort before the first poll.
    if (done_) return;
    if (request_) {
        request_->Abort();
        request_.reset();
    }
    if (ticket_) {
        ticket_->cancelled = true;
        ticket_.reset();
    }
    started_ = true;
    FailNetwork("Request aborted");
}

void BundleDownload::Dispose() {
    Abort();
    // Drops an archive nobody has taken; one already handed out by TakeArchive stays with its
    // holder.
    archive_.reset();
}

}  // namespace platform
