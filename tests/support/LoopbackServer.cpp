/*
 * Answers HTTP requests from scripted replies, an in-memory archive store or a folder, and records
 * each one it handles. Start binds a port and runs the library's accept loop on a thread of its
 * own; the registered handlers all lead to Impl::Handle, which runs on pool threads. The test
 * changes replies and reads records through the public methods, under the mutex that Handle also
 * takes, so both can happen while the server runs. Stop wakes delayed answers and joins the
 * thread, but keeps the replies, records and stored archives for later reading or another Start.
 */
#include "tests/support/LoopbackServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/io/Files.h"

namespace testsupport {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// A self-signed certificate for 127.0.0.1 and the given names.
struct Credentials {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string pem;
    // Both free functions accept null, so credentials left half made by a failure can be destroyed
    // as well.
    ~Credentials() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

bool AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
    X509_EXTENSION_free(ext);
    return ok;
}

bool MakeCredentials(const std::vector<std::string>& names, Credentials& out) {
    out.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert) return false;
    X509* x = out.cert;
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial positive within its 8 bytes: a first byte of 0xF3
    // becomes 0x73.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(x, 2);
    // Validity starts an hour in the past, which tolerates a small clock difference, and ends 24
    // hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, out.key);
    X509_NAME* subject = X509_get_subject_name(x);
    std::string cn = names.empty() ? std::string("127.0.0.1") : names.front();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(x, subject);
    std::string san = "IP:127.0.0.1";
    for (const auto& n : names) san += ",DNS:" + n;
    if (!AddExtension(x, NID_subject_alt_name, san)) return false;
    if (!AddExtension(x, NID_basic_constraints, "critical,CA:TRUE")) return false;
    // The signature covers the names, dates, key and extensions, so it must come after all of them
    // are set.
    if (X509_sign(x, out.key, EVP_sha256()) <= 0) return false;
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the text is copied out before the BIO is freed.
    long len = BIO_get_mem_data(bio, &data);
    out.pem.assign(data, static_cast<size_t>(len));
    BIO_free(bio);
    return true;
}

// Reaches the listening socket, which the library keeps to itself.
template <class Base>
class ExposedServer : public Base {
public:
    using Base::Base;
    socket_t Socket() const { return this->svr_sock_; }
};

}  // namespace

// Returns a copy. A header sent with an empty value looks the same as a missing one.
std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (EqualsIgnoreCase(k, name)) return v;
    }
    return {};
}

// The mutex guards what handlers share with the test: `stopped`, the folder, the replies, the
// recorded requests and the archive fields. The counters and `listenEnded` are atomic instead. The
// options, server, thread, port and credentials are used without the lock, so Start and Stop must
// not run at the same time as each other.
struct LoopbackServer::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    std::unique_ptr<Credentials> credentials;

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::string folder;
    std::map<std::string, Reply, std::less<>> replies;
    Reply defaultReply;
    std::vector<RecordedRequest> requests;
    bool archiveServer = false;
    std::string archivePrefix;
    std::map<std::string, std::string, std::less<>> archiveFiles;  // by ArchiveFileKey

    // Answers an archive-server request; false when the request is not one.
    bool ArchiveAnswer(const RecordedRequest& record, int& status, std::string& body);

    // Set by the server thread when its accept loop returns, so Start does not wait forever for a
    // loop that ended at once.
    std::atomic<bool> listenEnded{false};
    std::atomic<int> inFlight{0};
    std::atomic<int> peak{0};

    void Handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
};

namespace {

// The line break between the fields keeps ("ab", "c") and ("a", "bc") from sharing a key.
std::string ArchiveFileKey(const std::string& product, const std::string& platform, const std::string& file) {
    return product + '\n' + platform + '\n' + file;
}

// The pointer leads into `record` and is valid only as long as that is; the first part of the name
// wins.
const RecordedPart* FindPart(const RecordedRequest& record, std::string_view name) {
    for (const auto& part : record.parts)
        if (part.name == name) return &part;
    return nullptr;
}

}  // namespace

