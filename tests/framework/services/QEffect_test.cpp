/*
 * Drives QEffect through its delay, lifetime, stop and destruction with rows built in code and one
 * particle-free template bundle, then checks who owns the camera behind QCamera and whether the
 * shipped effect sheet matches its templates. In the effect tests, Make creates an effect and
 * hands it to a QLogic owner whose DoUpdate runs after the driver's frames; without that, no time
 * would pass for it. The instance arrives some frames later, so tests wait with Arrived before
 * they look at visibility. The content test needs no bundles and reads the source tree directly.
 */
#include "framework/services/QEffect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/Q.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/services/QCamera.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/assets/Template.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"
#include "tests/framework/resources/BundleFixture.h"

namespace effecttest {

class FxRow : public qelto::EffectRowBase {
    QTYPE(FxRow, qelto::EffectRowBase)
};

class FxSheet : public qelto::QSheetDataT<FxRow> {
    QSHEET_TYPE(FxSheet)
public:
    // The key dictionary is emptied after the append, so a lookup made earlier cannot hide the new
    // row. A delay or lifetime of -1 is a special value: never show, or show until stopped.
    void Add(int key, const std::string& resPath, float delayTime, float lastTime) {
        auto row = std::make_shared<FxRow>();
        row->key = key;
        row->resPath = resPath;
        row->delayTime = delayTime;
        row->lastTime = lastTime;
        _rows.push_back(row);
        _key2RowDataDict.clear();
    }
};

const std::string kFxBundle = "assets/qbundles/effects/spark.prefab";
// Rows and bundle lookups use this longer form with the project folder in front, while the bundle
// folder holds the archive under the short name.
const std::string kFxPath = "uiproject/" + kFxBundle;
constexpr int kTimed = 10001;    // 0.5 s delay, 2 s shown
constexpr int kEndless = 20001;  // no delay, shown until stopped
constexpr int kNeverShows = 20002;

class QEffectTest : public bundles_test::BundleFixture {
protected:
    // The sheet is complete, named and registered before a test creates an effect, because the
    // effect looks up its row by key on creation.
    void SetUp() override {
        BundleFixture::SetUp();
        qelto::QSheetRegistry::Clear();
        auto sheet = std::make_shared<FxSheet>();
        sheet->SetName("Effect");
        sheet->Add(kTimed, kFxPath, 0.5f, 2);
        sheet->Add(kEndless, kFxPath, 0, -1);
        sheet->Add(kNeverShows, kFxPath, -1, 1);
        ASSERT_TRUE(qelto::QSheetRegistry::Register(sheet));
        folder_->Add(kFxBundle, bundletest::TemplateArchive("spark", 1));
        LoadManifest();
        owner_ = std::make_shared<qelto::QLogic>();
        driver_->after = [this] { owner_->DoUpdate(); };
    }
    // The hook uses owner_, so it is removed first. A test may have destroyed the owner already,
    // hence the check.
    void TearDown() override {
        driver_->after = nullptr;
        if (!owner_->isDestroyed()) owner_->DoDestroy();
        qelto::QSheetRegistry::Clear();
        BundleFixture::TearDown();
    }

    // Creating the effect is not enough: adding it to the owner's list is what gets it updated in
    // each frame. With autoDestroy set, the effect destroys itself once its lifetime has run out.
    std::shared_ptr<qelto::QEffect> Make(int key, bool autoDestroy) {
        auto effect = qelto::QSceneObject::Create<qelto::QEffect>(key, autoDestroy, nullptr);
        owner_->AddToDirveList(effect);
        return effect;
    }
    bool Arrived(const std::shared_ptr<qelto::QEffect>& effect) {
        return RunUntil([&] { return platform::Alive(effect->asyncSceneObject()); });
    }
    // False when the instance has not arrived, is hidden or is gone, so a test that means hidden
    // has to wait for Arrived first.
    static bool Shown(const std::shared_ptr<qelto::QEffect>& effect) {
        const auto& instance = effect->asyncSceneObject();
        return platform::Alive(instance) && instance->activeSelf();
    }

