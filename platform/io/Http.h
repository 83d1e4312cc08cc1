#pragma once
// HTTP: asynchronous requests driven by Poll() from the main thread (once per frame), nothing blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One transfer. Callers read it; the client that created it fills it in during Poll().
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    const std::string& Url() const { return url_; }
    bool IsDone() const { return done_; }
    // Done with a response whose status is 400 or above.
    bool IsHttpError() const { return httpError_; }
    // Done without a (complete) response: refused or dropped connection, time-out, TLS failure, abort.
    bool IsNetworkError() const { return networkError_; }
    bool IsError() const { return httpError_ || networkError_; }
    // The response's status code; 0 while none has arrived (and after a network error before one).
    long StatusCode() const { return status_; }
    // Empty on success; the status line ("HTTP/1.1 404 Not Found") for an HTTP error, the cause otherwise.
    const std::string& ErrorText() const { return errorText_; }
    // The response body as received (kept for HTTP errors too).
    const std::string& Body() const { return body_; }
    // Moves the body out (it reads empty afterwards), for a caller that keeps it.
    std::string TakeBody() { return std::move(body_); }
    // 0..1; 1 once done successfully. Without a known length it stays 0 until then.
    float DownloadProgress() const { return progress_; }
    std::uint64_t DownloadedBytes() const { return body_.size(); }

    // Stops the transfer: the request is done at once with a network error "Request aborted".
    // Nothing happens when it is already done.
    void Abort();
    bool IsAborted() const { return aborted_; }

    // ---- for the client implementations ----
    void AppendBody(const char* data, std::size_t size) { body_.append(data, size); }
    void SetStatus(long status) { status_ = status; }
    void SetProgress(float progress) { progress_ = progress; }
    void FinishOk();
    void FinishHttpError(std::string statusLine);
    void FinishNetworkError(std::string errorText);

private:
    std::string url_;
    std::string body_;
    std::string errorText_;
    long status_ = 0;
    float progress_ = 0.0f;
    bool done_ = false;
    bool httpError_ = false;
    bool networkError_ = false;
    bool aborted_ = false;
};

// A multipart form: its parts go on the wire in the order they were added.
struct HttpForm {
    struct Part {
        std::string name;
        std::string value;  // text, or the file's bytes
        bool isFile = false;
        std::string fileName;
        std::string contentType;
    };
    std::vector<Part> parts;

    HttpForm& AddText(std::string name, std::string value);
    HttpForm& AddFile(std::string name, std::string bytes, std::string fileName,
                      std::string contentType = "application/octet-stream");
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // timeoutSeconds bounds the whole request; 0 means none.
    virtual std::shared_ptr<HttpRequest> Get(std::string_view url, int timeoutSeconds = 0) = 0;
    virtual std::shared_ptr<HttpRequest> PostForm(std::string_view url, const HttpForm& form,
                                                  int timeoutSeconds = 0) = 0;

    // Advances every transfer without blocking and finishes those that ended. Requests are started by the
    // first Poll() after their creation.
    virtual void Poll() = 0;
    // Requests created and not yet finished.
    virtual std::size_t ActiveCount() const = 0;
};

// libcurl (multi interface). Only http and https, TLS peers always verified, redirects followed (at most 10).
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::shared_ptr<HttpRequest> Get(std::string_view url, int timeoutSeconds = 0) override;
    std::shared_ptr<HttpRequest> PostForm(std::string_view url, const HttpForm& form,
                                          int timeoutSeconds = 0) override;
    void Poll() override;
    std::size_t ActiveCount() const override;

    // Routes connections for HOST:PORT to ADDR:PORT ("HOST:PORT:ADDR:PORT", curl's connect-to form) while
    // the URL, the Host header and the TLS name stay HOST. Applies to requests created afterwards.
    bool AddConnectTo(std::string_view rule);
    // Trusts the certificates of a PEM file in addition to the system's. False (logged) when it cannot be
    // read or holds no certificate. Applies to requests created afterwards.
    bool SetCaFile(const std::string& path);
    // Responses longer than this fail with a network error (default 512 MiB).
    void SetMaxBodyBytes(std::uint64_t bytes) { maxBodyBytes_ = bytes; }

    static constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

    struct Transfer;  // one curl transfer (opaque; named here for curl's callbacks)

private:
    std::shared_ptr<HttpRequest> Start(std::string_view url, int timeoutSeconds, const HttpForm* form);
    void Finish(Transfer& transfer, int curlCode);
    void Remove(Transfer& transfer);

    void* multi_ = nullptr;      // CURLM*
    void* connectTo_ = nullptr;  // curl_slist*
    std::string caBundle_;       // system + extra certificates, PEM; empty: curl's default
    std::uint64_t maxBodyBytes_ = 512ull << 20;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace platform
