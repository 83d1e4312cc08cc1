/*
 * Drives a module that runs handlers after a delay in game time. The fixture alternates one engine
 * frame, which moves the clock, with one DoUpdate of the module, which runs what has come due;
 * handlers write their name and pass number into a shared list. The tests compare that list with
 * the expected order and timing, and also cover removal, throwing handlers, destruction and which
 * module counts as current.
 */
#include "framework/core/QCallBackModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::QCallBackModule;

class CallBackModuleTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        callbacks = std::make_shared<QCallBackModule>();
        callbacks->Initialize();
    }
    void TearDown() override {
        // Some tests destroy the module themselves, and a second DoDestroy logs an error, so only
        // a live one is destroyed here, before the engine goes down.
        if (!callbacks->isDestroyed()) callbacks->DoDestroy();
        EngineFixture::TearDown();
    }
    // One engine frame, then the module's pass.
    void Pass(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            // Counted before DoUpdate, so a handler that runs in the first pass records 1.
            ++pass;
            callbacks->DoUpdate();
        }
    }
    // A handler that records "<name>@<pass>".
    qelto::RegisterEvent Note(const std::string& name) {
        // The pass number is read when the handler runs, not when it is made, so the note tells
        // the firing pass.
        return [this, name](const platform::Args&) { ran.push_back(name + "@" + std::to_string(pass)); };
    }

    std::shared_ptr<QCallBackModule> callbacks;
    std::vector<std::string> ran;
    int pass = 0;
};

using Ran = std::vector<std::string>;

TEST_F(CallBackModuleTest, IdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(callbacks->AddCallBack(0, Note("a")), 1u);
    EXPECT_EQ(callbacks->AddCallBack(0, Note("b")), 2u);
    // Removing the newest id must not free it: the next callback gets 3, not 2 again.
    callbacks->RemoveCallBack(2);
    Pass(2);
    EXPECT_EQ(callbacks->AddCallBack(0, Note("c")), 3u);
    // The counter belongs to the module, so a second module starts at 1 while the first is already
    // at 3.
    auto other = std::make_shared<QCallBackModule>();
    EXPECT_EQ(other->AddCallBack(0, Note("x")), 1u);
    other->DoDestroy();
}

struct DelayCase {
    float delay;
    int pass;  // the first pass at which game time has moved by at least the delay (1/60 s a frame)
};

class CallBackDelayTest : public CallBackModuleTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(CallBackDelayTest, RunsOnTheFirstPassAfterTheDelay) {
    callbacks->AddCallBack(GetParam().delay, Note("cb"));
    EXPECT_TRUE(ran.empty());  // never from inside the call
    Pass(70);
    EXPECT_EQ(ran, (Ran{"cb@" + std::to_string(GetParam().pass)}));
}

// At 1/60 s a frame, 0.09 s is 5.4 frames and so waits for pass 6; 0.95 s is 57 frames and fires
// on pass 57 itself; a zero delay still waits for the first pass. The 70 passes run beyond all
// three, which shows that each fires once.
INSTANTIATE_TEST_SUITE_P(Delays, CallBackDelayTest,
                         ::testing::Values(DelayCase{0, 1}, DelayCase{0.09f, 6}, DelayCase{0.95f, 57}));

TEST_F(CallBackModuleTest, ArgumentsReachTheHandler) {
    int got = 0;
    std::string text;
    callbacks->AddCallBack(0,
                           [&](const platform::Args& args) {
                               got = platform::ArgOr<int>(args, 0);
                               text = platform::ArgOr<std::string>(args, 1);
                           },
                           {42, std::string("x")});
    Pass();
    EXPECT_EQ(got, 42);
    EXPECT_EQ(text, "x");
}

TEST_F(CallBackModuleTest, DueCallbacksRunInIdOrderAndAHandlersOwnCallbackRunsOnALaterPass) {
    callbacks->AddCallBack(0, [this](const platform::Args&) {
        ran.push_back("first@" + std::to_string(pass));
        // Due at once but added during pass 1, so it waits for pass 2. A handler that keeps adding
        // callbacks without delay therefore cannot hold a pass open for ever.
        callbacks->AddCallBack(0, Note("nested"));
    });
    callbacks->AddCallBack(0, Note("second"));
    Pass(3);
    EXPECT_EQ(ran, (Ran{"first@1", "second@1", "nested@2"}));
}

TEST_F(CallBackModuleTest, NothingRunsWhileTimeStandsStill) {
    // With scale 0 game time stops while frames go on: a zero delay is already met, but two
    // seconds do not pass however many frames run.
    platform::Time::SetTimeScale(0);
    callbacks->AddCallBack(2, Note("later"));
    callbacks->AddCallBack(0, Note("now"));
    Pass(300);
    EXPECT_EQ(ran, (Ran{"now@1"}));
    platform::Time::SetTimeScale(1);
    // Two seconds need 120 moving frames, so after 119 nothing new has run. The callback fires on
    // pass 300 + 120 = 420, and the one pass after that shows it does not run twice.
    Pass(119);
    EXPECT_EQ(ran.size(), 1u);
    Pass(2);
    EXPECT_EQ(ran, (Ran{"now@1", "later@420"}));
}

