/*
 * Turns archive entries into runtime objects and tracks what has been handed out. A process-wide
 * table picks the decoder for each asset kind; LoadedArchive finds the entry, caches the decoded
 * object and keeps a weak record of it for unloading. The two load operations advance only when
 * IsDone is polled, starting on a later frame than the one they were made in, and a scene load
 * also waits until the engine has made its scene active. Archives are listed weakly in a
 * process-wide list, so unused assets can be dropped across all of them.
 */
#include "platform/assets/AssetLoad.h"

#include <algorithm>
#include <array>

#include "platform/anim/SkeletonData.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace platform {
namespace {

// One slot for each value a one-byte kind can hold, so indexing by any AssetKind stays inside the
// table.
constexpr std::size_t kKindSlots = 256;

std::shared_ptr<Object> DecodeTemplate(const AssetSource& source, std::string& error) {
    auto tpl = ObjectTemplate::Parse(source.bytes, &error, source.entry.name);
    if (!tpl) return nullptr;
    auto asset = std::make_shared<TemplateAsset>(std::move(tpl));
    asset->SetName(source.entry.name);
    return asset;
}

std::shared_ptr<Object> DecodeScene(const AssetSource& source, std::string& error) {
    auto json = ParseJson(source.bytes, &error);
    if (!json) return nullptr;
    // The tests run in this order so that the lookup only happens on an object that has the key.
    // The roots themselves are not examined until a scene is built.
    if (!json->is_object() || !json->contains("roots") || !(*json)["roots"].is_array()) {
        error = "a scene needs a \"roots\" array";
        return nullptr;
    }
    auto asset = std::make_shared<SceneAsset>(std::move(*json));
    asset->SetName(source.entry.name);
    return asset;
}

std::shared_ptr<Object> DecodeManifest(const AssetSource& source, std::string& error) {
    auto manifest = BundleManifest::Decode(source.bytes, &error);
    if (!manifest) return nullptr;
    auto asset = std::make_shared<ManifestAsset>(std::move(*manifest));
    asset->SetName(source.entry.name);
    return asset;
}

// Accepts any bytes, so it sets no error. The bytes are copied because the source only views the
// archive, which may be unloaded while the asset lives on.
std::shared_ptr<Object> DecodeText(const AssetSource& source, std::string&) {
    auto asset = std::make_shared<TextAsset>(std::string(source.bytes));
    asset->SetName(source.entry.name);
    return asset;
}

std::shared_ptr<Object> DecodeRaw(const AssetSource& source, std::string&) {
    // Several kinds share this decoder, so the asset is told which one it came from.
    auto asset = std::make_shared<RawAsset>(source.entry.kind, std::string(source.bytes));
    asset->SetName(source.entry.name);
    return asset;
}

AssetDecoder BuiltIn(AssetKind kind) {
    switch (kind) {
        case AssetKind::FolderManifest:
            return {DecodeManifest, {}};
        case AssetKind::ObjectTemplate:
            return {DecodeTemplate, {}};
        case AssetKind::Scene:
            return {DecodeScene, {}};
        case AssetKind::Text:
            return {DecodeText, {}};
        case AssetKind::Skeleton:
            return {DecodeSkeletonAsset, {}};
        case AssetKind::Raw:
        case AssetKind::Sprite:
        case AssetKind::AnimationController:
            return {DecodeRaw, {}};
        default:
            // An empty decoder means the kind cannot be loaded until SetAssetDecoder supplies one.
            // This also covers numbers that name no kind at all.
            return {};
    }
}

std::array<AssetDecoder, kKindSlots>& Decoders() {
    // Built on first use, so a decoder may be registered even from another file's static
    // initialisation.
    static std::array<AssetDecoder, kKindSlots> decoders = [] {
        std::array<AssetDecoder, kKindSlots> d;
        for (std::size_t i = 0; i < kKindSlots; ++i) d[i] = BuiltIn(static_cast<AssetKind>(i));
        return d;
    }();
    return decoders;
}

// Weak references, so being listed does not keep an archive alive. Expired ones remain until the
// next prune.
std::vector<std::weak_ptr<LoadedArchive>>& LiveArchives() {
    static std::vector<std::weak_ptr<LoadedArchive>> archives;
    return archives;
}

void PruneLiveArchives() {
    auto& v = LiveArchives();
    v.erase(std::remove_if(v.begin(), v.end(), [](const auto& w) { return w.expired(); }), v.end());
}

}  // namespace