// Once enabled, this claims each GET below the prefix, giving 404 for an unknown file. With an
// empty prefix that covers every path starting with "/", so the folder is not consulted for them.
bool LoopbackServer::Impl::ArchiveAnswer(const RecordedRequest& record, int& status, std::string& body) {
    std::string prefix;
    {
        // The lock is held only to copy the prefix. The mutex is not recursive, and the branches
        // below take it again.
        std::lock_guard lock(mutex);
        if (!archiveServer) return false;
        prefix = archivePrefix;
    }
    if (record.method == "POST" && record.path == prefix + "/upload_data_file.php") {
        const auto* product = FindPart(record, "gameName");
        const auto* platform = FindPart(record, "accountPlatform");
        const auto* archive = FindPart(record, "archive");
        // The product and platform must have text and the archive a file name, but the archive's
        // content may be empty.
        if (!product || !platform || !archive || archive->fileName.empty() || product->content.empty() ||
            platform->content.empty()) {
            status = 400;
            body = "missing field";
            return true;
        }
        std::lock_guard lock(mutex);
        archiveFiles[ArchiveFileKey(product->content, platform->content, archive->fileName)] =
            archive->content;
        status = 200;
        body = "ok";
        return true;
    }
    if (record.method != "GET") return false;
    // The escaped path, split before decoding so an escaped "/" stays inside its segment.
    std::string raw = record.target.substr(0, record.target.find('?'));
    // The slash is part of the comparison, so the prefix "/archive" does not claim "/archives/x".
    if (raw.compare(0, prefix.size() + 1, prefix + "/") != 0) return false;
    raw.erase(0, prefix.size() + 1);
    std::vector<std::string> segments;
    for (size_t start = 0;;) {
        size_t slash = raw.find('/', start);
        // Below "/archive", "a%2Fb/pc/f.bin" gives "a/b", "pc" and "f.bin"; the false leaves '+'
        // as it is. For the last segment the huge length is cut to what remains.
        segments.push_back(httplib::detail::decode_url(raw.substr(start, slash - start), false));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    status = 404;
    body = "Not Found";
    // A trailing slash adds an empty fourth segment and so ends in 404.
    if (segments.size() != 3) return true;
    std::lock_guard lock(mutex);
    auto it = archiveFiles.find(ArchiveFileKey(segments[0], segments[1], segments[2]));
    if (it != archiveFiles.end()) {
        status = 200;
        body = it->second;
    }
    return true;
}

// Records the request, copies the matching reply, waits out its delay, then picks the answer.
// `reader` is null for the methods registered without a body reader.
void LoopbackServer::Impl::Handle(const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader* reader) {
    int now = ++inFlight;
    int seen = peak.load();
    // A failed exchange reloads `seen`. If this request is the 5th and another thread has just
    // stored 6, the loop ends and the 6 stays.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }

    RecordedRequest record;
    record.method = req.method;
    record.target = req.target;
    record.path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos) record.query = req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers) record.headers.emplace_back(k, v);
    if (reader) {
        // With a reader the library leaves the body unread, so it must be pulled in here. For a
        // form, the first callback opens a part and the second appends its content, possibly in
        // several pieces.
        if (req.is_multipart_form_data()) {
            record.multipart = true;
            (*reader)(
                [&](const httplib::MultipartFormData& part) {
                    record.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t n) {
                    record.parts.back().content.append(data, n);
                    return true;
                });
        } else {
            (*reader)([&](const char* data, size_t n) {
                record.body.append(data, n);
                return true;
            });
        }
    } else {
        record.body = req.body;
    }

    Reply reply;
    std::string root;
    {
        std::lock_guard lock(mutex);
        // Recording comes before the delay, so a test can see a request whose answer is still held
        // back. The reply is copied, so later changes do not affect this request.
        requests.push_back(record);
        auto it = replies.find(req.path);
        reply = it != replies.end() ? it->second : defaultReply;
        root = folder;
    }
    if (reply.delayMs > 0) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so other requests go on meanwhile. The predicate also
        // catches a stop made before the wait began.
        stopping.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return stopped; });
    }

    int status = 200;
    std::string body;
    // The order matters: a reply with a status or a body is decided before ArchiveAnswer runs, so
    // an upload made to fail that way is not stored.
    if (reply.status != 0) {
        status = reply.status;
    } else if (!reply.body && ArchiveAnswer(record, status, body)) {
        // answered by the archive server
    } else if (req.method == "GET" && !reply.body) {
        std::string relative = req.path.size() > 1 ? req.path.substr(1) : std::string();
        std::string path = platform::JoinPath(root, relative);
        // An empty root serves no files, and the name is checked before the file system is
        // touched.
        if (!root.empty() && platform::IsSafeRelativeName(relative) && platform::FileExists(path)) {
            body = platform::ReadFile(path).value_or(std::string());
        } else {
            status = 404;
            body = "Not Found";
        }
    }
    if (reply.body) body = *reply.body;
    res.status = status;

    if (reply.closeMidBody) {
        // A body of 0 or 1 bytes has no half to send, so a filler of 4096 bytes stands in and 2048
        // of them go out.
        if (body.size() < 2) body.assign(4096, 'x');
        // The library calls the provider after this method has returned, so the body needs shared
        // ownership to outlive it.
        auto shared = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(shared->size(), "application/octet-stream",
                                 [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                     size_t half = shared->size() / 2;
                                     if (offset < half) sink.write(shared->data() + offset, half - offset);
                                     return false;  // stops here: the connection is dropped mid-body
                                 });
    } else {
        res.set_content(body, "application/octet-stream");
    }
    --inFlight;
}

