/*
 * Checks that wrappers around scene objects take instances from a bundle's pool and give them
 * back, both immediately and after an asynchronous load. The pool is observed through the bundle's
 * busy and idle lists: a returned instance moves from the first to the second. The fixture updates
 * its asynchronous holders from a driver hook, so their requests go out and are answered as frames
 * run. The synchronous wrapper takes its instance during creation, so its tests call Preload first
 * unless they are after the failure.
 */
#include <gtest/gtest.h>

#include "framework/resources/QAsyncSceneObject.h"
#include "framework/resources/QSyncSceneObject.h"
#include "tests/framework/resources/BundleFixture.h"

namespace {

using qelto::QAsyncSceneObject;
using qelto::QSceneObject;
using qelto::QSyncSceneObject;

const std::string kA = "assets/qbundles/effects/a.prefab";
const std::string kB = "assets/qbundles/effects/b.prefab";

// Claims to be dirty at all times, so that destroying the wrapper discards its instance instead of
// putting it back on the idle list.
class DirtySync : public QSyncSceneObject {
    QTYPE(DirtySync, QSyncSceneObject)
public:
    using QSyncSceneObject::QSyncSceneObject;
    bool isDirty() const override { return true; }
};

class PooledSceneObjectTest : public bundles_test::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        folder_->Add(kA, bundletest::TemplateArchive("a", 2));
        folder_->Add(kB, bundletest::TemplateArchive("b"));
        LoadManifest();
        driver_->before = [this] {
            // Tests destroy holders that stay in this list, so destroyed ones have to be skipped.
            for (auto& h : holders_)
                if (!h->isDestroyed()) h->DoUpdate();
        };
    }
    void TearDown() override {
        // The hook is cleared first so that no further frame updates the holders. They are
        // destroyed before the base fixture is torn down, which lets them return instances while
        // the bundles are still in place.
        driver_->before = nullptr;
        for (auto& h : holders_)
            if (!h->isDestroyed()) h->DoDestroy();
        holders_.clear();
        BundleFixture::TearDown();
    }
    void Preload(const std::string& bundleName) {
        // No callback is passed; completion is found by polling IsAssetLoaded.
        module_->PreLoadAsset(Path(bundleName), nullptr, 0);
        ASSERT_TRUE(RunUntil([&] { return module_->IsAssetLoaded(Path(bundleName)); }));
    }
    std::shared_ptr<QAsyncSceneObject> Holder(std::shared_ptr<platform::GameObject> parent = nullptr) {
        auto h = QSceneObject::Create<QAsyncSceneObject>(std::move(parent));
        // Being in this list is what gets a holder updated each frame, and its request is sent
        // from there. It also makes TearDown destroy the holder if the test did not.
        holders_.push_back(h);
        return h;
    }
    std::shared_ptr<qelto::QBundle> Bundle(const std::string& bundleName) {
        return qelto::QLoadModule::FindBundle(Path(bundleName));
    }
    // Compares pointers, so two instances of the same template count as different.
    static bool Has(const std::vector<std::shared_ptr<platform::GameObject>>& list,
                    const std::shared_ptr<platform::GameObject>& o) {
        return std::find(list.begin(), list.end(), o) != list.end();
    }

    std::vector<std::shared_ptr<QAsyncSceneObject>> holders_;
};

TEST_F(PooledSceneObjectTest, SyncWrapperTakesAPooledInstanceAndGivesItBack) {
    Preload(kA);
    auto wrapper = QSceneObject::Create<QSyncSceneObject>(Path(kA));
    // Kept in a local because the wrapper lets go of the instance when destroyed, and the test
    // then has to look for it in the idle list.
    auto instance = wrapper->sceneobject();
    ASSERT_TRUE(instance);
    EXPECT_TRUE(Has(Bundle(kA)->busyInstanceList(), instance));
    wrapper->DoDestroy();
    EXPECT_EQ(wrapper->sceneobject(), nullptr);
    EXPECT_TRUE(Has(Bundle(kA)->idleInstanceList(), instance));
    EXPECT_FALSE(instance->IsDestroyed());
}

TEST_F(PooledSceneObjectTest, DirtyWrapperInstanceIsDestroyedAndReplaced) {
    Preload(kA);
    auto wrapper = QSceneObject::Create<DirtySync>(Path(kA));
    auto instance = wrapper->sceneobject();
    wrapper->DoDestroy();
    EXPECT_FALSE(Has(Bundle(kA)->idleInstanceList(), instance));
    EXPECT_FALSE(Bundle(kA)->idleInstanceList().empty()) << "the pool got a fresh one";
    // Destruction may complete in a later frame, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(RunUntil([&] { return instance->IsDestroyed(); }));
}

TEST_F(PooledSceneObjectTest, GivenObjectsStayAndStandInsGo) {
    auto given = platform::GameObject::Create("given");
    auto wrapper = QSceneObject::Create<QSyncSceneObject>(given);
    EXPECT_EQ(wrapper->specifySceneObject(), given);
    wrapper->DoDestroy();
    // One frame passes so that a deferred destruction would show up before the check.
    Frames(1);
    EXPECT_FALSE(given->IsDestroyed());

    struct Case {
        const char* what;
        std::function<std::shared_ptr<QSyncSceneObject>()> make;
        const char* error;
    };
    const Case cases[] = {
        {"null object", [] { return QSceneObject::Create<QSyncSceneObject>(nullptr); }, "指定的场景对象为空"},
        {"empty path", [] { return QSceneObject::Create<QSyncSceneObject>(std::string()); },
         "请指定资源地址!"},
        {"template not loaded", [] { return QSceneObject::Create<QSyncSceneObject>(Path(kB)); },
         "没有可用的实例"},
    };
    for (const Case& c : cases) {
        // Cleared before make runs, so the error found below must come from this case.
        log().Clear();
        auto w = c.make();
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, c.error)) << c.what;
        auto standIn = w->sceneobject();
        ASSERT_TRUE(standIn) << c.what;
        w->DoDestroy();
        Frames(1);
        EXPECT_TRUE(standIn->IsDestroyed()) << c.what;
    }
}