// ---- assets ----

TemplateAsset::TemplateAsset(std::shared_ptr<const ObjectTemplate> objectTemplate)
    : template_(std::move(objectTemplate)) {}

std::shared_ptr<GameObject> TemplateAsset::Instantiate(GameObject* parent, Scene* scene) const {
    if (IsDestroyed() || !template_) return nullptr;
    return template_->Instantiate(parent, scene);
}

LoadedScene::LoadedScene(const std::shared_ptr<Scene>& scene) : scene_(scene) {
    // The name is copied now, so reading it later does not need the scene.
    if (scene) sceneName_ = scene->name();
    SetName(sceneName_);
}

// ---- decoders ----

void SetAssetDecoder(AssetKind kind, AssetDecoder decoder) {
    auto& slot = Decoders()[static_cast<std::size_t>(kind)];
    // A decoder without a decode function puts the built-in one back, or empties the slot for a
    // kind that has none.
    slot = decoder.decode ? std::move(decoder) : BuiltIn(kind);
}

const AssetDecoder* FindAssetDecoder(AssetKind kind) {
    // The result points into the table itself, so a later SetAssetDecoder for this kind changes
    // what it shows.
    const auto& slot = Decoders()[static_cast<std::size_t>(kind)];
    return slot.decode ? &slot : nullptr;
}

std::shared_ptr<Object> DecodeAsset(const Archive& archive, const ArchiveEntry& entry, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Object> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const AssetDecoder* decoder = FindAssetDecoder(entry.kind);
    if (!decoder) return fail(std::string("no decoder for assets of kind ") + AssetKindName(entry.kind));
    std::string why;
    std::shared_ptr<Object> asset;
    // Decoders can be registered from outside, so whatever they throw is turned into an error
    // text, and callers need only test for null.
    try {
        asset = decoder->decode(AssetSource{archive, entry, archive.Bytes(entry)}, why);
    } catch (const std::exception& e) {
        return fail(std::string("the decoder failed: ") + e.what());
    } catch (...) {
        return fail("the decoder failed");
    }
    // A decoder may return null without giving a reason; the stock text keeps the error from being
    // empty.
    if (!asset) return fail(why.empty() ? "the asset does not decode" : why);
    return asset;
}

void ReleaseAsset(Object& asset, AssetKind kind) {
    if (asset.IsDestroyed()) return;
    // Classes derived from Asset release themselves; the decoder's release function serves objects
    // of other classes. Where there is none, the object is left alone.
    if (auto* own = dynamic_cast<Asset*>(&asset)) {
        own->Release();
        return;
    }
    if (const AssetDecoder* decoder = FindAssetDecoder(kind); decoder && decoder->release) {
        // An exception from the decoder is logged and goes no further, so Unload can carry on with
        // its remaining objects.
        try {
            decoder->release(asset);
        } catch (const std::exception& e) {
            Log::Error(std::string("Releasing asset ") + asset.Name() + " failed: " + e.what());
        } catch (...) {
            Log::Error("Releasing asset " + asset.Name() + " failed");
        }
    }
}

// ---- operations ----

AssetLoadOperation::AssetLoadOperation(std::shared_ptr<LoadedArchive> archive, std::string name)
    : archive_(std::move(archive)), name_(std::move(name)), startFrame_(Time::frameCount()) {}

bool AssetLoadOperation::IsDone() {
    if (done_) return true;
    // An operation made in frame 10 stays unfinished for all of that frame. The first poll in a
    // later frame does the whole load and returns true.
    if (Time::frameCount() == startFrame_) return false;
    // Set before the load, so a failed load is final too and later polls do not try again.
    done_ = true;
    if (!archive_) {
        error_ = "no archive";
        return true;
    }
    asset_ = archive_->LoadAsset(name_, &error_, &kind_);
    // A finished operation no longer keeps the archive object alive.
    archive_.reset();
    return true;
}

SceneLoadOperation::SceneLoadOperation(std::shared_ptr<LoadedArchive> archive, std::string sceneName)
    : archive_(std::move(archive)), sceneName_(std::move(sceneName)), startFrame_(Time::frameCount()) {}

