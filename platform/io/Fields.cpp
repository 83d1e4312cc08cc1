/*
 * Turns the math types into JSON arrays and back, and finds the object or component a template
 * path refers to. The readers gather all numbers before assigning the target, so a wrong shape or
 * element throws with the target unchanged. References take two steps: reading a field puts its
 * path in the current ReferenceSink, and ResolvePath later looks it up below the template root.
 */
#include "platform/io/Fields.h"

#include "platform/core/GameObject.h"

namespace platform {

// Returned by reference so that a caller can install a sink and put the old one back. Each thread
// has its own, null at first; with none installed, a path that is read is dropped.
ReferenceSink*& ReferenceSink::Current() {
    static thread_local ReferenceSink* sink = nullptr;
    return sink;
}

namespace detail {
std::shared_ptr<Object> ResolvePath(GameObject* root, const std::string& path, bool wantsObject,
                                    const TypeInfo* componentType) {
    if (!root) return nullptr;
    GameObject* go = path.empty() ? root : root->Find(path);
    if (!go) {
        // The path may also start with the root's own name ("Panel/Button" inside "Panel").
        std::string_view p = path;
        // The name must end the path or be followed by '/', so "Panel2/Button" is not taken as
        // starting with "Panel".
        if (p.starts_with(root->Name()) && (p.size() == root->Name().size() || p[root->Name().size()] == '/'))
            go = root->Find(p.substr(root->Name().size()));
    }
    if (!go) return nullptr;
    if (wantsObject) return go->Self();
    // The first matching component that is not destroyed wins, in list order.
    for (auto& c : go->components())
        if (!c->IsDestroyed() && componentType && c->Type().Is(*componentType)) return c;
    return nullptr;
}
}  // namespace detail

namespace {
template <size_t N>
void WriteArray(Json& j, const float (&v)[N]) {
    j = Json::array();
    for (float f : v) j.push_back(detail::ShortFloat(f));
}
template <size_t N>
void ReadArray(const Json& j, float (&v)[N]) {
    if (!j.is_array() || j.size() < N) throw std::runtime_error("expected an array of " + std::to_string(N));
    for (size_t i = 0; i < N; ++i) v[i] = j[i].get<float>();
}
}  // namespace

void to_json(Json& j, const Vector2& v) {
    WriteArray(j, {v.x, v.y});
}
void from_json(const Json& j, Vector2& v) {
    float a[2];
    ReadArray(j, a);
    v = {a[0], a[1]};
}
void to_json(Json& j, const Vector3& v) {
    WriteArray(j, {v.x, v.y, v.z});
}
void from_json(const Json& j, Vector3& v) {
    // Two numbers are enough here: z becomes 0.
    if (j.is_array() && j.size() == 2) {
        v = {j[0].get<float>(), j[1].get<float>(), 0};
        return;
    }
    float a[3];
    ReadArray(j, a);
    v = {a[0], a[1], a[2]};
}
void to_json(Json& j, const Vector4& v) {
    WriteArray(j, {v.x, v.y, v.z, v.w});
}
void from_json(const Json& j, Vector4& v) {
    float a[4];
    ReadArray(j, a);
    v = {a[0], a[1], a[2], a[3]};
}
void to_json(Json& j, const Color& v) {
    WriteArray(j, {v.r, v.g, v.b, v.a});
}
void from_json(const Json& j, Color& v) {
    // Three numbers mean an opaque colour: alpha becomes 1.
    if (j.is_array() && j.size() == 3) {
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), 1};
        return;
    }
    float a[4];
    ReadArray(j, a);
    v = {a[0], a[1], a[2], a[3]};
}
void to_json(Json& j, const Color32& v) {
    j = Json::array({v.r, v.g, v.b, v.a});
}
void from_json(const Json& j, Color32& v) {
    if (!j.is_array() || j.size() < 4) throw std::runtime_error("expected an array of 4");
    v = {j[0].get<std::uint8_t>(), j[1].get<std::uint8_t>(), j[2].get<std::uint8_t>(),
         j[3].get<std::uint8_t>()};
}
void to_json(Json& j, const Rect& v) {
    WriteArray(j, {v.x, v.y, v.width, v.height});
}
void from_json(const Json& j, Rect& v) {
    float a[4];
    ReadArray(j, a);
    v = {a[0], a[1], a[2], a[3]};
}

}  // namespace platform
