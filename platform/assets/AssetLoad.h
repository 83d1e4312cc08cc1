#pragma once
// Assets loaded from opened bundle archives.
//
// A LoadedArchive is an archive the engine holds open. Loading a named asset decodes its entry by the entry's
// kind through the decoder registry and hands back an Object: the built-in decoders make a TemplateAsset
// (object templates), a SceneAsset (scene descriptions), a ManifestAsset (folder manifests), a TextAsset and
// a RawAsset (sounds, images, sprites, controllers). Sheets, atlases and batch infos are decoded by their
// owners, who plug a decoder in for the kind. Loading the same entry twice gives the same object while the
// archive is loaded.
//
// Unloading an archive drops its bytes; with its loaded objects, every object it handed out is destroyed
// (it reads as destroyed and drops its content), without them they live on with whoever holds them.
// Everything here runs on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Object.h"
#include "platform/io/Fields.h"

namespace platform {

class GameObject;
class ObjectTemplate;
class Scene;

// Base of the assets the platform decodes. Release() destroys the asset.
class Asset : public Object {
    QTYPE(Asset, Object)
public:
    void Release() {
        if (destroyed_) return;
        destroyed_ = true;
        OnRelease();
    }

protected:
    virtual void OnRelease() {}
};

class TemplateAsset : public Asset {
    QTYPE(TemplateAsset, Asset)
public:
    explicit TemplateAsset(std::shared_ptr<const ObjectTemplate> objectTemplate);
    // Null once released.
    const std::shared_ptr<const ObjectTemplate>& objectTemplate() const { return template_; }
    // A new instance under the parent (or as a root of the scene); null once released.
    std::shared_ptr<GameObject> Instantiate(GameObject* parent = nullptr, Scene* scene = nullptr) const;

protected:
    void OnRelease() override { template_.reset(); }

private:
    std::shared_ptr<const ObjectTemplate> template_;
};

// A scene's description, as a scene archive holds it ({"name", "roots"}).
class SceneAsset : public Asset {
    QTYPE(SceneAsset, Asset)
public:
    explicit SceneAsset(Json description) : description_(std::move(description)) {}
    const Json& description() const { return description_; }

protected:
    void OnRelease() override { description_ = Json(); }

private:
    Json description_;
};

// A scene built from a scene archive: valid while the scene lives.
class LoadedScene : public Asset {
    QTYPE(LoadedScene, Asset)
public:
    explicit LoadedScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> scene() const { return scene_.lock(); }
    bool IsValid() const { return !IsDestroyed() && !scene_.expired(); }
    const std::string& sceneName() const { return sceneName_; }

private:
    std::weak_ptr<Scene> scene_;
    std::string sceneName_;
};

class ManifestAsset : public Asset {
    QTYPE(ManifestAsset, Asset)
public:
    explicit ManifestAsset(BundleManifest manifest) : manifest_(std::move(manifest)) {}
    const BundleManifest& manifest() const { return manifest_; }

protected:
    void OnRelease() override { manifest_ = BundleManifest(); }

private:
    BundleManifest manifest_;
};

class TextAsset : public Asset {
    QTYPE(TextAsset, Asset)
public:
    explicit TextAsset(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

protected:
    void OnRelease() override { std::string().swap(text_); }

private:
    std::string text_;
};

class RawAsset : public Asset {
    QTYPE(RawAsset, Asset)
public:
    RawAsset(AssetKind kind, std::string bytes) : kind_(kind), bytes_(std::move(bytes)) {}
    AssetKind kind() const { return kind_; }
    const std::string& bytes() const { return bytes_; }

protected:
    void OnRelease() override { std::string().swap(bytes_); }

private:
    AssetKind kind_;
    std::string bytes_;
};

// ---- decoder registry ----

// What a decoder reads: the entry, its bytes, and the archive (an atlas reads its sprites from it).
struct AssetSource {
    const Archive& archive;
    const ArchiveEntry& entry;
    std::string_view bytes;
};

struct AssetDecoder {
    // The asset, or null with the reason in `error`. Must not throw (a throw is caught and reported).
    std::function<std::shared_ptr<Object>(const AssetSource& source, std::string& error)> decode;
    // Destroys an asset this decoder made, when its archive is unloaded with its objects; optional.
    // Assets derived from Asset are released without it.
    std::function<void(Object& asset)> release;
};

// Replaces the decoder of a kind; a decoder without `decode` puts the built-in one back (none for sheets,
// atlases and batch infos).
void SetAssetDecoder(AssetKind kind, AssetDecoder decoder);
// Null when the kind has no decoder.
const AssetDecoder* FindAssetDecoder(AssetKind kind);
// Decodes one entry of the archive; null with the reason when it has no decoder or does not decode.
std::shared_ptr<Object> DecodeAsset(const Archive& archive, const ArchiveEntry& entry,
                                    std::string* error = nullptr);
// Destroys an asset: Asset::Release, else the release hook of the kind's decoder. A destroyed object stays
// so.
void ReleaseAsset(Object& asset, AssetKind kind);

// ---- asynchronous operations ----

// An engine operation polled from the passes: done in a frame after the one that started it.
class AssetOperation {
public:
    virtual ~AssetOperation() = default;
    // Advances the operation; cheap once done.
    virtual bool IsDone() = 0;
    // 0..1; 1 once done.
    virtual float Progress() = 0;
};

class LoadedArchive;

class AssetLoadOperation : public AssetOperation {
public:
    AssetLoadOperation(std::shared_ptr<LoadedArchive> archive, std::string name);
    bool IsDone() override;
    float Progress() override { return done_ ? 1.0f : 0.0f; }
    // The asset once done; null when it did not load (error() says why).
    const std::shared_ptr<Object>& asset() const { return asset_; }
    AssetKind kind() const { return kind_; }
    const std::string& error() const { return error_; }

private:
    std::shared_ptr<LoadedArchive> archive_;
    std::string name_;
    int startFrame_;
    bool done_ = false;
    std::shared_ptr<Object> asset_;
    AssetKind kind_ = AssetKind::Raw;
    std::string error_;
};

class SceneLoadOperation : public AssetOperation {
public:
    SceneLoadOperation(std::shared_ptr<LoadedArchive> archive, std::string sceneName);
    bool IsDone() override;
    float Progress() override;
    // The scene once done; null when it could not be built (error() says why).
    const std::shared_ptr<LoadedScene>& scene() const { return scene_; }
    const std::string& error() const { return error_; }

private:
    std::shared_ptr<LoadedArchive> archive_;
    std::string sceneName_;
    int startFrame_;
    std::shared_ptr<Scene> pending_;
    bool done_ = false;
    std::shared_ptr<LoadedScene> scene_;
    std::string error_;
};

// ---- opened archives ----

class LoadedArchive : public std::enable_shared_from_this<LoadedArchive> {
public:
    // `name` identifies the archive in messages (its URL).
    static std::shared_ptr<LoadedArchive> Open(std::unique_ptr<Archive> archive, std::string name);
    ~LoadedArchive();
    LoadedArchive(const LoadedArchive&) = delete;
    LoadedArchive& operator=(const LoadedArchive&) = delete;