bool SceneLoadOperation::IsDone() {
    if (done_) return true;
    if (!pending_) {
        // First phase: nothing happens in the frame the operation was made in. The next poll
        // builds the scene in one go and asks for the switch; the polls after that wait for it to
        // take effect.
        if (Time::frameCount() == startFrame_) return false;
        auto* engine = Engine::Current();
        if (!archive_ || !engine) {
            error_ = archive_ ? "no engine" : "no archive";
            done_ = true;
            return true;
        }
        pending_ = archive_->BuildScene(sceneName_, error_);
        if (!pending_) {
            done_ = true;
            return true;
        }
        engine->SwitchScene(pending_);
        // Asking for the switch is not the end of it. A later poll decides, by comparing the
        // engine's active scene with pending_.
        return false;
    }
    auto* engine = Engine::Current();
    if (!engine) {
        error_ = "no engine";
        done_ = true;
        return true;
    }
    if (&engine->activeScene() != pending_.get()) {
        // Another switch took the place of this one: the scene never became active.
        if (!engine->HasPendingSceneSwitch()) {
            error_ = "the scene was replaced before it became active";
            done_ = true;
        }
        return done_;
    }
    scene_ = std::make_shared<LoadedScene>(pending_);
    pending_.reset();
    archive_.reset();
    done_ = true;
    return true;
}

// Only reports and does not advance the load: 0 before the scene is built, 0.9 while it waits to
// become active, 1 when done, failures included.
float SceneLoadOperation::Progress() {
    if (done_) return 1.0f;
    return pending_ ? 0.9f : 0.0f;
}

// ---- archives ----

std::shared_ptr<LoadedArchive> LoadedArchive::Open(std::unique_ptr<Archive> archive, std::string name) {
    if (!archive) return nullptr;
    std::shared_ptr<LoadedArchive> loaded(new LoadedArchive());
    loaded->archive_ = std::move(archive);
    loaded->name_ = std::move(name);
    // Pruning at each opening keeps the list from growing with archives that are gone.
    PruneLiveArchives();
    LiveArchives().push_back(loaded);
    return loaded;
}

LoadedArchive::~LoadedArchive() = default;

bool LoadedArchive::IsSceneArchive() const {
    const ArchiveEntry* main = archive_ ? archive_->MainEntry() : nullptr;
    return main && main->kind == AssetKind::Scene;
}

std::shared_ptr<Object> LoadedArchive::LoadAsset(std::string_view name, std::string* error, AssetKind* kind) {
    auto fail = [&](std::string why) -> std::shared_ptr<Object> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!archive_) return fail("the archive " + name_ + " is unloaded");
    const ArchiveEntry* entry = archive_->Find(name);
    if (!entry) return fail("the archive " + name_ + " holds no asset " + std::string(name));
    // Set before decoding, so the caller learns the kind even when decoding fails.
    if (kind) *kind = entry->kind;
    // The cache goes by the entry's stored spelling, so requests for "ICON" and "icon" share one
    // object. A cached object that has been destroyed is decoded afresh and replaced below.
    if (auto it = loaded_.find(entry->name); it != loaded_.end() && Alive(it->second.asset))
        return it->second.asset;
    std::string why;
    auto asset = DecodeAsset(*archive_, *entry, &why);
    if (!asset) return fail("asset " + entry->name + " of " + name_ + ": " + why);
    // The cache holds the asset strongly, while handedOut_ notes it weakly with its kind. That
    // note outlasts a replaced cache entry, so Unload can still release an older object that
    // someone holds.
    loaded_[entry->name] = Loaded{asset, entry->kind};
    handedOut_.emplace_back(asset, entry->kind);
    return asset;
}

std::shared_ptr<AssetLoadOperation> LoadedArchive::LoadAssetAsync(std::string_view name) {
    // The operation shares ownership of this archive until it finishes. If the archive is unloaded
    // first, the load ends with an error.
    return std::make_shared<AssetLoadOperation>(shared_from_this(), std::string(name));
}