LoopbackServer::LoopbackServer() : LoopbackServer(std::string(), Options{}) {}
LoopbackServer::LoopbackServer(std::string folder) : LoopbackServer(std::move(folder), Options{}) {}
LoopbackServer::LoopbackServer(std::string folder, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->folder = std::move(folder);
    impl_->options = std::move(options);
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

// Returns false if a server already exists. After Stop it can be called again: it binds anew, so
// the port may differ and URLs must be fetched again.
bool LoopbackServer::Start() {
    Impl& m = *impl_;
    if (m.server) return false;
    if (m.options.tls) {
        // Each TLS start makes a new key and certificate, so a client must be given the PEM again
        // after a restart.
        m.credentials = std::make_unique<Credentials>();
        if (!MakeCredentials(m.options.tlsNames, *m.credentials)) return false;
        // The concrete type must match the cast used below to reach the socket; both are chosen by
        // options.tls.
        m.server =
            std::make_unique<ExposedServer<httplib::SSLServer>>(m.credentials->cert, m.credentials->key);
    } else {
        m.server = std::make_unique<ExposedServer<httplib::Server>>();
    }
    if (!m.server->is_valid()) {
        m.server.reset();
        return false;
    }
    {
        std::lock_guard lock(m.mutex);
        // Without this reset, delayed answers after a restart would return at once.
        m.stopped = false;
    }
    // Zero or a negative count still gives one worker, since a pool without threads would answer
    // nothing.
    int threads = std::max(1, m.options.threads);
    m.server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Idle keep-alive connections hold a thread each; let them go soon so Stop() is quick.
    m.server->set_keep_alive_timeout(1);
    m.server->set_tcp_nodelay(true);
    Impl* impl = &m;
    auto plain = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Handle(req, res, nullptr);
    };
    auto withBody = [impl](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) { impl->Handle(req, res, &reader); };
    m.server->Get(".*", plain);
    m.server->Delete(".*", plain);
    m.server->Options(".*", plain);
    m.server->Post(".*", withBody);
    m.server->Put(".*", withBody);
    m.server->Patch(".*", withBody);
    // The system picks a free port, and it is bound before the thread starts, so the port is known
    // when Start returns.
    m.port = m.server->bind_to_any_port("127.0.0.1");
    if (m.port <= 0) {
        m.server.reset();
        m.port = -1;
        return false;
    }
    // The library listens with a backlog of 5: a burst of connections beyond that loses its SYNs and waits
    // a second for the retry. Listening again only raises the backlog.
    socket_t sock = m.options.tls ? static_cast<ExposedServer<httplib::SSLServer>&>(*m.server).Socket()
                                  : static_cast<ExposedServer<httplib::Server>&>(*m.server).Socket();
    ::listen(sock, SOMAXCONN);
    // Must be cleared before the thread starts, or it could wipe out the thread's own signal.
    m.listenEnded = false;
    m.thread = std::thread([impl] {
        impl->server->listen_after_bind();
        impl->listenEnded = true;
    });
    // stop() does nothing until the accept loop runs, so a quick Stop() would hang without this wait.
    while (!m.server->is_running() && !m.listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m.server->is_running()) {
        Stop();
        return false;
    }
    return true;
}