    std::shared_ptr<qelto::QLogic> owner_;
};

TEST_F(QEffectTest, ShowsAfterTheDelayForItsLifetimeThenGoesBackToThePool) {
    auto effect = Make(kTimed, true);
    ASSERT_NE(effect->rowData(), nullptr);
    effect->Play();
    ASSERT_TRUE(Arrived(effect));
    auto instance = effect->asyncSceneObject();
    EXPECT_FALSE(instance->activeSelf()) << "hidden until the delay has run";
    EXPECT_EQ(instance->transform()->localPosition(), (platform::Vector3{0, 0, 0.0000001f}));
    // The delay is measured from the arrival of the instance and not from Play, so loading time
    // does not shorten it.
    const double arrived = platform::Time::time();

    // A second Play while the delay runs does not start it again.
    ASSERT_TRUE(RunUntil([&] { return platform::Time::time() - arrived >= 0.3; }));
    effect->Play();
    ASSERT_TRUE(RunUntil([&] { return Shown(effect); }));
    const double shownAt = platform::Time::time() - arrived;
    // Had the second Play at 0.3 s restarted the delay, the effect would appear at about 0.8 s.
    // The upper bound of two frames past 0.5 s rules that out.
    EXPECT_GE(shownAt, 0.5 - 1e-6);
    EXPECT_LT(shownAt, 0.5 + 2.0 / 60);

    // Visible frames are counted at 60 per second, so the 2 s lifetime must come to between 120
    // and 122 of them. The limit of 400 frames leaves room for the end to be seen.
    int shownFrames = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (Shown(effect)) ++shownFrames;
            return effect->isDestroyed();
        },
        400));
    const double shownSeconds = shownFrames / 60.0;
    EXPECT_GE(shownSeconds, 2.0 - 1e-6);
    EXPECT_LE(shownSeconds, 2.0 + 2.0 / 60);

    auto bundle = qelto::QLoadModule::FindBundle(kFxPath);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->busyInstanceList().empty());
    ASSERT_EQ(bundle->idleInstanceList().size(), 1u);
    EXPECT_EQ(bundle->idleInstanceList().front(), instance) << "back in its pool, not destroyed";
}

TEST_F(QEffectTest, WithoutAutoDestroyStopHidesAndTheEffectPlaysAgain) {
    auto effect = Make(kTimed, false);
    ASSERT_TRUE(Arrived(effect));
    ASSERT_TRUE(RunUntil([&] { return Shown(effect); })) << "it plays on arrival without being asked";
    // 300 frames are 5 s, more than the 2 s lifetime. Running out of lifetime must also reset the
    // timer and the playing time, or the next Play would begin with old values.
    ASSERT_TRUE(RunUntil([&] { return !Shown(effect); }, 300));
    EXPECT_FALSE(effect->isDestroyed());
    EXPECT_FALSE(effect->hasDelayTimer());
    EXPECT_EQ(effect->playingTime(), 0);
    // One second is twice the delay, so an effect that restarted by itself would be visible by
    // now.
    Frames(60);
    EXPECT_FALSE(Shown(effect)) << "stopped until played again";

    effect->Play();
    const double played = platform::Time::time();
    ASSERT_TRUE(RunUntil([&] { return Shown(effect); }));
    EXPECT_GE(platform::Time::time() - played, 0.5 - 1e-6);
}

TEST_F(QEffectTest, LifetimeMinusOneShowsUntilStopped) {
    auto effect = Make(kEndless, false);
    ASSERT_TRUE(Arrived(effect));
    ASSERT_TRUE(RunUntil([&] { return Shown(effect); }));
    // Ten seconds, long enough to show that -1 is not treated as a lifetime that has already run
    // out.
    Frames(600);
    EXPECT_TRUE(Shown(effect));
    // Stop hides the instance within the call; no frame is needed before the check.
    effect->Stop();
    EXPECT_FALSE(Shown(effect));
    EXPECT_FALSE(effect->needPlay());
}

TEST_F(QEffectTest, ADelayOfMinusOneNeverShows) {
    auto effect = Make(kNeverShows, false);
    ASSERT_TRUE(Arrived(effect));
    Frames(300);
    EXPECT_FALSE(Shown(effect));
    // The timer stays in place without ever firing, so it is no sign that the effect is about to
    // show.
    EXPECT_TRUE(effect->hasDelayTimer());
}

TEST_F(QEffectTest, StopBeforeTheInstanceArrivesKeepsItHidden) {
    auto effect = Make(kTimed, false);
    // Stop has to be remembered until the instance arrives, since an effect otherwise plays on
    // arrival. The 60 frames that follow outlast the 0.5 s delay, and no timer may have been
    // started.
    effect->Stop();
    ASSERT_TRUE(Arrived(effect));
    Frames(60);
    EXPECT_FALSE(Shown(effect));
    EXPECT_FALSE(effect->hasDelayTimer());
}

TEST_F(QEffectTest, ADestroyedEffectOnlyWarns) {
    auto effect = Make(kTimed, true);
    ASSERT_TRUE(Arrived(effect));
    effect->DoDestroy();
    EXPECT_EQ(effect->rowData(), nullptr);
    for (auto call : {&qelto::QEffect::Play, &qelto::QEffect::Stop}) {
        // Cleared before each call, so the warning from Play cannot satisfy the check for Stop.
        log().Clear();
        ((*effect).*call)();
        EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "特效已经销毁,无法再操作……"));
    }
    auto bundle = qelto::QLoadModule::FindBundle(kFxPath);
    EXPECT_TRUE(bundle->busyInstanceList().empty());
}

