/*
 * Runs HTTP transfers on libcurl's multi interface and reports them through shared request
 * objects. Start() wraps a new request in a Transfer and gives its easy handle to the multi
 * handle; Poll() then moves the data, and curl calls OnBody, OnHeader and OnProgress with that
 * Transfer. When curl reports an end, Finish() puts the request in its final state and Remove()
 * frees the curl side, while callers keep the request through their own shared_ptr. No lock guards
 * the transfer list or the requests, so client and requests belong on one thread.
 */
#include "platform/io/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace platform {

// ---- HttpRequest ----

void HttpRequest::Abort() {
    // A finished request keeps its outcome, so a late Abort() cannot turn a success into an error.
    // Otherwise the curl handle stays registered until the next Poll() sees IsAborted() and
    // removes it.
    if (done_) return;
    aborted_ = true;
    FinishNetworkError("Request aborted");
}

void HttpRequest::FinishOk() {
    done_ = true;
    // OnProgress reports nothing while the length is unknown, so such a response would otherwise
    // end at 0.
    progress_ = 1.0f;
}

void HttpRequest::FinishHttpError(std::string statusLine) {
    done_ = true;
    httpError_ = true;
    errorText_ = LogExcerpt(statusLine);  // the server's words, bounded: error texts end up in the log
}

void HttpRequest::FinishNetworkError(std::string errorText) {
    done_ = true;
    networkError_ = true;
    errorText_ = LogExcerpt(errorText);
}

HttpForm& HttpForm::AddText(std::string name, std::string value) {
    parts.push_back({std::move(name), std::move(value), false, {}, {}});
    return *this;
}

HttpForm& HttpForm::AddFile(std::string name, std::string bytes, std::string fileName,
                            std::string contentType) {
    parts.push_back({std::move(name), std::move(bytes), true, std::move(fileName), std::move(contentType)});
    return *this;
}

// ---- CurlHttpClient ----

struct CurlHttpClient::Transfer {
    // Raw curl resources without a destructor: Remove() frees them, or Start() itself when the
    // handle cannot be added.
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<const std::string> caBundle;  // kept alive while curl reads it
    std::string statusLine;
    std::uint64_t maxBodyBytes = 0;
    // Lets Finish() tell the size limit apart from other write errors.
    bool tooLarge = false;
    // curl writes here during the transfer, so the Transfer must not move in memory.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

std::once_flag g_curlInit;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CurlHttpClient::Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so the body never passes the limit: with a limit of 100 and 90
    // bytes held, a chunk of 10 is taken and one of 11 is refused whole.
    if (t->request->DownloadedBytes() + n > t->maxBodyBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->request->AppendBody(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CurlHttpClient::Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    // Every response (interim ones and redirects included) starts with its status line; the last one counts.
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // After a redirect, a 302 line is overwritten by the final response's line, which Finish()
        // uses as error text.
        t->statusLine = std::string(line);
    }
    return n;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<CurlHttpClient::Transfer*>(user);
    // curl gives a total of 0 while the length is unknown, which would divide by zero. With a
    // total, 50 of 200 bytes gives 0.25.
    if (dlTotal > 0) {
        t->request->SetProgress(std::min(1.0f, static_cast<float>(dlNow) / static_cast<float>(dlTotal)));
    }
    // Any other value here could make curl abort the transfer.
    return 0;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_) Log::Error("HTTP: cannot create the transfer engine; every request will fail");
}

CurlHttpClient::~CurlHttpClient() {
    // Unfinished requests are finished first, so a caller still holding one sees it done instead
    // of waiting forever. Remove() erases the entry, which ends the loop.
    while (!transfers_.empty()) {
        Transfer& t = *transfers_.back();
        if (!t.request->IsDone()) t.request->FinishNetworkError("Request aborted");
        Remove(t);
    }
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    // Freed after the transfers, whose easy handles point to this list.
    curl_slist_free_all(static_cast<curl_slist*>(connectTo_));
}

