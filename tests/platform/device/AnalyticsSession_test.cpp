/*
 * Checks that an analytics session announces its state changes through an event and keeps its user
 * id in a file. One test drives the shared session through start, pause, resume and a second id
 * while a handler turns the announcements into strings to compare. The other points separate
 * session objects at the same path, so a matching id has to come from the file and not from an
 * object's memory.
 */
#include "platform/device/AnalyticsSession.h"

#include <gtest/gtest.h>

#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class AnalyticsSessionTest : public testing_support::EngineFixture {};

TEST_F(AnalyticsSessionTest, StateChangesAreAnnouncedWithTheChangedFlag) {
    AnalyticsSession& s = AnalyticsSession::Current();
    EXPECT_EQ(&s, &AnalyticsSession::Current());
    EXPECT_EQ(s.sessionState(), AnalyticsSessionState::kSessionStopped);
    std::vector<std::string> seen;
    s.sessionStateChanged += [&](AnalyticsSessionState st, std::int64_t id, std::int64_t ms, bool changed) {
        seen.push_back(std::string(AnalyticsSessionStateName(st)) + " " + std::to_string(id) + " " +
                       std::to_string(ms) + (changed ? " changed" : ""));
    };
    s.StartSession(77);
    s.SetState(AnalyticsSessionState::kSessionPaused, 77, 5000);
    // A negative time is announced as 0, so -3 appears as "kSessionResumed 77 0".
    s.SetState(AnalyticsSessionState::kSessionResumed, 77, -3);
    // The flag follows the id rather than the state: going from 77 to 78 sets it, while pausing
    // and resuming 77 does not.
    s.SetState(AnalyticsSessionState::kSessionStarted, 78, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"kSessionStarted 77 0 changed", "kSessionPaused 77 5000",
                                              "kSessionResumed 77 0", "kSessionStarted 78 0 changed"}));
    EXPECT_EQ(s.sessionId(), 78);
}

TEST_F(AnalyticsSessionTest, UserIdIsKeptPerInstall) {
    std::string path = (dataDir() / "analytics_user").string();
    AnalyticsSession a;
    std::string first = a.LoadOrCreateUserId(path);
    EXPECT_EQ(first.size(), 32u);
    AnalyticsSession b;
    EXPECT_EQ(b.LoadOrCreateUserId(path), first);
    // A damaged file gets a new id rather than passing junk on.
    ASSERT_TRUE(WriteFile(path, "bad id\n\x01"));
    AnalyticsSession c;
    std::string fresh = c.LoadOrCreateUserId(path);
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "is not valid"));
    // An unwritable place still gives an id for the run.
    AnalyticsSession d;
    EXPECT_EQ(d.LoadOrCreateUserId((dataDir() / "missing" / "id").string()).size(), 32u);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "cannot store the user id"));
}

}  // namespace
}  // namespace platform