// Does nothing without a server, so the destructor may call it after an explicit Stop. Delayed
// handlers are woken before the join, which would otherwise last until their delays ran out.
void LoopbackServer::Stop() {
    Impl& m = *impl_;
    if (!m.server) return;
    {
        // Setting the flag under the mutex keeps a handler that is just about to wait from missing
        // the wake-up.
        std::lock_guard lock(m.mutex);
        m.stopped = true;
    }
    m.stopping.notify_all();
    m.server->stop();
    if (m.thread.joinable()) m.thread.join();
    // The server is destroyed only after the join, because the thread is still inside its accept
    // loop until then.
    m.server.reset();
}

bool LoopbackServer::IsRunning() const {
    return impl_->server != nullptr;
}

// -1 until a port is bound; Stop leaves the last port in place.
int LoopbackServer::Port() const {
    return impl_->port;
}

std::string LoopbackServer::BaseUrl() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string LoopbackServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

void LoopbackServer::SetFolder(std::string folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->folder = std::move(folder);
}

// Replaces an earlier reply for the path. The match is exact and ignores the query, so "/a" also
// answers "/a?x=1".
void LoopbackServer::SetReply(std::string path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.insert_or_assign(std::move(path), std::move(reply));
}

void LoopbackServer::SetDefaultReply(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->defaultReply = std::move(reply);
}

// Leaves the folder, the archive store and the recorded requests alone.
void LoopbackServer::ClearReplies() {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.clear();
    impl_->defaultReply = Reply{};
}

// Trailing slashes are dropped because the matching adds its own: "/archive/" becomes "/archive",
// and "/" becomes the empty prefix.
void LoopbackServer::EnableArchiveServer(std::string prefix) {
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    std::lock_guard lock(impl_->mutex);
    impl_->archiveServer = true;
    impl_->archivePrefix = std::move(prefix);
}

std::optional<std::string> LoopbackServer::ArchiveFile(const std::string& product,
                                                       const std::string& platform,
                                                       const std::string& fileName) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->archiveFiles.find(ArchiveFileKey(product, platform, fileName));
    if (it == impl_->archiveFiles.end()) return std::nullopt;
    return it->second;
}

// Uses the same key as an upload, so a GET serves the content as if it had been posted.
void LoopbackServer::PutArchiveFile(const std::string& product, const std::string& platform,
                                    const std::string& fileName, std::string content) {
    std::lock_guard lock(impl_->mutex);
    impl_->archiveFiles[ArchiveFileKey(product, platform, fileName)] = std::move(content);
}

// Returns a copy, so the caller can walk it while new requests arrive.
std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

int LoopbackServer::CountRequests(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                          [&](const RecordedRequest& r) { return r.path == path; }));
}

void LoopbackServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

int LoopbackServer::PeakConcurrent() const {
    return impl_->peak.load();
}

// Restarts from the requests in progress, not from zero, since those still count towards the next
// peak.
void LoopbackServer::ResetPeak() {
    impl_->peak.store(impl_->inFlight.load());
}

// The reference leads into the current credentials and ends with them at the next TLS start; copy
// the text to keep it longer.
const std::string& LoopbackServer::CertificatePem() const {
    static const std::string none;
    return impl_->credentials ? impl_->credentials->pem : none;
}

// Without a certificate nothing is written and the result is false.
bool LoopbackServer::WriteCertificate(const std::string& path) const {
    return !CertificatePem().empty() && platform::WriteFile(path, CertificatePem());
}

}  // namespace testsupport
