#pragma once
// Skeleton data: the setup pose of a bone tree, slots with region attachments from a sprite atlas, skins and
// keyframed animations with events. Read from our own JSON source format (SkeletonFormat.md beside this
// file); shared, read-only, by every skeleton instance made from it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetLoad.h"
#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"

namespace platform {

struct BoneData {
    std::string name;
    int index = 0;
    int parent = -1;  // always before the bone itself
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

// A textured rectangle placed relative to its slot's bone; the pivot of its sprite sits at (x, y).
struct RegionAttachment {
    std::string name;
    std::string image;  // sprite of the atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;  // world units; 0 in the source: the sprite's own size
    Color color{};
    // Bound from the atlas: the corners in the attachment's space (bl, tl, tr, br) with their texture
    // coordinates, and the page.
    Vector2 corners[4];
    Vector2 uvs[4];
    std::shared_ptr<Texture2D> texture;
};

struct SlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    std::string attachment;  // setup attachment; empty for none
    Color color{};
};

struct Skin {
    std::string name;
    // Per slot index: attachments by name.
    struct Entry {
        int slot = 0;
        RegionAttachment attachment;
    };
    std::vector<Entry> entries;
    const RegionAttachment* Find(int slot, std::string_view name) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Keys are sorted by time; a stepped key holds its value until the next key.
struct CurveKey {
    float time = 0;
    float a = 0, b = 0;  // angle, or x and y
    bool stepped = false;
};
struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    Kind kind = Kind::Rotate;
    int bone = 0;
    std::vector<CurveKey> keys;
};
struct AttachmentKey {
    float time = 0;
    std::string name;  // empty: no attachment
};
struct ColorKey {
    float time = 0;
    Color color{};
    bool stepped = false;
};
struct SlotTimeline {
    int slot = 0;
    std::vector<AttachmentKey> attachments;
    std::vector<ColorKey> colors;
};
struct EventKey {
    float time = 0;
    int event = 0;  // into SkeletonData::events
};

struct AnimationData {
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
    std::vector<EventKey> events;
};

// Limits of the reader: a source beyond them is refused before anything is allocated for it.
struct SkeletonLimits {
    static constexpr std::size_t kMaxBytes = 4u << 20;
    static constexpr int kMaxDepth = 32;  // JSON nesting
    static constexpr int kMaxBones = 256;
    static constexpr int kMaxSlots = 256;
    static constexpr int kMaxSkins = 64;
    static constexpr int kMaxAttachments = 4096;  // all skins together
    static constexpr int kMaxAnimations = 256;
    static constexpr int kMaxEvents = 256;
    static constexpr int kMaxKeys = 1 << 17;  // all timelines together
    static constexpr std::size_t kMaxName = 128;
};

class SkeletonData {
public:
    // Reads the source text; null with an error "<file>: <element>: <problem>" (file is what to call the
    // text in messages). Never throws.
    static std::shared_ptr<SkeletonData> Read(std::string_view text, const std::string& file,
                                              std::string* error);

    // Binds every attachment to its sprite of the atlas (sizes, corners, texture coordinates). False with
    // the first attachment whose image the atlas lacks; the others are bound all the same.
    bool BindAtlas(std::shared_ptr<SpriteAtlas> atlas, std::string* error = nullptr);

    // The source written back in its canonical form.
    std::string ToJson() const;

    const std::string& name() const { return name_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<Skin>& skins() const { return skins_; }
    const std::vector<EventData>& events() const { return events_; }
    const std::vector<AnimationData>& animations() const { return animations_; }
    const std::shared_ptr<SpriteAtlas>& atlas() const { return atlas_; }

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const Skin* FindSkin(std::string_view name) const;
    const Skin* defaultSkin() const { return skins_.empty() ? nullptr : &skins_.front(); }
    const AnimationData* FindAnimation(std::string_view name) const;
    // Every image an attachment names, each once, in first-use order.
    std::vector<std::string> ImageNames() const;

    // Resolves a skeleton named by asset path in a template (the skeleton renderer's field). The default
    // finds the main asset of a loaded bundle whose name ends with the lower-cased path, else opens that
    // bundle from the install package; whoever loads assets some other way may set their own.
    using Resolver = std::function<std::shared_ptr<SkeletonData>(const std::string& assetPath)>;
    static void SetResolver(Resolver r);
    static std::shared_ptr<SkeletonData> Resolve(const std::string& assetPath);

private:
    friend class SkeletonReader;
    std::string name_;
    float pixelsPerUnit_ = 100;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<Skin> skins_;  // "default" first
    std::vector<EventData> events_;
    std::vector<AnimationData> animations_;
    std::shared_ptr<SpriteAtlas> atlas_;
};

// The asset a skeleton bundle's main entry decodes to (kind Skeleton; its atlas is the entry named
// "<main>.atlas" of the same bundle).
class SkeletonAsset : public Asset {
    QTYPE(SkeletonAsset, Asset)
public:
    explicit SkeletonAsset(std::shared_ptr<SkeletonData> data) : data_(std::move(data)) {}
    // Null once released.
    const std::shared_ptr<SkeletonData>& data() const { return data_; }

protected:
    void OnRelease() override { data_.reset(); }

private:
    std::shared_ptr<SkeletonData> data_;
};

// The name of a skeleton bundle's atlas entry.
std::string SkeletonAtlasEntryName(std::string_view mainName);
// The built-in decoder of AssetKind::Skeleton.
std::shared_ptr<Object> DecodeSkeletonAsset(const AssetSource& source, std::string& error);

}  // namespace platform
