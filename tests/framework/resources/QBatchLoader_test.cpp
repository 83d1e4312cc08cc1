/*
 * Drives batch loading jobs pass by pass and checks the order of their steps, the progress they
 * show and the shares their steps hold. Steps and job write into one notes list together with the
 * current pass number, and both list and number belong to the fixture, so a test reads the whole
 * course of a job as a list of strings. Job updates are called by hand; engine frames run in
 * between only where a scene has to change. The launch and scene loaders are constructed but not
 * run, just to inspect their steps.
 */
#include "framework/resources/QBatchLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/QClientSetting.h"
#include "framework/resources/QLaunchLoader.h"
#include "framework/resources/QMultBatchLoader.h"
#include "framework/resources/QSceneLoader.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::EWMultBatchLoaderState;
using qelto::QBatchLoader;
using qelto::QMultBatchLoader;

// A step that asks for nothing and notes, with the pass number, when its hooks run.
class NotingStep : public QBatchLoader {
    QTYPE(NotingStep, QBatchLoader)
public:
    // The request routine is handed to the base class before notes_, pass_ and name_ are set. It
    // only captures this, so that is fine as long as it runs after construction, which is when the
    // job starts the step.
    NotingStep(float share, std::vector<std::string>& notes, const int& pass, std::string name)
        : QBatchLoader(share, [this] { Note("request"); }),
          notes_(notes),
          pass_(pass),
          name_(std::move(name)) {}
    void InitAsset() override { Note("init"); }
    void LoadComplete() override { Note("complete"); }

private:
    void Note(const std::string& what) { notes_.push_back(std::to_string(pass_) + " " + name_ + " " + what); }
    std::vector<std::string>& notes_;
    // A reference, so that each note carries the number of the pass in which the hook runs and not
    // the one in which the step was made. The step must not outlive the fixture's counter.
    const int& pass_;
    std::string name_;
};

class NotingJob : public QMultBatchLoader {
    QTYPE(NotingJob, QMultBatchLoader)
public:
    NotingJob(std::vector<std::string>& notes, const int& pass) : notes_(notes), pass_(pass) {}
    void LoadComplete() override { notes_.push_back(std::to_string(pass_) + " job complete"); }

private:
    std::vector<std::string>& notes_;
    const int& pass_;
};

class BatchLoaderTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        job = std::make_shared<NotingJob>(notes, pass);
    }
    void TearDown() override {
        // Tests leave the job waiting, running or finished. One that still exists is destroyed
        // while the engine is there, and the client setting is reset so that folders set by one
        // test do not reach the next.
        if (!job->isDestroyed()) job->DoDestroy();
        qelto::QClientSetting::SetInstance(nullptr);
        EngineFixture::TearDown();
    }
    std::shared_ptr<NotingStep> Step(float share, const std::string& name) {
        return std::make_shared<NotingStep>(share, notes, pass, name);
    }
    // One pass of the job; returns its progress afterwards.
    float Pass() {
        // Raised before the update, so the notes of the first pass begin with "1".
        ++pass;
        job->DoUpdate();
        return job->progress();
    }

    // The list and the counter are declared before the job and therefore destroyed after it, since
    // job and steps hold references to both.
    std::vector<std::string> notes;
    int pass = 0;
    std::shared_ptr<NotingJob> job;
};

TEST_F(BatchLoaderTest, StepsRunOneAfterAnotherAndTheJobShowsOneOnlyAfterItsCompletion) {
    ASSERT_TRUE(job->AddBatchLoader(Step(0.5f, "a")));
    ASSERT_TRUE(job->AddBatchLoader(Step(0.5f, "b")));
    ASSERT_TRUE(job->Enter());

    // Ends when the job falls back to Waiting; the bound of 10 keeps a job that hangs from looping
    // forever.
    std::vector<float> progress;
    while (pass < 10 && job->currentState() != EWMultBatchLoaderState::Waiting) progress.push_back(Pass());

    EXPECT_EQ(notes, (std::vector<std::string>{
                         "1 a request",
                         "2 a init",      // asks for nothing: its bundle part is full in its first pass
                         "3 a complete",  // one pass after InitAsset
                         "4 b request",   // started in the pass in which a is seen complete
                         "5 b init",      // the sum reaches 1 here: b's own LoadComplete never comes
                         "6 job complete",
                     }));
    // In pass 5 both shares of 0.5 are full, but the job shows 0.99. The value 1 appears in pass
    // 6, together with the job's LoadComplete, so whoever sees 1 can rely on the completion having
    // run.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 0.5f, 0.5f, 0.99f, 1.0f}));
    EXPECT_TRUE(job->allBatchLoader().empty()) << "a finished job has no steps left";
    EXPECT_FALSE(job->Enter()) << "and cannot run again";
}

TEST_F(BatchLoaderTest, AddingStepsIsRefusedWhileRunningAndBeyondATotalOfOne) {
    auto log = log_;
    ASSERT_TRUE(job->AddBatchLoader(Step(0.7f, "a")));
    // 0.7 + 0.4 would make 1.1, so the step is refused and the total stays at 0.7; the later 0.3
    // still fits and fills it to 1.
    EXPECT_FALSE(job->AddBatchLoader(Step(0.4f, "b")));
    EXPECT_TRUE(log->Contains("总进度大于1,当前不可追加下载任务!"));
    EXPECT_FALSE(job->AddBatchLoader(nullptr));
    EXPECT_FALSE(job->AddBatchLoader(job->allBatchLoader().front())) << "the same step twice";
    ASSERT_TRUE(job->AddBatchLoader(Step(0.3f, "c")));

    ASSERT_TRUE(job->Enter());
    EXPECT_FALSE(job->Enter());
    // With a share of 0 the total could not be the reason for refusal, so this checks the running
    // state alone.
    EXPECT_FALSE(job->AddBatchLoader(Step(0.0f, "d")));
    EXPECT_TRUE(log->Contains("Loading 状态下不能再追加加载请求,"));
    EXPECT_EQ(job->allBatchLoader().size(), 2u);
}

