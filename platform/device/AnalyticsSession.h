#pragma once
// The engine's analytics session: who the player is (a user id kept per install), the current session's id,
// state and elapsed time, and a notice when the session changes. The platform (or a test) sets them; the
// framework reads them for its logs, the statistics records and the diagnostics window.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"

namespace platform {

enum class AnalyticsSessionState {
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3
};
// "kSessionStopped", "kSessionStarted", "kSessionPaused", "kSessionResumed".
const char* AnalyticsSessionStateName(AnalyticsSessionState state);

class AnalyticsSession {
public:
    // The current engine's session service, installed (empty user id, stopped) on first use; without an
    // engine a process-wide one.
    static AnalyticsSession& Current();

    const std::string& userId() const { return userId_; }
    void SetUserId(std::string id) { userId_ = std::move(id); }
    // Reads the install's user id from the file, or makes a new random one (32 hex digits) and stores it
    // there; sets and returns it. When the file cannot be written the id still holds for this run (logged).
    const std::string& LoadOrCreateUserId(const std::string& path);

    std::int64_t sessionId() const { return sessionId_; }
    AnalyticsSessionState sessionState() const { return state_; }
    // Milliseconds since the session started, as last reported.
    std::int64_t sessionElapsedTime() const { return elapsedMs_; }

    // Takes the new facts and raises sessionStateChanged(state, session id, elapsed ms, session changed),
    // where "changed" says whether the session id differs from the previous one.
    void SetState(AnalyticsSessionState state, std::int64_t sessionId, std::int64_t elapsedMs);
    // A new session: started, elapsed 0.
    void StartSession(std::int64_t sessionId) {
        SetState(AnalyticsSessionState::kSessionStarted, sessionId, 0);
    }

    Event<AnalyticsSessionState, std::int64_t, std::int64_t, bool> sessionStateChanged;

private:
    std::string userId_;
    std::int64_t sessionId_ = 0;
    AnalyticsSessionState state_ = AnalyticsSessionState::kSessionStopped;
    std::int64_t elapsedMs_ = 0;
};

}  // namespace platform
