// Skeleton sources arrive inside downloaded bundles: any text must read cleanly or fail with a reason naming
// the file, a skeleton that reads must write itself back to text that reads the same, and playing any of its
// animations must pose it without faults.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/anim/AnimationState.h"
#include "platform/anim/SkeletonData.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::Log::SetFilter(platform::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto skeleton = platform::SkeletonData::Read(text, "fuzz.json", &error);
    if (!skeleton) {
        if (error.rfind("fuzz.json: ", 0) != 0) std::abort();
        return 0;
    }
    std::string canonical = skeleton->ToJson();
    auto again = platform::SkeletonData::Read(canonical, "again.json", &error);
    if (!again || again->ToJson() != canonical) std::abort();

    platform::Skeleton pose(skeleton);
    platform::AnimationState state(skeleton);
    state.SetDefaultMix(0.1f);
    int track = 0;
    for (const auto& anim : skeleton->animations()) {
        state.SetAnimation(track % 3, anim.name, track % 2 == 0);
        ++track;
        state.Update(0.07f);
        state.Apply(pose);
        pose.UpdateWorldTransform();
    }
    for (const auto& skin : skeleton->skins()) pose.SetSkin(skin.name);
    platform::SkeletonMesh mesh;
    pose.BuildMesh(mesh);  // unbound attachments: nothing to draw
    if (!mesh.vertices.empty()) std::abort();
    return 0;
}
