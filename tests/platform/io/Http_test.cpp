/*
 * Runs CurlHttpClient against LoopbackServer instances on this machine, so the tests need no
 * outside network. Get and PostForm hand out a shared request whose transfer starts with polling;
 * a test polls until it is done, then reads status, body and error text from it and often compares
 * them with what the server recorded. Outcomes fall into three kinds: success, an HTTP error that
 * came with a response, and a network error without an acceptable one. Most failures are staged by
 * canned replies, which the server looks up by path.
 */
#include "platform/io/Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/UrlEscape.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"

namespace platform {
namespace {

using testsupport::LoopbackServer;
using testsupport::Reply;

// Bytes that trip up text handling: NUL, CR/LF, a boundary-like line, every byte value.
std::string BinaryBytes(size_t size) {
    // This start takes 14 bytes and the NUL one more, so a size below 15 still yields 15 bytes.
    std::string bytes = "\r\n--boundary\r\n";
    bytes += '\0';
    // Because 7 is odd, the formula passes through all 256 byte values before it repeats: i = 0
    // gives 3, i = 1 gives 10, i = 36 gives 255 and i = 37 wraps to 6. From a size of 271 on, the
    // result holds every value.
    for (size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// Gives a test a folder, a running server that serves it and a client. gtest builds a new fixture
// object per test, so canned replies, size limits and recorded requests do not carry over.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        Log::AddSink(log_);
        ASSERT_TRUE(server_.Start());
    }
    void TearDown() override { Log::RemoveSink(log_); }

    // Polls like the frame loop does until the requests are done (bounded so a fault cannot hang the suite).
    void PollUntilDone(CurlHttpClient& client, const std::vector<std::shared_ptr<HttpRequest>>& requests) {
        // The steady clock ignores changes to the system time, so the bound stays at 30 seconds.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto all_done = [&] {
            for (auto& r : requests) {
                if (!r->IsDone()) return false;
            }
            return true;
        };
        while (!all_done() && std::chrono::steady_clock::now() < give_up) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal assertion in a helper leaves only the helper, so after a time-out the calling
        // test still goes on to its own checks.
        ASSERT_TRUE(all_done()) << "requests did not finish";
    }
    void PollUntilDone(CurlHttpClient& client, const std::shared_ptr<HttpRequest>& request) {
        PollUntilDone(client, std::vector<std::shared_ptr<HttpRequest>>{request});
    }

    // Declaration order matters: server_ is built from the path of dir_, so dir_ must come first.
    // Destruction runs the other way, which ends the client before the server and removes the
    // folder last.
    testing_support::TempDir dir_;
    std::shared_ptr<CaptureLogSink> log_ = std::make_shared<CaptureLogSink>();
    LoopbackServer server_{dir_.path().string()};
    CurlHttpClient client_;
};

TEST_F(HttpTest, GetDeliversTheBodyBytesAndFullProgress) {
    // libcurl hands a body over in pieces, by default of at most 16 KiB, so 300 KiB has to be put
    // together from many of them.
    std::string bytes = BinaryBytes(300 * 1024);
    ASSERT_TRUE(CreateDirectories(dir_ / "sub"));
    ASSERT_TRUE(WriteFile(dir_ / "sub/data.bin", bytes));
    auto request = client_.Get(server_.Url("/sub/data.bin"));
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(server_.Requests().size(), 0u) << "nothing is sent before the first poll";
    PollUntilDone(client_, request);
    EXPECT_FALSE(request->IsError()) << request->ErrorText();
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->ErrorText(), "");
    EXPECT_EQ(request->Body(), bytes);
    EXPECT_FLOAT_EQ(request->DownloadProgress(), 1.0f);
    // A finished request no longer counts as active, yet its result stays readable through the
    // shared pointer.
    EXPECT_EQ(client_.ActiveCount(), 0u);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].method, "GET");
}

