/*
 * Exercises LoadedArchive on top of Archive: bytes are built in memory, opened, wrapped, and then
 * their entries are decoded into assets or scenes. The tests cover the objects an archive keeps
 * after loading, what unloading does to them, and how asynchronous loads and scene switches
 * advance as Frames steps the engine. Decoders are registered per kind in a table outside any
 * archive, so a test that plugs one in has to remove it again before it ends.
 */
#include "platform/assets/AssetLoad.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "tests/platform/assets/BundleTestData.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::AssetKind;
using platform::LoadedArchive;

// Turns raw bytes into a loaded archive. Ownership of the parsed Archive passes to the
// LoadedArchive, so tests keep only the latter.
std::shared_ptr<LoadedArchive> OpenBytes(const std::string& bytes, const std::string& name = "test") {
    std::string error;
    auto archive = platform::Archive::Open(bytes, &error);
    EXPECT_TRUE(archive) << error;
    return LoadedArchive::Open(std::move(archive), name);
}

// Goes through the manifest's own encoder, so the test data follows the format if that changes.
std::string ManifestJson() {
    platform::BundleManifest m;
    m.Add("assets/a.prefab", platform::Md5("a"), {});
    return m.Encode();
}

class AssetLoadTest : public testing_support::EngineFixture {};

