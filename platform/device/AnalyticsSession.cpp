/*
 * Keeps the player's user id and the latest session facts on one object that the engine's service
 * table holds. An id is read back from its file if it passes a character and length check;
 * otherwise a random one is drawn and written there for the next run. Session changes pass through
 * SetState, which stores the new facts first and then raises the event with them.
 */
#include "platform/device/AnalyticsSession.h"

#include <random>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace platform {
namespace {

// Accepts 1 to 128 ASCII letters, digits, '-' or '_', so an empty or damaged file is not taken as
// an id.
bool IsUserId(const std::string& text) {
    if (text.empty() || text.size() > 128) return false;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string NewUserId() {
    // Two draws of the random device fill the upper and lower halves of the 64-bit seed. Each
    // digit then takes the low four bits of a generator step, for example 11 gives 'b'.
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id.push_back(hex[gen() & 15]);
    return id;
}

}  // namespace

const char* AnalyticsSessionStateName(AnalyticsSessionState state) {
    switch (state) {
        case AnalyticsSessionState::kSessionStopped:
            return "kSessionStopped";
        case AnalyticsSessionState::kSessionStarted:
            return "kSessionStarted";
        case AnalyticsSessionState::kSessionPaused:
            return "kSessionPaused";
        case AnalyticsSessionState::kSessionResumed:
            return "kSessionResumed";
    }
    return "kSessionStopped";
}

AnalyticsSession& AnalyticsSession::Current() {
    auto* e = Engine::Current();
    if (!e) {
        // What is set on this instance does not carry over to the service of an engine started
        // later.
        static AnalyticsSession detached;
        return detached;
    }
    if (auto* s = e->services().Find<AnalyticsSession>()) return *s;
    auto s = std::make_shared<AnalyticsSession>();
    e->services().Set<AnalyticsSession>(s);
    return *s;
}

const std::string& AnalyticsSession::LoadOrCreateUserId(const std::string& path) {
    if (FileExists(path)) {
        if (auto text = ReadFile(path)) {
            std::string id = *text;
            while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
            if (IsUserId(id)) {
                userId_ = std::move(id);
                return userId_;
            }
            Log::Warning("Analytics: the stored user id in " + path + " is not valid; a new one is made");
        }
    }
    userId_ = NewUserId();
    if (!WriteFileAtomic(path, userId_)) Log::Error("Analytics: cannot store the user id in " + path);
    return userId_;
}

void AnalyticsSession::SetState(AnalyticsSessionState state, std::int64_t sessionId, std::int64_t elapsedMs) {
    // Compared before sessionId_ is overwritten; afterwards the two would be equal and the event
    // would report no change. Going from session 0 to 7 with elapsed -5 raises elapsed 0 and
    // changed true.
    bool changed = sessionId != sessionId_;
    state_ = state;
    sessionId_ = sessionId;
    elapsedMs_ = elapsedMs < 0 ? 0 : elapsedMs;
    sessionStateChanged.Raise(state_, sessionId_, elapsedMs_, changed);
}

}  // namespace platform