    const std::string& name() const { return name_; }
    // False once unloaded.
    bool IsLoaded() const { return archive_ != nullptr; }
    const Archive* archive() const { return archive_.get(); }
    // The main entry is a scene.
    bool IsSceneArchive() const;

    // The asset of the entry (exact name first, then ignoring letter case), decoded on first use; null with
    // the reason when absent, undecodable or the archive is unloaded. `kind` receives the entry's kind.
    std::shared_ptr<Object> LoadAsset(std::string_view name, std::string* error = nullptr,
                                      AssetKind* kind = nullptr);
    std::shared_ptr<AssetLoadOperation> LoadAssetAsync(std::string_view name);

    // Builds the scene entry of that name and makes it replace the active scene at the end of this frame.
    // The scene is named by its entry. Null with the reason when there is no such scene or no engine.
    std::shared_ptr<LoadedScene> LoadScene(std::string_view sceneName, std::string* error = nullptr);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view sceneName);

    // Drops the archive's bytes; with `unloadAllLoadedObjects` every asset it handed out is destroyed too.
    void Unload(bool unloadAllLoadedObjects);

    // The assets handed out and still alive.
    std::vector<std::shared_ptr<Object>> LoadedObjects() const;
    // Forgets the assets nobody else holds; returns how many.
    std::size_t DropUnused();

    // Archives currently loaded.
    static std::size_t LoadedCount();
    static std::vector<std::shared_ptr<LoadedArchive>> AllLoaded();

    // For the operations.
    std::shared_ptr<Scene> BuildScene(std::string_view sceneName, std::string& error);

private:
    LoadedArchive() = default;
    struct Loaded {
        std::shared_ptr<Object> asset;
        AssetKind kind;
    };
    std::unique_ptr<Archive> archive_;
    std::string name_;
    std::unordered_map<std::string, Loaded> loaded_;  // by entry name
    std::vector<std::pair<std::weak_ptr<Object>, AssetKind>> handedOut_;
};

// The engine's "unload unused assets": every loaded archive forgets the assets only it still holds, which
// frees them. Returns how many were dropped.
std::size_t UnloadUnusedAssets();

}  // namespace platform