TEST_F(QEffectTest, AKeyWithoutARowNeverLoads) {
    // Logging is switched on just for the creation, where the error naming the missing key is
    // reported, and off again because the flag is static.
    qelto::Q::logEnable = true;
    auto effect = Make(99999, true);
    qelto::Q::logEnable = false;
    EXPECT_EQ(effect->rowData(), nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "99999"));
    effect->Play();
    effect->Stop();
    Frames(30);
    // autoDestroy is set here, yet Stop must leave the effect alive when it has no row.
    EXPECT_FALSE(effect->isDestroyed()) << "Stop without a row does nothing";
    EXPECT_EQ(effect->asyncSceneObject(), nullptr);
    EXPECT_EQ(qelto::QLoadModule::FindBundle(kFxPath), nullptr) << "nothing was asked for";
}

// ---- the camera wrapper ----

class QCameraTest : public testing_support::EngineFixture {};

TEST_F(QCameraTest, DestroysOnlyTheCameraItCreated) {
    auto given = platform::GameObject::Create("MainCamera");
    auto givenCamera = given->AddComponent<platform::Camera>();
    auto wrapped = qelto::QSceneObject::Create<qelto::QCamera>(givenCamera);
    EXPECT_EQ(wrapped->camera(), givenCamera);
    EXPECT_EQ(wrapped->sceneobject(), given);
    // A camera passed in still belongs to the caller: the wrapper drops its reference, and both
    // the camera and its object live on.
    wrapped->DoDestroy();
    EXPECT_EQ(wrapped->camera(), nullptr);
    EXPECT_TRUE(platform::Alive(givenCamera));
    EXPECT_TRUE(platform::Alive(given));

    // Without a camera the base logs an error, and the wrapper then makes an object and a camera
    // of its own.
    auto own = qelto::QSceneObject::Create<qelto::QCamera>();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "指定的场景对象为空")) << "the base reports it";
    // Both pointers are taken before DoDestroy, because the wrapper returns no camera afterwards.
    // The camera is destroyed at once, its object by the end of the next frame.
    auto ownCamera = own->camera();
    ASSERT_TRUE(platform::Alive(ownCamera));
    auto ownObject = own->sceneobject();
    ASSERT_NE(ownObject, nullptr);
    EXPECT_EQ(ownObject->GetComponent<platform::Camera>(), ownCamera.get());
    own->DoDestroy();
    EXPECT_TRUE(ownCamera->IsDestroyed());
    Frames(1);
    EXPECT_TRUE(ownObject->IsDestroyed());
    EXPECT_TRUE(platform::Alive(givenCamera)) << "the other camera is untouched";
}

}  // namespace effecttest

// ---- content ----

namespace effecttest {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// names stay intact.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class EffectContentTest : public testing_support::EngineFixture {};

// Every effect row names a template that the content build turns into that bundle, and it instantiates.
TEST_F(EffectContentTest, EveryEffectRowHasItsTemplateInTheContent) {
    const std::filesystem::path content = std::filesystem::path(ARCHERY_SOURCE_DIR) / "content";
    std::ifstream csv(content / "sheets" / "Effect.csv");
    ASSERT_TRUE(csv) << "content/sheets/Effect.csv";
    std::string line;
    std::getline(csv, line);  // header
    int rows = 0;
    while (std::getline(csv, line)) {
        // A file with CRLF line ends leaves a lone carriage return on blank lines, which getline
        // does not remove.
        if (line.empty() || line == "\r") continue;
        const auto first = line.find(',');
        // The path is the second column: 7,fx/a.prefab,0 gives fx/a.prefab. In a line without a
        // comma, first is npos and first + 1 wraps to 0, so second is npos too and the assertion
        // stops the test.
        const auto second = line.find(',', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        const std::string resPath = line.substr(first + 1, second - first - 1);
        SCOPED_TRACE(resPath);
        ++rows;
        // The part before the first slash is a folder under content, and the rest is the bundle
        // name inside it: fx/a/b.prefab splits into fx and a/b.prefab.
        const auto slash = resPath.find('/');
        ASSERT_NE(slash, std::string::npos);
        const std::filesystem::path folder = content / resPath.substr(0, slash);
        const std::string bundleName = resPath.substr(slash + 1);
        std::filesystem::path found;
        // File names may contain capitals while bundle names are lower case, so the path on disk
        // is lowered before comparing. The row's own path is not, so a capital in it finds no
        // match. generic_string gives forward slashes on Windows as well.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() &&
                Lower(std::filesystem::relative(entry.path(), folder).generic_string()) == bundleName)
                found = entry.path();
        ASSERT_FALSE(found.empty()) << "no template for the row";
        const std::string text = testing_support::ReadAll(found);
        std::string error;
        auto tpl = platform::ObjectTemplate::Parse(text, &error);
        ASSERT_TRUE(tpl) << error;
        auto instance = tpl->Instantiate();
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(instance->GetComponentInChildren<platform::ParticleSystem>(true), nullptr);
        platform::GameObject::DestroyImmediate(instance);
    }
    // Without this count an empty sheet would pass, as the loop would check nothing. It has to be
    // changed together with the number of rows in the sheet.
    EXPECT_EQ(rows, 9);
}

}  // namespace effecttest
