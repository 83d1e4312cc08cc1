/*
 * Checks that an Event calls its listeners in subscription order and stays predictable when a
 * listener changes the list during a raise: additions wait for the next raise, removals count at
 * once. Add returns a token, which is the handle for removing that listener later. The last test
 * covers ArgOr, which reads values out of an untyped argument list.
 */
#include "platform/core/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, ListenersRunInSubscriptionOrderWithTheArguments) {
    Event<int, const std::string&> e;
    std::vector<std::string> seen;
    e += [&](int n, const std::string& s) {
        seen.push_back(std::string("a").append(std::to_string(n)).append(s));
    };
    auto b = e.Add([&](int n, const std::string& s) {
        seen.push_back(std::string("b").append(std::to_string(n)).append(s));
    });
    e(1, "x");
    e -= b;
    e.Raise(2, "y");
    EXPECT_THAT(seen, ElementsAre("a1x", "b1x", "a2y"));
    EXPECT_EQ(e.Count(), 1u);
    e.Remove(12345);  // unknown token: nothing happens
    EXPECT_EQ(e.Count(), 1u);
}

TEST(EventTest, SubscribingDuringARaiseWaitsForTheNextRaise) {
    Event<> e;
    std::vector<std::string> seen;
    e += [&] {
        seen.push_back("first");
        // True only in the first raise, so a single extra listener is added.
        if (seen.size() == 1) e += [&] { seen.push_back("late"); };
    };
    e();
    EXPECT_THAT(seen, ElementsAre("first"));
    e();
    EXPECT_THAT(seen, ElementsAre("first", "first", "late"));
}

TEST(EventTest, UnsubscribingDuringARaiseTakesEffectAtOnce) {
    Event<> e;
    std::vector<std::string> seen;
    Event<>::Token self = 0, later = 0;
    // Both tokens are captured by reference, because self gets its value only after Add returns
    // and later is filled in further down.
    self = e.Add([&] {
        seen.push_back("self");
        e.Remove(self);   // itself
        e.Remove(later);  // a listener still to come in this raise
    });
    e += [&] { seen.push_back("middle"); };
    later = e.Add([&] { seen.push_back("later"); });
    e();
    e();
    // The second raise finds only the middle listener left.
    EXPECT_THAT(seen, ElementsAre("self", "middle", "middle"));
}

TEST(EventTest, ClearDuringARaiseStopsTheRest) {
    Event<> e;
    int calls = 0;
    e += [&] {
        ++calls;
        e.Clear();
    };
    e += [&] { ++calls; };
    e();
    e();
    // The second listener is dropped before its turn, and the second raise finds nobody.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(e.Empty());
}

TEST(ArgsTest, ArgOrReadsTypedArgumentsOrFallsBack) {
    Args args{std::any(3), std::any(std::string("hi")), std::any(2.5f)};
    // The stored type must match exactly. A wrong type or an index past the end gives the fallback
    // instead of an exception.
    EXPECT_EQ(ArgOr<int>(args, 0), 3);
    EXPECT_EQ(ArgOr<std::string>(args, 1), "hi");
    EXPECT_EQ(ArgOr<int>(args, 1, -1), -1);  // another type
    EXPECT_EQ(ArgOr<float>(args, 2), 2.5f);
    EXPECT_EQ(ArgOr<int>(args, 9, 7), 7);         // missing
    EXPECT_EQ(ArgOr<double>(args, 2, 1.0), 1.0);  // no conversions
}

}  // namespace
}  // namespace platform