TEST_F(AssetLoadTest, EachKindDecodesToItsAsset) {
    struct Case {
        AssetKind kind;
        std::string bytes;
        platform::Type type;  // null: no decoder without the owner's
    } cases[] = {
        {AssetKind::ObjectTemplate, bundletest::TemplateJson("Panel", 3),
         &platform::TemplateAsset::StaticType()},
        {AssetKind::Scene, R"({"name":"x","roots":[{"name":"r"}]})", &platform::SceneAsset::StaticType()},
        {AssetKind::FolderManifest, ManifestJson(), &platform::ManifestAsset::StaticType()},
        {AssetKind::Text, "hello", &platform::TextAsset::StaticType()},
        {AssetKind::Raw, std::string("RIFF\0\x01", 6), &platform::RawAsset::StaticType()},
        {AssetKind::Sprite, "png", &platform::RawAsset::StaticType()},
        {AssetKind::DataSheet, "{}", nullptr},
        {AssetKind::SpriteAtlas, "{}", nullptr},
        {AssetKind::BatchInfo, "{}", nullptr},
    };
    for (const auto& c : cases) {
        // The last three kinds count as undecodable only while no decoder is registered for them;
        // otherwise the row is skipped rather than failed.
        if (c.type == nullptr && platform::FindAssetDecoder(c.kind)) continue;  // an owner plugged one in
        auto archive = OpenBytes(bundletest::ArchiveOf("Main", c.kind, c.bytes));
        std::string error;
        AssetKind kind{};
        auto asset = archive->LoadAsset("main", &error, &kind);  // letter case ignored
        // The kind is reported even when decoding fails, since this is checked before the rows
        // without a decoder branch off.
        EXPECT_EQ(kind, c.kind);
        if (!c.type) {
            EXPECT_EQ(asset, nullptr) << platform::AssetKindName(c.kind);
            EXPECT_NE(error.find("no decoder"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(asset) << platform::AssetKindName(c.kind) << ": " << error;
        // Types are compared by address, so this checks for exactly this class and not for a base
        // of it.
        EXPECT_EQ(&asset->Type(), c.type) << platform::AssetKindName(c.kind);
        EXPECT_EQ(asset->Name(), "Main");
    }
}

// The archives themselves open; only the decoding of their content fails. The rows cover text that
// is not JSON, JSON that is an array instead of an object, a scene without roots, and a manifest
// whose bundle name climbs out of its folder.
TEST_F(AssetLoadTest, BadAssetsFailWithTheirReason) {
    const std::pair<AssetKind, std::string> cases[] = {
        {AssetKind::ObjectTemplate, "{not json"},
        {AssetKind::ObjectTemplate, "[1,2]"},
        {AssetKind::Scene, R"({"name":"x"})"},
        {AssetKind::FolderManifest,
         R"({"format":"AssetBundleManifest","version":1,"bundles":[{"name":"../x"}]})"},
    };
    for (const auto& [kind, bytes] : cases) {
        auto archive = OpenBytes(bundletest::ArchiveOf("Main", kind, bytes));
        std::string error;
        EXPECT_EQ(archive->LoadAsset("Main", &error), nullptr) << bytes;
        EXPECT_FALSE(error.empty()) << bytes;
    }
    auto archive = OpenBytes(bundletest::ArchiveOf("Main", AssetKind::Text, "x"));
    std::string error;
    EXPECT_EQ(archive->LoadAsset("Other", &error), nullptr);
    EXPECT_NE(error.find("Other"), std::string::npos);
}

TEST_F(AssetLoadTest, SameEntryGivesTheSameObjectAndTemplatesInstantiate) {
    auto archive = OpenBytes(bundletest::TemplateArchive("Panel", 4));
    auto a = archive->LoadAsset("Panel");
    auto b = archive->LoadAsset("panel");
    ASSERT_TRUE(a);
    // Compares the pointers, not the content: the second load must return the object kept from the
    // first, even though the name is spelled in another case.
    EXPECT_EQ(a, b);
    auto tpl = std::dynamic_pointer_cast<platform::TemplateAsset>(a);
    ASSERT_TRUE(tpl);
    auto go = tpl->Instantiate();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->Name(), "Panel");
    // The 4 given to TemplateArchive is the number of children the template creates.
    EXPECT_EQ(go->children().size(), 4u);
}

// The test holds its own reference to the template, so the object stays in memory in both runs and
// can be asked whether it was destroyed. In both, the archive refuses further loads. Only with
// withObjects set is the template destroyed, after which Instantiate gives null.
TEST_F(AssetLoadTest, UnloadWithObjectsDestroysThemWithoutKeepsThem) {
    for (bool withObjects : {true, false}) {
        auto archive = OpenBytes(bundletest::TemplateArchive("Panel", 1));
        auto tpl = std::dynamic_pointer_cast<platform::TemplateAsset>(archive->LoadAsset("Panel"));
        ASSERT_TRUE(tpl);
        archive->Unload(withObjects);
        EXPECT_FALSE(archive->IsLoaded());
        EXPECT_EQ(archive->LoadAsset("Panel"), nullptr);
        EXPECT_EQ(tpl->IsDestroyed(), withObjects);
        EXPECT_EQ(tpl->Instantiate() != nullptr, !withObjects);
    }
}

TEST_F(AssetLoadTest, PluggedDecoderIsUsedAndReleasedWithItsArchive) {
    struct Atlas : platform::Object {};
    int released = 0;
    platform::AssetDecoder decoder;
    decoder.decode = [](const platform::AssetSource& source,
                        std::string&) -> std::shared_ptr<platform::Object> {
        auto atlas = std::make_shared<Atlas>();
        // Puts the entry count into the name so the test can see what the decoder was given: the
        // main entry plus "icon" and "frame" makes "ui:3".
        atlas->SetName(source.entry.name + ":" + std::to_string(source.archive.Entries().size()));
        return atlas;
    };
    // Counts through a reference to a local variable, so this decoder must not stay registered
    // after the test returns.
    decoder.release = [&](platform::Object&) { ++released; };
    platform::SetAssetDecoder(AssetKind::SpriteAtlas, decoder);

    auto archive = OpenBytes(
        bundletest::ArchiveOf("ui", AssetKind::SpriteAtlas, "{}", {{"icon", "png"}, {"frame", "png"}}));
    auto atlas = archive->LoadAsset("ui");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->Name(), "ui:3") << "the decoder sees the whole archive";
    archive->Unload(true);
    // One asset was loaded, so release runs once, although the test still holds atlas.
    EXPECT_EQ(released, 1);

    // A decoder that throws is a failed load, not a crash.
    decoder.decode = [](const platform::AssetSource&, std::string&) -> std::shared_ptr<platform::Object> {
        throw std::runtime_error("boom");
    };
    platform::SetAssetDecoder(AssetKind::SpriteAtlas, decoder);
    auto again = OpenBytes(bundletest::ArchiveOf("ui", AssetKind::SpriteAtlas, "{}"));
    std::string error;
    EXPECT_EQ(again->LoadAsset("ui", &error), nullptr);
    EXPECT_NE(error.find("boom"), std::string::npos);

    // An empty decoder removes the registration. Left in place, it would make
    // EachKindDecodesToItsAsset skip its SpriteAtlas row when run later in the same process.
    platform::SetAssetDecoder(AssetKind::SpriteAtlas, {});
    EXPECT_EQ(platform::FindAssetDecoder(AssetKind::SpriteAtlas), nullptr);
}

TEST_F(AssetLoadTest, AsyncLoadCompletesInALaterFrame) {
    auto archive = OpenBytes(bundletest::TemplateArchive("Panel"));
    Frames(1);
    auto op = archive->LoadAssetAsync("Panel");
    // Nothing completes inside the call itself, so a caller can still set up its handling of the
    // result before the next frame.
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->Progress(), 0.0f);
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_TRUE(op->asset());
    EXPECT_EQ(op->kind(), AssetKind::ObjectTemplate);

    // A failed load also finishes: a caller waiting on IsDone does not hang, but must check
    // asset() or error() afterwards.
    auto missing = archive->LoadAssetAsync("Nope");
    Frames(1);
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->asset(), nullptr);
    EXPECT_FALSE(missing->error().empty());
}