TEST_F(PooledSceneObjectTest, HeldInstanceSitsAtTheHolderOriginWithItsLayer) {
    auto holder = Holder();
    auto holderObject = holder->sceneobject();
    holderObject->SetLayer(8);
    // An offset on the holder makes the placement check meaningful: the instance must sit at local
    // (0, 0, 0) under it, while layer 8 has to reach both the instance and its child.
    holderObject->transform()->SetLocalPosition({3, 4, 0});
    int updates = 0;
    // Fires when an instance arrives and again when it is given back, so the count is 1 after the
    // load and 2 after the forced empty load.
    holder->onAsyncSceneObjectUpdate += [&](const std::shared_ptr<QAsyncSceneObject>& h) {
        EXPECT_EQ(h, holder);
        ++updates;
    };
    holder->LoadSceneObject(Path(kA));
    // No frame has run yet, so the request is noted but still waiting to be sent.
    EXPECT_TRUE(holder->requestAsyncLoad());
    ASSERT_TRUE(RunUntil([&] { return holder->asyncSceneObject() != nullptr; }));
    auto instance = holder->asyncSceneObject();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(instance->parent(), holderObject.get());
    EXPECT_EQ(instance->transform()->localPosition(), (platform::Vector3{0, 0, 0}));
    EXPECT_EQ(instance->transform()->localScale(), (platform::Vector3{1, 1, 1}));
    EXPECT_EQ(instance->layer(), 8);
    EXPECT_EQ(instance->Find("c1")->layer(), 8);

    // A forced load with an empty path while holding gives the instance back and asks for nothing.
    holder->LoadSceneObject("", true);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(holder->asyncSceneObject(), nullptr);
    EXPECT_TRUE(holder->asyncBundlePath().empty());
    EXPECT_FALSE(holder->requestAsyncLoad());
    EXPECT_TRUE(Has(Bundle(kA)->idleInstanceList(), instance));
}

TEST_F(PooledSceneObjectTest, TheSamePathTwiceAsksOnce) {
    auto holder = Holder();
    holder->LoadSceneObject(Path(kA));
    Frames(1);
    holder->LoadSceneObject(Path(kA));
    // The frame above sent the request and cleared the flag; repeating the path without force must
    // not set it again.
    EXPECT_FALSE(holder->requestAsyncLoad());
    ASSERT_TRUE(RunUntil([&] { return holder->asyncSceneObject() != nullptr; }));
    // Leaves time for a second instance to arrive, had a second request been made.
    Frames(3);
    EXPECT_EQ(Bundle(kA)->busyInstanceList().size(), 1u);
}

TEST_F(PooledSceneObjectTest, AReplacedRequestGoesBackToItsPoolOnArrival) {
    auto holder = Holder();
    holder->LoadSceneObject(Path(kA));
    Frames(1);  // A is asked for
    holder->LoadSceneObject(Path(kB));
    ASSERT_TRUE(RunUntil([&] { return holder->asyncSceneObject() != nullptr; }));
    Frames(3);
    EXPECT_EQ(holder->asyncBundlePath(), Path(kB));
    // The result of rfind is 0 only when the name begins with "b", which shows that the instance
    // came from the second template.
    EXPECT_EQ(holder->asyncSceneObject()->Name().rfind("b", 0), 0u);
    EXPECT_TRUE(Bundle(kA)->busyInstanceList().empty()) << "A arrived late and went straight back";
}

TEST_F(PooledSceneObjectTest, ForcedRepeatOfAPendingPathKeepsOneInstance) {
    auto holder = Holder();
    holder->LoadSceneObject(Path(kA));
    Frames(1);
    holder->LoadSceneObject(Path(kA), true);  // nothing held yet: asks again
    // Force sets the flag again even though the path is unchanged, so two requests end up under
    // way for one holder, which can keep just one of the results.
    EXPECT_TRUE(holder->requestAsyncLoad());
    ASSERT_TRUE(RunUntil([&] { return holder->asyncSceneObject() != nullptr; }));
    Frames(5);
    EXPECT_EQ(Bundle(kA)->busyInstanceList().size(), 1u) << "the second arrival went back to the pool";
}

TEST_F(PooledSceneObjectTest, DestroyingTheHolderReturnsWhatItHoldsOrWillReceive) {
    auto waiting = Holder();
    waiting->LoadSceneObject(Path(kA));
    Frames(1);
    waiting->DoDestroy();
    // A destroyed holder will not show an arrival that could be waited for, so a fixed number of
    // frames is run instead.
    Frames(5);
    EXPECT_TRUE(Bundle(kA)->busyInstanceList().empty()) << "returned on arrival";

    auto holding = Holder();
    holding->LoadSceneObject(Path(kA));
    ASSERT_TRUE(RunUntil([&] { return holding->asyncSceneObject() != nullptr; }));
    auto instance = holding->asyncSceneObject();
    // The instance is a child of this object and would be destroyed with it if the holder did not
    // hand it back first. Both are fetched now because they are checked after the holder is gone.
    auto holderObject = holding->sceneobject();
    holding->DoDestroy();
    Frames(1);
    EXPECT_TRUE(holderObject->IsDestroyed());
    EXPECT_FALSE(instance->IsDestroyed()) << "back in its pool before its parent went";
    EXPECT_TRUE(Has(Bundle(kA)->idleInstanceList(), instance));
}

}  // namespace
