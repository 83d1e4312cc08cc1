#pragma once
// A loopback stand-in for the log service: a headless run given RunArgs() uploads its statistics to it
// over https, and Records() reads back what arrived, each record as its decoded fields, in arrival order.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

namespace archery::apptest {

class LogServer {
public:
    using Record = std::map<std::string, std::string>;
    static constexpr const char* kHost = "arrowgame.log.example.test";
    static constexpr const char* kTrack = "/logstores/database/track";

    explicit LogServer(const std::filesystem::path& dir)
        : certificate_((dir / "log_server.pem").string()),
          server_(dir.string(), {.tls = true, .tlsNames = {kHost}}) {}

    bool Start() {
        server_.SetReply(kTrack, {.status = 200});  // a GET of a file it does not hold is 404 otherwise
        return server_.Start() && server_.WriteCertificate(certificate_);
    }

    std::vector<std::string> RunArgs() const {
        return {"--set",        "statistics.project=arrowgame",
                "--set",        "statistics.logstore=database",
                "--set",        "statistics.endpoint=log.example.test",
                "--connect-to", std::string(kHost) + ":443:127.0.0.1:" + std::to_string(server_.Port()),
                "--ca-file",    certificate_};
    }

    // Every record received, in order; a record sent again (its answer was cut off by the end of a run)
    // counts once.
    std::vector<Record> Records() const {
        std::vector<Record> out;
        for (const auto& request : server_.Requests()) {
            if (request.path != kTrack) continue;
            Record record = Parse(request.query);
            if (out.empty() || out.back() != record) out.push_back(std::move(record));
        }
        return out;
    }

private:
    static std::string Decode(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    static Record Parse(const std::string& query) {
        Record record;
        std::size_t start = 0;
        while (start <= query.size()) {
            std::size_t end = query.find('&', start);
            if (end == std::string::npos) end = query.size();
            const std::string pair = query.substr(start, end - start);
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos) record[Decode(pair.substr(0, eq))] = Decode(pair.substr(eq + 1));
            start = end + 1;
        }
        return record;
    }

    std::string certificate_;
    testsupport::LoopbackServer server_;
};

}  // namespace archery::apptest