// Two paths are answered from the folder, one with a file and one without, the others by canned
// replies. An HTTP error still delivers its body and is not a network error as well.
TEST_F(HttpTest, StatusCodesFromFourHundredOnAreHttpErrors) {
    ASSERT_TRUE(WriteFile(dir_ / "present.bin", "content"));
    server_.SetReply("/server-error", {.status = 500, .body = "broken"});
    server_.SetReply("/teapot", {.status = 418});
    server_.SetReply("/no-content", {.status = 204});
    struct Case {
        const char* path;
        long status;
        bool httpError;
        const char* body;
    } cases[] = {
        {"/present.bin", 200, false, "content"}, {"/absent.bin", 404, true, "Not Found"},
        {"/server-error", 500, true, "broken"},  {"/teapot", 418, true, ""},
        {"/no-content", 204, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = client_.Get(server_.Url(c.path));
        PollUntilDone(client_, request);
        EXPECT_EQ(request->StatusCode(), c.status);
        EXPECT_EQ(request->IsHttpError(), c.httpError);
        EXPECT_FALSE(request->IsNetworkError());
        EXPECT_EQ(request->Body(), c.body);
        // Only the number has to appear in the text, such as "404"; the wording around it is free.
        if (c.httpError) {
            EXPECT_NE(request->ErrorText().find(std::to_string(c.status)), std::string::npos)
                << request->ErrorText();
        } else {
            EXPECT_EQ(request->ErrorText(), "");
        }
    }
}

TEST_F(HttpTest, FailuresWithoutACompleteResponseAreNetworkErrors) {
    // Starting and then stopping a server yields a port that was just in use and is now closed, so
    // the connection is refused without guessing a port number.
    LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    std::string closedUrl = closed.Url("/x");
    closed.Stop();  // nothing listens on that port any more

    ASSERT_TRUE(WriteFile(dir_ / "big.bin", BinaryBytes(64 * 1024)));
    // The reply waits 5000 ms, well past the limit of 1 that its row passes to Get.
    server_.SetReply("/slow", {.body = "late", .delayMs = 5000});
    // The transfer begins but the server cuts the connection partway. A partial body must end as a
    // network error, whatever status line came with it.
    server_.SetReply("/big.bin", {.closeMidBody = true});

    // libcurl itself can read file URLs, so the last row shows that the client narrows the allowed
    // schemes.
    struct Case {
        const char* name;
        std::string url;
        int timeout;
    } cases[] = {
        {"refused connection", closedUrl, 0},
        {"time-out", server_.Url("/slow"), 1},
        {"dropped mid-body", server_.Url("/big.bin"), 0},
        {"scheme other than http", "file:///etc/hostname", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = client_.Get(c.url, c.timeout);
        PollUntilDone(client_, request);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_FALSE(request->IsHttpError());
        EXPECT_FALSE(request->ErrorText().empty());
        EXPECT_LT(request->DownloadProgress(), 1.0f);
    }
}

TEST_F(HttpTest, AbortFinishesTheRequestAtOnceAndDropsTheTransfer) {
    server_.SetReply("/slow", {.delayMs = 5000});
    auto request = client_.Get(server_.Url("/slow"));
    // One poll hands the transfer to curl, so Abort acts on a request in progress and not just on
    // a queued one.
    client_.Poll();
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->ErrorText(), "Request aborted");
    EXPECT_EQ(client_.ActiveCount(), 0u);
    // Polling again must not revive the dropped transfer or change its outcome.
    client_.Poll();
    EXPECT_TRUE(request->IsNetworkError());
}

TEST_F(HttpTest, MultipartPostSendsThePartsInOrder) {
    // The file content includes a boundary-like line, CR/LF and a NUL. The "after" part behind it
    // arrives intact only if none of these ends the file part early.
    std::string archive = BinaryBytes(5000);
    HttpForm form;
    form.AddText("gameName", "弓箭 game")
        .AddText("accountPlatform", "wx")
        .AddFile("archive", archive, "0123ABCD.es3", "application/octet-stream")
        .AddText("after", "last");
    server_.SetReply("/upload", {.body = "stored"});
    auto request = client_.PostForm(server_.Url("/upload"), form);
    PollUntilDone(client_, request);
    EXPECT_FALSE(request->IsError()) << request->ErrorText();
    EXPECT_EQ(request->Body(), "stored");

    auto seen = server_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const auto& r = seen[0];
    EXPECT_EQ(r.method, "POST");
    // The boundary differs from request to request, so only the text before it is compared.
    EXPECT_EQ(r.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u)
        << r.Header("Content-Type");
    // For larger posts libcurl can add "Expect: 100-continue" and hold the body back until the
    // server answers. The request has to go out without that header.
    EXPECT_EQ(r.Header("Expect"), "");
    ASSERT_EQ(r.parts.size(), 4u);
    struct Expected {
        const char* name;
        std::string content;
        const char* fileName;
        const char* contentType;
    } expected[] = {
        {"gameName", "弓箭 game", "", ""},
        {"accountPlatform", "wx", "", ""},
        {"archive", archive, "0123ABCD.es3", "application/octet-stream"},
        {"after", "last", "", ""},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(r.parts[i].name, expected[i].name);
        EXPECT_EQ(r.parts[i].content, expected[i].content);
        EXPECT_EQ(r.parts[i].fileName, expected[i].fileName);
        EXPECT_EQ(r.parts[i].contentType, expected[i].contentType);
    }
}

TEST_F(HttpTest, ManyRequestsRunAtTheSameTime) {
    // One after another, twenty replies of 300 ms would take 6 seconds. The peak check below asks
    // only for some overlap, since the exact number depends on thread timing.
    server_.SetDefaultReply({.body = "ok", .delayMs = 300});
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 20; ++i) requests.push_back(client_.Get(server_.Url("/file" + std::to_string(i))));
    EXPECT_EQ(client_.ActiveCount(), 20u);
    PollUntilDone(client_, requests);
    for (auto& r : requests) EXPECT_EQ(r->Body(), "ok");
    EXPECT_GT(server_.PeakConcurrent(), 1);
    EXPECT_EQ(server_.Requests().size(), 20u);
}