std::shared_ptr<Scene> LoadedArchive::BuildScene(std::string_view sceneName, std::string& error) {
    if (!archive_) {
        error = "the archive " + name_ + " is unloaded";
        return nullptr;
    }
    const ArchiveEntry* entry = archive_->Find(sceneName);
    if (!entry || entry->kind != AssetKind::Scene) {
        error = "the archive " + name_ + " holds no scene " + std::string(sceneName);
        return nullptr;
    }
    auto asset = std::dynamic_pointer_cast<SceneAsset>(LoadAsset(entry->name, &error));
    if (!asset) {
        // LoadAsset can succeed and the cast still fail when a registered decoder makes some other
        // class for scenes. This test relies on error being empty when the method is called.
        if (error.empty()) error = "scene " + entry->name + " of " + name_ + " is no scene description";
        return nullptr;
    }
    // A copy, so that setting the name leaves the cached scene asset as it was.
    Json description = asset->description();
    description["name"] = entry->name;  // a scene is named by its file, like every main asset
    // Qualified because the member of the same name hides the free function here.
    auto scene = platform::BuildScene(description, &error);
    if (!scene) error = "scene " + entry->name + " of " + name_ + ": " + error;
    return scene;
}

std::shared_ptr<LoadedScene> LoadedArchive::LoadScene(std::string_view sceneName, std::string* error) {
    std::string why;
    auto* engine = Engine::Current();
    if (!engine) {
        if (error) *error = "no engine";
        return nullptr;
    }
    auto scene = BuildScene(sceneName, why);
    if (!scene) {
        if (error) *error = why;
        return nullptr;
    }
    // Does not wait for the scene to become active; the caller gets the handle straight after the
    // request.
    engine->SwitchScene(scene);
    auto loaded = std::make_shared<LoadedScene>(scene);
    handedOut_.emplace_back(loaded, AssetKind::Scene);
    return loaded;
}

std::shared_ptr<SceneLoadOperation> LoadedArchive::LoadSceneAsync(std::string_view sceneName) {
    return std::make_shared<SceneLoadOperation>(shared_from_this(), std::string(sceneName));
}

void LoadedArchive::Unload(bool unloadAllLoadedObjects) {
    // Both lists are emptied and the archive dropped before anything is released, so code run by a
    // release finds this archive already unloaded.
    auto handed = std::move(handedOut_);
    handedOut_.clear();
    // The local also keeps cached assets alive to the end of the function; without it the weak
    // references below would already have expired for assets nobody else holds.
    auto loaded = std::move(loaded_);
    loaded_.clear();
    archive_.reset();
    if (!unloadAllLoadedObjects) return;
    for (auto& [weak, kind] : handed)
        if (auto asset = weak.lock()) ReleaseAsset(*asset, kind);
}

std::vector<std::shared_ptr<Object>> LoadedArchive::LoadedObjects() const {
    std::vector<std::shared_ptr<Object>> out;
    for (const auto& [weak, kind] : handedOut_)
        if (auto asset = weak.lock(); Alive(asset)) out.push_back(std::move(asset));
    return out;
}

std::size_t LoadedArchive::DropUnused() {
    std::size_t dropped = 0;
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        // A count of one means the cache is the sole owner. Of three cached assets with one held
        // by a caller, two are dropped.
        if (it->second.asset.use_count() == 1) {
            it = loaded_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    // Done after the loop, since dropping assets there is what makes their weak references expire.
    handedOut_.erase(
        std::remove_if(handedOut_.begin(), handedOut_.end(), [](const auto& h) { return h.first.expired(); }),
        handedOut_.end());
    return dropped;
}

// Counts archives, not assets. Expired entries are skipped, so no prune is needed first.
std::size_t LoadedArchive::LoadedCount() {
    std::size_t n = 0;
    for (const auto& w : LiveArchives())
        if (auto a = w.lock(); a && a->IsLoaded()) ++n;
    return n;
}

std::vector<std::shared_ptr<LoadedArchive>> LoadedArchive::AllLoaded() {
    std::vector<std::shared_ptr<LoadedArchive>> out;
    for (const auto& w : LiveArchives())
        if (auto a = w.lock(); a && a->IsLoaded()) out.push_back(std::move(a));
    return out;
}

std::size_t UnloadUnusedAssets() {
    PruneLiveArchives();
    std::size_t dropped = 0;
    // Works on a copy, because destroying assets can run code that opens an archive and so changes
    // the list.
    auto archives = LiveArchives();
    for (const auto& w : archives)
        if (auto a = w.lock()) dropped += a->DropUnused();
    return dropped;
}

}  // namespace platform
