#include "platform/assets/BundleCache.h"

#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"

namespace platform {
namespace {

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

}  // namespace

// ---- cache ----

std::shared_ptr<BundleCache> BundleCache::Create(std::string folder, std::shared_ptr<HttpClient> http) {
    std::shared_ptr<BundleCache> cache(new BundleCache());
    cache->folder_ = std::move(folder);
    cache->http_ = std::move(http);
    return cache;
}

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
    if (folder_.empty() || !DirectoryExists(folder_)) return true;
    if (DeleteDirectory(folder_)) return true;
    Log::Error("The bundle cache " + folder_ + " could not be emptied");
    return false;
}

bool BundleCache::ReadEntry(std::string_view url, const Hash128& hash, BundleHashCheck check,
                            std::string& bytes) {
    std::string path = EntryPath(url, hash);
    if (path.empty() || !FileExists(path)) return false;
    if (!ReadFile(path, bytes)) return false;
    if (check == BundleHashCheck::Digest && Md5(bytes) != hash) {
        Log::Warning("Cached bundle " + LogExcerpt(url) + " no longer matches its hash; it is fetched again");
        DeleteFile(path);
        return false;
    }
    return true;
}

void BundleCache::Store(std::string_view url, const Hash128& hash, std::string_view bytes) {
    std::string path = EntryPath(url, hash);
    if (path.empty()) return;
    if (!CreateDirectories(folder_) || !WriteFileAtomic(path, bytes))
        Log::Warning("Bundle " + LogExcerpt(url) + " could not be stored in the bundle cache");
}

std::shared_ptr<BundleDownload> BundleCache::Download(std::string_view url, const Hash128& hash,
                                                      BundleHashCheck check) {
    std::shared_ptr<BundleDownload> download(new BundleDownload(*this, std::string(url), hash, check));
    if (!IsAcceptableUrl(url)) {
        download->started_ = true;
        download->FailNetwork("Refused unsafe bundle URL " + LogExcerpt(url));
    }
    return download;
}

// ---- download ----

BundleDownload::BundleDownload(BundleCache& cache, std::string url, const Hash128& hash,
                               BundleHashCheck check)
    : cache_(cache.weak_from_this()), url_(std::move(url)), hash_(hash), check_(check) {}

BundleDownload::~BundleDownload() {
    if (request_ && !request_->IsDone()) request_->Abort();
}

void BundleDownload::Start() {
    started_ = true;
    auto cache = cache_.lock();
    if (!cache) {
        FailNetwork("The bundle cache is gone");
        return;
    }
    std::string bytes;
    if (cache->ReadEntry(url_, hash_, check_, bytes)) {
        std::string why;
        if (auto archive = Archive::Open(std::move(bytes), &why)) {
            fromCache_ = true;
            archive_ = LoadedArchive::Open(std::move(archive), url_);
            done_ = true;
            return;
        }
        Log::Warning("Cached bundle " + LogExcerpt(url_) + " does not open (" + why +
                     "); it is fetched again");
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

void BundleDownload::Advance() {
    if (done_) return;
    if (!started_) {
        Start();
        return;
    }
    if (!request_ || !request_->IsDone()) return;
    auto request = std::move(request_);
    request_.reset();
    if (request->IsHttpError())
        FailHttp(request->ErrorText());
    else if (request->IsNetworkError())
        FailNetwork(request->ErrorText());
    else
        Finish(request->Body());
}

void BundleDownload::Finish(std::string bytes) {
    done_ = true;
    if (check_ == BundleHashCheck::Digest) {
        Hash128 actual = Md5(bytes);
        if (actual != hash_) {
            FailContent("Bundle " + LogExcerpt(url_) + " does not match its hash: expected " +
                        HexString(hash_, false) + ", got " + HexString(actual, false));
            return;
        }
    }
    std::string why;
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
    if (request_) {
        float p = request_->DownloadProgress();
        return p < 0 ? 0.0f : (p > 1 ? 1.0f : p);
    }
    return 0.0f;
}

std::shared_ptr<LoadedArchive> BundleDownload::TakeArchive() {
    Advance();
    return std::move(archive_);
}

void BundleDownload::Abort() {
    if (done_) return;
    if (request_) {
        request_->Abort();
        request_.reset();
    }
    started_ = true;
    FailNetwork("Request aborted");
}

void BundleDownload::Dispose() {
    Abort();
    archive_.reset();
}

}  // namespace platform
