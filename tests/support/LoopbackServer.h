#pragma once
// A test HTTP server on 127.0.0.1 with an ephemeral port, running on its own threads.
//
//   testsupport::LoopbackServer server(folder);     // serves folder: GET /a/b.bin -> folder/a/b.bin
//   ASSERT_TRUE(server.Start());
//   server.SetReply("/a/b.bin", {.status = 500});   // or {.delayMs = 2000}, {.closeMidBody = true}
//   auto req = client.Get(server.Url("/a/b.bin"));  // ... poll the client until done ...
//   auto seen = server.Requests();                  // every request, in arrival order
//
// Answers: a reply set for the request's (decoded) path, else the default reply (SetDefaultReply), decides.
// A reply with a status answers that status with its body (empty when it has none). Otherwise a body of
// the reply is answered with 200; else a GET serves the file (200, application/octet-stream) or answers
// 404 "Not Found", and any other method gets 200 with an empty body. Paths that would leave the folder get
// 404. Stop() (or the destructor) ends every delayed answer at once.
//
// Archive-server mode (EnableArchiveServer): a POST of a multipart form to PREFIX/upload_data_file.php with
// the text fields "gameName" and "accountPlatform" and the file field "archive" stores the file's bytes under
// (gameName, accountPlatform, file name) and answers 200 "ok" (400 when a field is missing); a GET of
// PREFIX/PRODUCT/PLATFORM/FILE (each segment percent-decoded on its own) serves the stored bytes, or 404. A
// reply set for the path (or a default reply) with a status or a body still decides: that is how a test
// makes the archive server fail.
//
// HTTPS: Options{.tls = true} makes a self-signed certificate (EC P-256) at Start() for 127.0.0.1 and
// Options::tlsNames; CertificatePem()/WriteCertificate() hand it to the client that should trust it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// One part of a multipart form as the server parsed it.
struct RecordedPart {
    std::string name;
    std::string fileName;     // empty for a text field
    std::string contentType;  // empty when the part has none
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent: path and query, still escaped
    std::string path;    // decoded
    std::string query;   // the escaped text after '?', empty when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                 // raw body; empty for a multipart form, whose parts are below
    std::vector<RecordedPart> parts;  // multipart form parts in wire order
    bool multipart = false;

    // The first header of that name (case-insensitive), empty when absent.
    std::string Header(std::string_view name) const;
};

struct Reply {
    int status = 0;                     // 0: the normal answer (see above)
    std::optional<std::string> body{};  // the body to answer (instead of the file for a GET)
    int delayMs = 0;                    // waits this long before answering
    bool closeMidBody = false;          // announces the full length, sends half of the body, drops the link
};

class LoopbackServer {
public:
    struct Options {
        bool tls = false;
        std::vector<std::string> tlsNames = {"localhost"};  // DNS names the certificate covers
        int threads = 32;                                   // the most requests answered at the same time
    };

    LoopbackServer();
    explicit LoopbackServer(std::string folder);
    LoopbackServer(std::string folder, Options options);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Start();
    void Stop();
    bool IsRunning() const;

    int Port() const;
    // "http://127.0.0.1:PORT" (https with TLS).
    std::string BaseUrl() const;
    // BaseUrl() + path (path starts with '/').
    std::string Url(std::string_view path) const;

    void SetFolder(std::string folder);
    void SetReply(std::string path, Reply reply);  // decoded path, e.g. "/dir/a b.bin"
    void SetDefaultReply(Reply reply);
    void ClearReplies();

    // Archive-server mode under a path prefix ("" or e.g. "/archive"); see above.
    void EnableArchiveServer(std::string prefix = "");
    // A stored archive file, nullopt when there is none.
    std::optional<std::string> ArchiveFile(const std::string& product, const std::string& platform,
                                           const std::string& fileName) const;
    void PutArchiveFile(const std::string& product, const std::string& platform, const std::string& fileName,
                        std::string content);

    std::vector<RecordedRequest> Requests() const;
    // Requests whose decoded path is this one.
    int CountRequests(std::string_view path) const;
    void ClearRequests();

    // The most requests that were being answered at one moment (from reading a request until its answer
    // is handed over, delay included).
    int PeakConcurrent() const;
    void ResetPeak();

    // The certificate in PEM (TLS only; empty otherwise).
    const std::string& CertificatePem() const;
    bool WriteCertificate(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
