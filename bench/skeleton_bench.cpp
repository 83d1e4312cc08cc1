// Posing a skeleton and building its triangles, per skeleton per frame: 30 bones (a chain of three under
// each of ten limbs), 20 slots, every bone keyed for rotation, translation and scale. The reference is the
// least work a frame of it can take: composing 30 placements and writing 80 vertices, with no animation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/anim/AnimationState.h"
#include "platform/anim/SkeletonData.h"

namespace {

using namespace platform;

// The header of a 32 x 32 PNG: an atlas page reads no more than its size.
std::string PngHeader() {
    // The declared array size feeds the string length below, so a byte added or dropped here
    // changes what the atlas page is given.
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,  0, 0,
                                   0x0d, 'I', 'H', 'D', 'R',  0,    0,    0,    32, 0, 0,
                                   0,    32,  8,   6,   0,    0,    0,    0,    0,  0};
    // The length is passed explicitly because the array holds zero bytes; a conversion from a
    // plain C string would stop at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Builds the skeleton's JSON by growing four lists side by side and joining them at the end. The
// bone list starts with the root, so its later entries can always lead with a comma; the other
// three start empty and test for that first.
std::string Source() {
    std::string bones = R"({"name": "root"})", slots, skin, timelines;
    for (int limb = 0; limb < 10; ++limb) {
        std::string parent = "root";
        // The second condition cuts the last chain short: limb 9 gets only j = 0 and 1 (27 and
        // 28), which makes 29 limb bones and, with the root, 30.
        for (int j = 0; j < 3 && limb * 3 + j < 29; ++j) {
            std::string name = "b" + std::to_string(limb) + "_" + std::to_string(j);
            bones +=
                R"(, {"name": ")" + name + R"(", "parent": ")" + parent + R"(", "x": 0.3, "rotation": 10})";
            // The next bone hangs under this one; the reset to "root" above starts a new chain for
            // each limb.
            parent = name;
            if (!timelines.empty()) timelines += ", ";
            // All three timelines end at time 1. Rotation returns to its first value there, while
            // translation and scale end away from theirs and jump back when the animation loops.
            timelines += "\"" + name + R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30},
                {"time": 1, "angle": 0}], "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0.1, "y": 0}],
                "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 1.2, "y": 1.2}]})";
            // Only the first two bones of a chain carry a slot. Limb 9 has just those two, so the
            // count is still 10 * 2 = 20.
            if (j < 2) {
                std::string slot = "s" + std::to_string(limb) + "_" + std::to_string(j);
                if (!slots.empty()) slots += ", ";
                slots += R"({"name": ")" + slot + R"(", "bone": ")" + name + R"(", "attachment": "part"})";
                if (!skin.empty()) skin += ", ";
                skin += "\"" + slot + R"(": {"part": {"image": "part", "x": 0.1}})";
            }
        }
    }
    return R"({"name": "bench", "bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": {"default": {)" + skin + R"(}}, "animations": {"run": {"bones": {)" + timelines +
           "}}}}";
}

// Returns null if the JSON, the atlas or the binding between them fails; the error text is not
// passed on. The one sprite is named "part" to match the image that every skin entry asks for.
std::shared_ptr<SkeletonData> Data() {
    std::string error;
    auto data = SkeletonData::Read(Source(), "bench.json", &error);
    Sprite::Info part;
    part.name = "part";
    part.rect = {0, 0, 32, 32};
    auto atlas = SpriteAtlas::Create("bench", {{32, 32, PngHeader()}}, {part}, 100, &error);
    if (!data || !atlas || !data->BindAtlas(atlas, &error)) return nullptr;
    return data;
}

void BM_SkeletonPoseAndTriangles(benchmark::State& st) {
    auto data = Data();
    // Stops the run when the counts differ from the 30 and 20 that the reference loop is written
    // for, since the two times would no longer compare. The null test has to come first.
    if (!data || data->bones().size() != 30 || data->slots().size() != 20) {
        st.SkipWithError("bench skeleton did not build");
        return;
    }
    Skeleton skeleton(data);
    AnimationState state(data);
    state.SetAnimation(0, "run", true);
    SkeletonMesh mesh;
    // Each step uses the result of the one before: the clock moves, the pose is written to the
    // bones, world transforms follow from the pose, and vertices from those. At 1/60 a step, 60
    // iterations cover the one-second loop, so the average takes in every part of the keys.
    for (auto _ : st) {
        state.Update(1.f / 60);
        state.Apply(skeleton);
        skeleton.UpdateWorldTransform();
        skeleton.BuildMesh(mesh);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    // Read from the last frame's mesh only. Twenty quads of two triangles would be 120 indices,
    // giving 40.
    st.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
}
BENCHMARK(BM_SkeletonPoseAndTriangles)->Unit(benchmark::kMicrosecond);

// Reference: 30 placements composed down the same chains, 20 quads written, nothing sampled or blended.
void BM_ReferenceComposeAndWrite(benchmark::State& st) {
    std::vector<Affine2D> world(30);
    std::vector<float> out(80 * 4);
    float angle = 0;
    for (auto _ : st) {
        // A changing angle keeps the compiler from computing the placements once for all
        // iterations.
        angle += 0.5f;
        world[0] = Affine2D{};
        for (int i = 1; i < 30; ++i) {
            // Bones 1, 4, 7 up to 28 start a chain under the root, and the others follow their
            // predecessor: 2 hangs under 1, 3 under 2. A parent's index is always lower, so it is
            // already composed in this pass.
            const Affine2D& parent = (i - 1) % 3 == 0 ? world[0] : world[i - 1];
            world[i] = parent * Affine2D::TRS({0.3f, 0, 0}, angle, {1, 1, 1});
        }
        for (int q = 0; q < 20; ++q) {
            const Affine2D& m = world[1 + q];
            for (int c = 0; c < 4; ++c) {
                // Bit 0 of c picks the side in x and bit 1 the side in y, so c = 2 is (-0.16,
                // 0.16) with the last two floats 0 and 1.
                float x = (c & 1) ? 0.16f : -0.16f, y = (c & 2) ? 0.16f : -0.16f;
                // Four floats per corner: the last one, q = 19 and c = 3, starts at 316 and fills
                // the 320 floats exactly.
                float* v = &out[(q * 4 + c) * 4];
                v[0] = m.a * x + m.c * y + m.tx;
                v[1] = m.b * x + m.d * y + m.ty;
                v[2] = static_cast<float>(c & 1);
                v[3] = static_cast<float>(c >> 1);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReferenceComposeAndWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