TEST_F(HttpTest, ConnectToRoutesAHostNameToTheLoopbackServer) {
    ASSERT_TRUE(WriteFile(dir_ / "config.ini", "CDN=x"));
    // A rule reads host:port:target host:target port. It changes only where the connection goes;
    // the URL keeps its name, so the Host header checked below shows the original host, without a
    // port because 80 is the default for http.
    ASSERT_TRUE(client_.AddConnectTo("content.example.test:80:127.0.0.1:" + std::to_string(server_.Port())));
    EXPECT_FALSE(client_.AddConnectTo("not a rule"));
    auto request = client_.Get("http://content.example.test/config.ini");
    PollUntilDone(client_, request);
    EXPECT_FALSE(request->IsError()) << request->ErrorText();
    EXPECT_EQ(request->Body(), "CDN=x");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].Header("Host"), "content.example.test");
}

TEST_F(HttpTest, AnEscapedUrlReachesAFileWithSpacesAndChineseInItsName) {
    ASSERT_TRUE(CreateDirectories(dir_ / "my folder"));
    ASSERT_TRUE(WriteFile(dir_ / "my folder/弓 箭.bin", "arrow"));
    auto request = client_.Get(EscapeUrl(server_.Url("/my folder/弓 箭.bin")));
    PollUntilDone(client_, request);
    EXPECT_FALSE(request->IsError()) << request->ErrorText();
    EXPECT_EQ(request->Body(), "arrow");
    ASSERT_EQ(server_.Requests().size(), 1u);
    // The recorded target is the raw, still escaped one. A space becomes %20 and 弓 its three UTF-8
    // bytes E5 BC 93, while the slashes stay as separators.
    EXPECT_EQ(server_.Requests()[0].target, "/my%20folder/%E5%BC%93%20%E7%AE%AD.bin");
}

TEST_F(HttpTest, ResponsesBeyondTheSizeLimitFail) {
    ASSERT_TRUE(WriteFile(dir_ / "big.bin", BinaryBytes(100 * 1024)));
    // The file has 102400 bytes against a limit of 1000. The request must fail, and the part kept
    // in Body() must not exceed the limit either.
    client_.SetMaxBodyBytes(1000);
    auto request = client_.Get(server_.Url("/big.bin"));
    PollUntilDone(client_, request);
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_LE(request->Body().size(), 1000u);
}

TEST_F(HttpTest, HttpsVerifiesThePeerAndTrustsAnAddedCaFile) {
    // The certificate covers only logs.example.test, so the clients below reach the server through
    // connect rules under a host name instead of by address.
    LoopbackServer tls(dir_.path().string(), {.tls = true, .tlsNames = {"logs.example.test"}});
    ASSERT_TRUE(tls.Start());
    ASSERT_TRUE(WriteFile(dir_ / "track", "ok"));
    ASSERT_TRUE(tls.WriteCertificate(dir_ / "ca.pem"));
    std::string rule = "logs.example.test:443:127.0.0.1:" + std::to_string(tls.Port());
    std::string url = "https://logs.example.test/track";

    CurlHttpClient untrusting;
    untrusting.AddConnectTo(rule);
    auto refused = untrusting.Get(url);
    PollUntilDone(untrusting, refused);
    EXPECT_TRUE(refused->IsNetworkError()) << "a certificate nobody trusts must be refused";
    // The TLS handshake fails before any HTTP is sent, so the server has recorded nothing.
    EXPECT_EQ(tls.Requests().size(), 0u);

    CurlHttpClient trusting;
    trusting.AddConnectTo(rule);
    // A missing file is reported at once and does not keep a later, valid CA file from being used.
    EXPECT_FALSE(trusting.SetCaFile(dir_ / "missing.pem"));
    ASSERT_TRUE(trusting.SetCaFile(dir_ / "ca.pem"));
    auto accepted = trusting.Get(url);
    PollUntilDone(trusting, accepted);
    EXPECT_FALSE(accepted->IsError()) << accepted->ErrorText();
    EXPECT_EQ(accepted->Body(), "ok");

    // The name is still checked: the certificate does not cover this one.
    CurlHttpClient wrongName;
    // Same server and same CA file as before; just the host name differs, so the refusal can only
    // come from the name check.
    wrongName.AddConnectTo("other.example.test:443:127.0.0.1:" + std::to_string(tls.Port()));
    ASSERT_TRUE(wrongName.SetCaFile(dir_ / "ca.pem"));
    auto mismatch = wrongName.Get("https://other.example.test/track");
    PollUntilDone(wrongName, mismatch);
    EXPECT_TRUE(mismatch->IsNetworkError());
}

TEST_F(HttpTest, DestroyingTheClientFinishesItsOpenRequests) {
    server_.SetReply("/slow", {.delayMs = 5000});
    // Declared outside the block so that the request outlives its client. Without an outcome set
    // by the client's destructor, a holder waiting for IsDone() would wait forever.
    std::shared_ptr<HttpRequest> request;
    {
        CurlHttpClient client;
        request = client.Get(server_.Url("/slow"));
        client.Poll();
    }
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
}

}  // namespace
}  // namespace platform