bool CurlHttpClient::AddConnectTo(std::string_view rule) {
    // At least three colons rather than exactly three, because IPv6 addresses bring colons of
    // their own.
    bool wellFormed = std::count(rule.begin(), rule.end(), ':') >= 3 &&
                      std::none_of(rule.begin(), rule.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (!wellFormed) {
        Log::Error("HTTP: connect-to rule \"" + LogExcerpt(rule) + "\" is not HOST:PORT:ADDR:PORT; ignored");
        return false;
    }
    // A failed append returns null and leaves the old list intact, so connectTo_ is replaced only
    // after the check.
    curl_slist* list = curl_slist_append(static_cast<curl_slist*>(connectTo_), std::string(rule).c_str());
    if (!list) return false;
    connectTo_ = list;
    return true;
}

bool CurlHttpClient::SetCaFile(const std::string& path) {
    std::string extra;
    if (!ReadFile(path, extra)) {
        Log::Error("HTTP: cannot read the CA file " + path + "; it is not trusted");
        return false;
    }
    if (extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        Log::Error("HTTP: the CA file " + path + " holds no PEM certificate; it is not trusted");
        return false;
    }
    // curl takes one CA bundle per request: the system's certificates followed by the extra ones.
    std::string bundle;
    if (FileExists(kSystemCaBundle)) {
        if (!ReadFile(kSystemCaBundle, bundle)) bundle.clear();
    } else {
        Log::Warning(std::string("HTTP: no system CA bundle at ") + kSystemCaBundle);
    }
    // Keeps the last END line and the first BEGIN line from running together.
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    bundle += extra;
    // Assigned last, so a failed call keeps the previous bundle. A second successful call replaces
    // the earlier extra file instead of adding to it.
    caBundle_ = std::move(bundle);
    return true;
}

std::shared_ptr<HttpRequest> CurlHttpClient::Get(std::string_view url, int timeoutSeconds) {
    return Start(url, timeoutSeconds, nullptr);
}

std::shared_ptr<HttpRequest> CurlHttpClient::PostForm(std::string_view url, const HttpForm& form,
                                                      int timeoutSeconds) {
    return Start(url, timeoutSeconds, &form);
}

std::shared_ptr<HttpRequest> CurlHttpClient::Start(std::string_view url, int timeoutSeconds,
                                                   const HttpForm* form) {
    auto request = std::make_shared<HttpRequest>(std::string(url));
    auto transfer = std::make_unique<Transfer>();
    Transfer& t = *transfer;
    t.request = request;
    t.maxBodyBytes = maxBodyBytes_;
    // The transfer gets its own copy, so a later SetCaFile() cannot change bytes curl is still
    // reading.
    if (!caBundle_.empty()) t.caBundle = std::make_shared<const std::string>(caBundle_);
    t.easy = multi_ ? curl_easy_init() : nullptr;
    // The caller still gets a request, already finished with an error, and never a null pointer.
    if (!t.easy) {
        request->FinishNetworkError("cannot create a transfer");
        Log::Error("HTTP: cannot create a transfer for " + LogExcerpt(request->Url()));
        return request;
    }
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, request->Url().c_str());
    // Poll() gets the Transfer back from this pointer when curl reports an end.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets have a setting of their own; this keeps a server from redirecting to
    // another scheme such as file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // curl calls the progress function only when this is switched off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    if (timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds) * 1000L);
    if (connectTo_) curl_easy_setopt(e, CURLOPT_CONNECT_TO, static_cast<curl_slist*>(connectTo_));
    if (t.caBundle) {
        // NOCOPY makes curl read straight from t.caBundle, which must outlive the handle. The blob
        // struct itself may be local, since curl copies it.
        curl_blob blob{const_cast<char*>(t.caBundle->data()), t.caBundle->size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (form) {
        t.mime = curl_mime_init(e);
        for (const auto& part : form->parts) {
            curl_mimepart* p = curl_mime_addpart(t.mime);
            curl_mime_name(p, part.name.c_str());
            // The explicit size keeps zero bytes in file contents. curl copies the data, so the
            // form need not outlive this call.
            curl_mime_data(p, part.value.data(), part.value.size());
            if (part.isFile) {
                curl_mime_filename(p, part.fileName.c_str());
                curl_mime_type(
                    p, part.contentType.empty() ? "application/octet-stream" : part.contentType.c_str());
            }
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
        // No "Expect: 100-continue" round trip before the body.
        t.headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    }
    CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    if (added != CURLM_OK) {
        request->FinishNetworkError(curl_multi_strerror(added));
        Log::Error("HTTP: cannot start " + LogExcerpt(request->Url()) + ": " + curl_multi_strerror(added));
        // This transfer never reaches transfers_, so Remove() will not see it and its curl
        // resources are freed here.
        curl_mime_free(t.mime);
        curl_slist_free_all(t.headers);
        curl_easy_cleanup(e);
        return request;
    }
    // Only the unique_ptr moves; the Transfer keeps its address, on which the pointers given to
    // curl depend.
    transfers_.push_back(std::move(transfer));
    return request;
}

void CurlHttpClient::Poll() {
    if (transfers_.empty()) return;
    // Aborted transfers go before curl runs, so no callback touches them again. Walking backwards
    // is needed because Remove() erases entry i and shifts only entries already visited.
    for (size_t i = transfers_.size(); i-- > 0;) {
        if (transfers_[i]->request->IsAborted()) Remove(*transfers_[i]);
    }
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK)
        Log::Error(std::string("HTTP: transfer engine failed: ") + curl_multi_strerror(code));
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        // The result is read before Remove(), because removing the handle invalidates msg.
        Finish(*t, msg->data.result);
        Remove(*t);
    }
}

void CurlHttpClient::Finish(Transfer& t, int curlCode) {
    HttpRequest& r = *t.request;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Stored for failed transfers too: a connection dropped in the middle of a 200 body keeps
    // status 200 beside its network error.
    r.SetStatus(status);
    if (curlCode == CURLE_OK) {
        // Any completed response below 400 counts as success, so a 304 ends in FinishOk().
        if (status >= 400) {
            r.FinishHttpError(t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine);
        } else {
            r.FinishOk();
        }
        return;
    }
    std::string text;
    // Tested first, because curl's own text would only mention a failed write.
    if (t.tooLarge) {
        text = "response larger than " + std::to_string(t.maxBodyBytes) + " bytes";
    } else if (t.errorBuffer[0]) {
        text = t.errorBuffer;
    } else {
        text = curl_easy_strerror(static_cast<CURLcode>(curlCode));
    }
    r.FinishNetworkError(std::move(text));
}

void CurlHttpClient::Remove(Transfer& t) {
    // The handle leaves the multi handle before it is cleaned up, and the form and headers it uses
    // go after it. Both free calls accept null, as for a GET.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    curl_mime_free(t.mime);
    curl_slist_free_all(t.headers);
    auto it =
        std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& p) { return p.get() == &t; });
    // Destroys t, so callers must not use the reference afterwards.
    if (it != transfers_.end()) transfers_.erase(it);
}

std::size_t CurlHttpClient::ActiveCount() const {
    // Counts instead of taking the size, because an aborted request is done at once but stays
    // listed until the next Poll().
    return static_cast<std::size_t>(std::count_if(transfers_.begin(), transfers_.end(),
                                                  [](const auto& t) { return !t->request->IsDone(); }));
}

}  // namespace platform
