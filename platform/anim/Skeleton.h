#pragma once
// A posed instance of skeleton data: bones with their local values (animations and code write them), world
// placement in the skeleton's space, slots with their current attachment and colour, the skin, and the
// skeleton's own x/y scale (facing: x scale -1 mirrors it). BuildMesh turns the pose into textured
// triangles.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/SkeletonData.h"

namespace platform {

class Bone {
public:
    const BoneData& data() const { return *data_; }
    const std::string& name() const { return data_->name; }
    int parent() const { return data_->parent; }

    // Local values relative to the parent; animations overwrite what they key every frame.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;

    // World placement in the skeleton's space (after UpdateWorldTransform).
    const Affine2D& world() const { return world_; }
    Vector2 worldPosition() const { return {world_.tx, world_.ty}; }
    // Degrees of the bone's x axis in the skeleton's space.
    float worldRotation() const;
    void SetToSetupPose();

private:
    friend class Skeleton;
    const BoneData* data_ = nullptr;
    Affine2D world_;
};

class Slot {
public:
    const SlotData& data() const { return *data_; }
    const std::string& name() const { return data_->name; }
    // Null when the slot shows nothing.
    const RegionAttachment* attachment = nullptr;
    Color color{};

private:
    friend class Skeleton;
    const SlotData* data_ = nullptr;
};

// Triangles of a posed skeleton, back to front: four vertices and six indices per visible region, batched by
// texture page.
struct SkeletonMesh {
    struct Vertex {
        float x = 0, y = 0, u = 0, v = 0;
        Color color{};
    };
    struct Batch {
        const std::shared_ptr<Texture2D>* texture = nullptr;  // into the skeleton data
        int firstIndex = 0, indexCount = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<Batch> batches;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const std::shared_ptr<const SkeletonData>& data() const { return data_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);

    // Facing: the whole skeleton scaled about its origin (x -1 faces the other way).
    float scaleX = 1, scaleY = 1;
    Color color{};

    // The current skin ("default" at first); its attachments come first, then the default skin's.
    const Skin* skin() const { return skin_; }
    // Re-initialises with the named skin: bones and slots back to their setup pose. False (with a warning)
    // for a skin the data lacks; nothing changes then.
    bool SetSkin(std::string_view name);
    const RegionAttachment* GetAttachment(int slot, std::string_view name) const;

    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();
    // Appends nothing for slots without an attachment or with an unbound one.
    void BuildMesh(SkeletonMesh& out) const;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    const Skin* skin_ = nullptr;
};

}  // namespace platform