TEST_F(CallBackModuleTest, RemovingCancelsOnlyWhatHasNotFired) {
    auto pending = callbacks->AddCallBack(0.5f, Note("pending"));
    callbacks->RemoveCallBack(pending);
    callbacks->RemoveCallBack(999);  // unknown: nothing
    auto kept = callbacks->AddCallBack(0, Note("kept"));
    Pass(60);
    EXPECT_EQ(ran, (Ran{"kept@1"}));
    callbacks->RemoveCallBack(kept);  // already fired and gone
    EXPECT_EQ(callbacks->scheduledCount(), 0u);
}

TEST_F(CallBackModuleTest, RemovalInsideAPass) {
    // The handler captures the ids by reference because they are assigned only after it has been
    // handed over. This works since AddCallBack does not run a handler itself.
    std::uint32_t sibling = 0, future = 0, self = 0;
    self = callbacks->AddCallBack(0, [&](const platform::Args&) {
        ran.push_back("remover@" + std::to_string(pass));
        callbacks->RemoveCallBack(self);     // itself: harmless
        callbacks->RemoveCallBack(sibling);  // fired in this pass too: it still runs
        callbacks->RemoveCallBack(future);   // not due yet: cancelled
    });
    sibling = callbacks->AddCallBack(0, Note("sibling"));
    future = callbacks->AddCallBack(0.1f, Note("future"));
    // The future callback would come due about pass 6, so 30 passes are enough to show that it was
    // cancelled.
    Pass(30);
    EXPECT_EQ(ran, (Ran{"remover@1", "sibling@1"}));
    EXPECT_EQ(callbacks->scheduledCount(), 0u);
}

TEST_F(CallBackModuleTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    int thrown = 0;
    callbacks->AddCallBack(0, [&](const platform::Args&) {
        ++thrown;
        throw std::runtime_error("boom");
    });
    // An int is not a std::exception, so the module has to catch other thrown types too. Each of
    // the two throws leaves its own log line.
    callbacks->AddCallBack(0, [&](const platform::Args&) {
        ++thrown;
        throw 7;
    });
    callbacks->AddCallBack(0, Note("after"));
    Pass(3);
    EXPECT_EQ(thrown, 2);  // never invoked again
    EXPECT_EQ(ran, (Ran{"after@1"}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "boom"));
    EXPECT_EQ(log().Count("延迟回调执行出错"), 2);
}

TEST_F(CallBackModuleTest, AnEmptyHandlerIsSkipped) {
    // A null handler must not stop the callback behind it in the same pass.
    callbacks->AddCallBack(0, nullptr);
    callbacks->AddCallBack(0, Note("next"));
    Pass();
    EXPECT_EQ(ran, (Ran{"next@1"}));
}

TEST_F(CallBackModuleTest, DestroyingDropsWhatIsScheduledAndClearsCurrent) {
    EXPECT_EQ(QCallBackModule::Current(), callbacks);
    callbacks->AddCallBack(0, Note("dropped"));
    callbacks->DoDestroy();
    EXPECT_EQ(callbacks->scheduledCount(), 0u);
    EXPECT_EQ(QCallBackModule::Current(), nullptr);
    // Updating after destruction runs nothing, while destroying twice is reported as an error.
    callbacks->DoUpdate();
    EXPECT_TRUE(ran.empty());
    callbacks->DoDestroy();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "对象已经被释放过了！"));
}

TEST_F(CallBackModuleTest, AHandlerThatDestroysTheModuleStopsThePass) {
    callbacks->AddCallBack(0, [&](const platform::Args&) {
        ran.push_back("destroyer");
        callbacks->DoDestroy();
    });
    // Due in the same pass as the destroyer, yet it must not run. RemoveCallBack differs here: it
    // does not hold back a callback that is already due in the running pass.
    callbacks->AddCallBack(0, Note("dropped"));
    Pass();
    EXPECT_EQ(ran, (Ran{"destroyer"}));
    EXPECT_TRUE(callbacks->isDestroyed());
}

TEST_F(CallBackModuleTest, CurrentFollowsTheLastInitialisedLiveModule) {
    auto next = std::make_shared<QCallBackModule>();
    EXPECT_EQ(QCallBackModule::Current(), callbacks);  // registered only on Initialize
    next->Initialize();
    EXPECT_EQ(QCallBackModule::Current(), next);
    callbacks->DoDestroy();  // not the current one: leaves it alone
    EXPECT_EQ(QCallBackModule::Current(), next);
    // Current does not keep a module alive: this drops the last owner, and Current then gives null
    // even without DoDestroy.
    next.reset();
    EXPECT_EQ(QCallBackModule::Current(), nullptr);
}

}  // namespace
