/*
 * Turns skeleton data and local bone values into world placements, and those into triangles. Bones
 * and slots are arrays parallel to those in the data, so an index found there fits here too. The
 * order of calls matters: write local values, call UpdateWorldTransform, then BuildMesh, which
 * reads only the world placements. The pose resets touch just local values and slots, so
 * placements stay old until the next update.
 */
#include "platform/anim/Skeleton.h"

#include <cmath>

#include "platform/core/Log.h"

namespace platform {

float Bone::worldRotation() const {
    // (a, b) is the bone's x axis after placement, so the result lies within -180 to 180; a = -1
    // and b = 0 give 180.
    return std::atan2(world_.b, world_.a) * 180.f / 3.14159265358979f;
}

void Bone::SetToSetupPose() {
    x = data_->x;
    y = data_->y;
    rotation = data_->rotation;
    scaleX = data_->scaleX;
    scaleY = data_->scaleY;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    bones_.resize(data_->bones().size());
    for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data_ = &data_->bones()[i];
    slots_.resize(data_->slots().size());
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data_ = &data_->slots()[i];
    // The skin must be set before the pose, because slots look up their attachments through it.
    skin_ = data_->defaultSkin();
    SetToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    int i = data_->FindBone(name);
    return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    int i = data_->FindSlot(name);
    return i < 0 ? nullptr : &slots_[i];
}

bool Skeleton::SetSkin(std::string_view name) {
    const Skin* next = data_->FindSkin(name);
    if (!next) {
        Log::Warning("skeleton " + data_->name() + ": no skin \"" + std::string(name) + "\"");
        return false;
    }
    skin_ = next;
    SetToSetupPose();
    UpdateWorldTransform();
    return true;
}

const RegionAttachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (name.empty()) return nullptr;
    if (skin_)
        if (const auto* a = skin_->Find(slot, name)) return a;
    const Skin* base = data_->defaultSkin();
    // The default skin is searched only when it is not the current one, which has just been tried.
    return base && base != skin_ ? base->Find(slot, name) : nullptr;
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (auto& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].color = slots_[i].data_->color;
        slots_[i].attachment = GetAttachment(static_cast<int>(i), slots_[i].data_->attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    // Bones without a parent hang from this scale, so a scaleX of -1 mirrors the whole skeleton.
    Affine2D root;
    root.a = scaleX;
    root.d = scaleY;
    // Parents come before their children, so one pass in order places every bone.
    for (auto& b : bones_) {
        const Affine2D& parent = b.data_->parent < 0 ? root : bones_[b.data_->parent].world_;
        b.world_ = parent * Affine2D::TRS({b.x, b.y, 0}, b.rotation, {b.scaleX, b.scaleY, 1});
    }
}

void Skeleton::BuildMesh(SkeletonMesh& out) const {
    out.Clear();
    const std::shared_ptr<Texture2D>* current = nullptr;
    for (const auto& slot : slots_) {
        const RegionAttachment* r = slot.attachment;
        if (!r || !r->texture) continue;
        Color c{color.r * slot.color.r * r->color.r, color.g * slot.color.g * r->color.g,
                color.b * slot.color.b * r->color.b, color.a * slot.color.a * r->color.a};
        if (!(c.a > 0)) continue;
        // Slots are drawn in order, so only neighbours can share a batch: textures A, B, A make
        // three. Comparing the textures as well joins regions that hold separate pointers to the
        // same one.
        if (current != &r->texture && (!current || current->get() != r->texture.get())) {
            // The batch keeps the address of the attachment's pointer, so it must not outlive the
            // skeleton data.
            out.batches.push_back({&r->texture, static_cast<int>(out.indices.size()), 0});
            current = &r->texture;
        }
        const Affine2D& m = bones_[slot.data_->bone].world_;
        int base = static_cast<int>(out.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = r->corners[i];
            out.vertices.push_back(
                {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty, r->uvs[i].x, r->uvs[i].y, c});
        }
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        // Indices count from the quad's first vertex: the second quad has base 4 and gets 4, 5, 6,
        // 4, 6, 7.
        for (int k : kQuad) out.indices.push_back(base + k);
        out.batches.back().indexCount += 6;
    }
}

}  // namespace platform