TEST_F(AssetLoadTest, SceneReplacesTheActiveSceneAtTheEndOfTheFrame) {
    auto bytes = bundletest::ArchiveOf("Game", AssetKind::Scene,
                                       R"({"name":"whatever","roots":[{"name":"A"},{"name":"B"}]})");
    auto archive = OpenBytes(bytes);
    EXPECT_TRUE(archive->IsSceneArchive());
    // Created in the scene that is active now, so its destruction below shows that the switch took
    // the old scene's objects with it.
    auto old = platform::GameObject::Create("old");
    auto loaded = archive->LoadScene("game");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sceneName(), "Game") << "a scene is named by its entry";
    EXPECT_NE(&engine().activeScene(), loaded->scene().get()) << "the switch waits for the frame's end";
    Frames(1);
    EXPECT_EQ(&engine().activeScene(), loaded->scene().get());
    EXPECT_EQ(engine().activeScene().roots().size(), 2u);
    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_TRUE(loaded->IsValid());

    // Takes two frames: the first builds the scene and leaves progress at 0.9, the second finds it
    // active and reports done. Code that waits for the scene must test IsDone, not a single frame
    // step.
    auto op = archive->LoadSceneAsync("Game");
    EXPECT_FALSE(op->IsDone());
    Frames(1);
    EXPECT_FALSE(op->IsDone()) << "built now, active only once this frame has ended";
    EXPECT_EQ(op->Progress(), 0.9f);
    Frames(1);
    ASSERT_TRUE(op->IsDone());
    ASSERT_TRUE(op->scene());
    EXPECT_EQ(engine().activeScene().name(), "Game");
    // Loading the same entry again builds a new scene, so the earlier handle turns invalid
    // although both are named "Game".
    EXPECT_FALSE(loaded->IsValid()) << "the first scene was replaced";

    std::string error;
    EXPECT_EQ(archive->LoadScene("Other", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AssetLoadTest, UnloadUnusedAssetsFreesOnlyWhatNobodyHolds) {
    platform::ArchiveWriter w;
    w.Add("A", AssetKind::Text, "a");
    w.Add("B", AssetKind::Text, "b");
    w.SetMainAsset("A");
    std::string out;
    ASSERT_TRUE(w.Write(out));
    auto archive = OpenBytes(out);
    auto held = archive->LoadAsset("A");
    // The returned shared pointer is a temporary, so after this line the test holds no strong
    // reference to B and only the archive keeps it alive.
    std::weak_ptr<platform::Object> dropped = archive->LoadAsset("B");
    EXPECT_FALSE(dropped.expired()) << "the archive keeps what it loaded";
    // The call is not tied to one archive, so the count is checked as a lower bound and B's own
    // fate through the weak pointer.
    EXPECT_GE(platform::UnloadUnusedAssets(), 1u);
    EXPECT_TRUE(dropped.expired());
    // A is held by the test, so it survives and is returned again as the same object, not decoded
    // anew. It is then the only one left in the archive.
    EXPECT_EQ(archive->LoadAsset("A"), held);
    EXPECT_EQ(archive->LoadedObjects().size(), 1u);
}

}  // namespace