TEST_F(BatchLoaderTest, AJobWithoutStepsIsRefused) {
    EXPECT_FALSE(job->Enter()) << "it would never reach 1";
    EXPECT_EQ(job->currentState(), EWMultBatchLoaderState::Waiting);
}

TEST_F(BatchLoaderTest, ABundleOfferedOutsideTheRequestRoutineIsNotTaken) {
    auto step = Step(1.0f, "a");
    ASSERT_TRUE(job->AddBatchLoader(step));
    job->AddBundle(nullptr);
    ASSERT_TRUE(job->Enter());
    Pass();
    EXPECT_TRUE(step->started());
    EXPECT_TRUE(step->bundleList().empty());
}

// A number of bundle folders and the shares expected from it, in the order of the steps.
struct ShareCase {
    int folders;
    std::vector<float> shares;
};

TEST_F(BatchLoaderTest, TheLaunchLoaderSharesMakeExactlyOneForAnyNumberOfFolders) {
    const ShareCase cases[] = {
        {1, {0.05f, 0.05f, 0.4f, 0.5f}},
        {3, {0.05f, 0.05f / 3, 0.05f / 3, 0.05f / 3, 0.4f, 0.5f}},
        {0, {0.05f, 0.05f, 0.4f, 0.5f}},  // a share for the batch infos even without folders
    };
    for (const auto& c : cases) {
        auto setting = std::make_shared<qelto::QClientSetting>();
        std::vector<std::string> folders;
        for (int i = 0; i < c.folders; ++i) folders.push_back("project" + std::to_string(i));
        setting->SetBundleFolders(folders);
        // Has to be in place before the loader is constructed, because the constructor builds its
        // steps from the folders of the current setting.
        qelto::QClientSetting::SetInstance(setting);
        qelto::QLaunchLoader loader;
        std::vector<float> shares;
        for (const auto& step : loader.allBatchLoader()) shares.push_back(step->totalProgress());
        EXPECT_EQ(shares, c.shares) << c.folders << " folders";
    }
    // Plain shares of 0.05 / 25 fall short of 1 in single precision; every count must still add up.
    for (int n = 1; n <= 64; ++n) {
        auto setting = std::make_shared<qelto::QClientSetting>();
        setting->SetBundleFolders(std::vector<std::string>(static_cast<std::size_t>(n), "p"));
        qelto::QClientSetting::SetInstance(setting);
        qelto::QLaunchLoader loader;
        // One step per folder and three fixed ones.
        ASSERT_EQ(loader.allBatchLoader().size(), static_cast<std::size_t>(n) + 3) << n;
        float sum = 0;
        for (const auto& step : loader.allBatchLoader()) sum += step->totalProgress();
        // Compared exactly and not with a tolerance: a sum above 1 makes the job refuse a step,
        // and one below 1 would keep it from completing. The shares are added in list order, since
        // the order affects how floats round.
        EXPECT_EQ(sum, 1.0f) << n << " folders";
    }
}

TEST_F(BatchLoaderTest, TheSceneLoaderHasItsFourStepsWithTheTransitSceneFirst) {
    qelto::QSceneLoader loader("uiproject/assets/qbundles/scenes/game.scene");
    std::vector<float> shares;
    for (const auto& step : loader.allBatchLoader()) shares.push_back(step->totalProgress());
    EXPECT_EQ(shares, (std::vector<float>{0.1f, 0.1f, 0.65f, 0.15f}));
    EXPECT_TRUE(loader.allBatchLoader().front()->Type().Is(qelto::QEmptySceneBatchLoader::StaticType()));
}

TEST_F(BatchLoaderTest, TheTransitStepMovesTheEngineToTheEmptySceneAndKeepsPersistentObjects) {
    auto kept = platform::GameObject::Create("kept");
    platform::GameObject::DontDestroyOnLoad(kept.get());
    auto dropped = platform::GameObject::Create("dropped");
    ASSERT_TRUE(job->AddBatchLoader(std::make_shared<qelto::QEmptySceneBatchLoader>(0.5f)));
    ASSERT_TRUE(job->AddBatchLoader(Step(0.5f, "after")));
    ASSERT_TRUE(job->Enter());

    std::vector<std::string> sceneWhenStepTwoStarts;
    // Pass drives only the job, while the scene change needs engine frames, so the two alternate.
    // The bound of 20 ends the test if the scene never becomes active.
    for (int i = 0; i < 20 && job->progress() != 1.0f; ++i) {
        Pass();
        // The transit step writes no notes, so the first note can come only from the step after
        // it. The scene name is taken in that very pass, before another frame could still change
        // it.
        if (sceneWhenStepTwoStarts.empty() && !notes.empty())
            sceneWhenStepTwoStarts.push_back(engine().activeScene().name());
        Frames(1);
    }
    EXPECT_EQ(job->progress(), 1.0f);
    EXPECT_EQ(sceneWhenStepTwoStarts, (std::vector<std::string>{"Empty"}))
        << "the next step starts only once the transit scene is active";
    EXPECT_EQ(engine().activeScene().name(), "Empty");
    EXPECT_TRUE(dropped->IsDestroyed());
    EXPECT_FALSE(kept->IsDestroyed());
}

}  // namespace
