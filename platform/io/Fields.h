#pragma once
// Saved and editor-set fields. A class lists its fields once, base class first, in one VisitFields function:
//
//     void VisitFields(platform::FieldVisitor& v) override {
//         Base::VisitFields(v);
//         v("_coins", _coins);
//         v("_weapons", _weapons);
//     }
//
// The same list writes and reads JSON documents (ordered, field names as keys; missing members keep their
// defaults, unknown members are ignored), fills components from object templates and feeds diagnostics.
// Fields that point at objects or components of the same template hold a "/"-separated path from its root.
#include <charconv>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/io/JsonText.h"

namespace platform {

class GameObject;
class Component;

struct FieldRef {
    void* ptr = nullptr;
    const std::type_info* type = nullptr;
    void (*write)(const void*, Json&) = nullptr;
    void (*read)(void*, const Json&) = nullptr;  // throws on a value of the wrong shape
    // Object and component references: resolved against the template root after instantiation.
    bool (*resolve)(void*, GameObject* root, const std::string& path) = nullptr;
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, const FieldRef& field) = 0;
    template <class T>
    void operator()(std::string_view name, T& value);
};

// A serialisable record: a plain data class with fields (save records, sheet rows, messages).
class Record {
    QTYPE_ROOT(Record)
public:
    virtual ~Record() = default;
    virtual void VisitFields(FieldVisitor&) {}
};

// Pending references of the template being instantiated (see Template.cpp).
struct ReferenceSink {
    struct Pending {
        FieldRef field;
        std::string path;
    };
    std::vector<Pending> pending;
    static ReferenceSink*& Current();
};

namespace detail {

template <class T>
constexpr bool IsSceneType = std::is_base_of_v<Component, T> || std::is_base_of_v<GameObject, T>;

// shared_ptr / weak_ptr to a component or scene object: a template reference.
template <class T>
struct SceneRef : std::false_type {};
template <class T>
struct SceneRef<std::shared_ptr<T>> : std::bool_constant<IsSceneType<T>> {
    using element = T;
};
template <class T>
struct SceneRef<std::weak_ptr<T>> : std::bool_constant<IsSceneType<T>> {
    using element = T;
};

std::shared_ptr<Object> ResolvePath(GameObject* root, const std::string& path, bool wantsObject,
                                    const TypeInfo* componentType);

template <class P, class T>
FieldRef MakeReference(P& v) {
    FieldRef f;
    f.ptr = &v;
    f.type = &typeid(P);
    f.write = [](const void*, Json& j) { j = nullptr; };
    f.read = [](void* p, const Json& j) {
        if (j.is_null()) return;
        if (!j.is_string()) throw std::runtime_error("expected a path string");
        if (auto* sink = ReferenceSink::Current()) {
            FieldRef self = MakeReference<P, T>(*static_cast<P*>(p));
            sink->pending.push_back({self, j.get<std::string>()});
        }
    };
    f.resolve = [](void* p, GameObject* root, const std::string& path) {
        constexpr bool wantsObject = std::is_base_of_v<GameObject, T>;
        const TypeInfo* type = nullptr;
        if constexpr (!wantsObject) type = &T::StaticType();
        auto o = ResolvePath(root, path, wantsObject, type);
        auto t = std::dynamic_pointer_cast<T>(o);
        *static_cast<P*>(p) = t;
        return t != nullptr;
    };
    return f;
}

// Floats go out in their shortest form ("0.1", not "0.10000000149011612").
inline double ShortFloat(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

template <class T>
T CheckedInteger(const Json& j) {
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(L::max())) throw std::out_of_range("number out of range");
        return static_cast<T>(u);
    }
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(L::max()))
                throw std::out_of_range("number out of range");
        } else {
            if (i < static_cast<std::int64_t>(L::min()) || i > static_cast<std::int64_t>(L::max()))
                throw std::out_of_range("number out of range");
        }
        return static_cast<T>(i);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!(d >= static_cast<double>(L::min()) && d < static_cast<double>(L::max()) + 1.0))
            throw std::out_of_range("number out of range");
        return static_cast<T>(d);
    }
    T out{};
    j.get_to(out);  // lets the library report the wrong type
    return out;
}

}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& v) {
    if constexpr (detail::SceneRef<T>::value) {
        return detail::MakeReference<T, typename detail::SceneRef<T>::element>(v);
    } else {
        FieldRef f;
        f.ptr = &v;
        f.type = &typeid(T);
        if constexpr (std::is_same_v<T, float>) {
            f.write = [](const void* p, Json& j) { j = detail::ShortFloat(*static_cast<const float*>(p)); };
        } else {
            f.write = [](const void* p, Json& j) { j = *static_cast<const T*>(p); };
        }
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // Range-checked: converting an out-of-range number (1e300) to an integer is undefined.
            f.read = [](void* p, const Json& j) { *static_cast<T*>(p) = detail::CheckedInteger<T>(j); };
        } else {
            f.read = [](void* p, const Json& j) { j.get_to(*static_cast<T*>(p)); };
        }
        return f;
    }
}

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    Visit(name, MakeFieldRef(value));
}

// Writes the fields of anything with VisitFields.
template <class T>
Json WriteFields(T& target) {
    struct Writer : FieldVisitor {
        Json out = Json::object();
        void Visit(std::string_view name, const FieldRef& f) override {
            Json v;
            f.write(f.ptr, v);
            out[std::string(name)] = std::move(v);
        }
    } w;
    target.VisitFields(w);
    return std::move(w.out);
}

// Reads members that are present; a member of the wrong shape keeps its default and is reported in `error`.
// Returns false when anything was reported.
template <class T>
bool ReadFields(T& target, const Json& j, std::string* error = nullptr) {
    if (!j.is_object()) {
        if (error) *error = "expected a JSON object";
        return false;
    }
    struct Reader : FieldVisitor {
        const Json* in;
        std::string problems;
        void Visit(std::string_view name, const FieldRef& f) override {
            auto it = in->find(std::string(name));
            if (it == in->end()) return;
            try {
                f.read(f.ptr, *it);
            } catch (const std::exception& e) {
                if (!problems.empty()) problems += "; ";
                problems += std::string(name) + ": " + e.what();
            }
        }
    } r;
    r.in = &j;
    target.VisitFields(r);
    if (!r.problems.empty() && error) *error = r.problems;
    return r.problems.empty();
}

// JSON of the math types: arrays of numbers.
void to_json(Json& j, const Vector2& v);
void from_json(const Json& j, Vector2& v);
void to_json(Json& j, const Vector3& v);
void from_json(const Json& j, Vector3& v);
void to_json(Json& j, const Vector4& v);
void from_json(const Json& j, Vector4& v);
void to_json(Json& j, const Color& v);
void from_json(const Json& j, Color& v);
void to_json(Json& j, const Color32& v);
void from_json(const Json& j, Color32& v);
void to_json(Json& j, const Rect& v);
void from_json(const Json& j, Rect& v);

// Records by value: found through the base class's namespace for any class derived from Record.
template <class T, std::enable_if_t<std::is_base_of_v<Record, T>, int> = 0>
void to_json(Json& j, const T& r) {
    j = WriteFields(const_cast<T&>(r));
}
template <class T, std::enable_if_t<std::is_base_of_v<Record, T>, int> = 0>
void from_json(const Json& j, T& r) {
    std::string error;
    if (!ReadFields(r, j, &error)) throw std::runtime_error(error);
}

}  // namespace platform

// Records held by shared pointer (polymorphic collections): null or an object.
namespace nlohmann {
template <class T>
struct adl_serializer<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<platform::Record, T>>> {
    static void to_json(platform::Json& j, const std::shared_ptr<T>& p) {
        if (!p)
            j = nullptr;
        else
            j = platform::WriteFields(*p);
    }
    static void from_json(const platform::Json& j, std::shared_ptr<T>& p) {
        if (j.is_null()) {
            p = nullptr;
            return;
        }
        std::string error;
        if (p) {
            if (!platform::ReadFields(*p, j, &error)) throw std::runtime_error(error);
            return;
        }
        // A new record is kept only when it could be read: a wrong shape leaves the field null.
        auto next = std::make_shared<T>();
        if (!platform::ReadFields(*next, j, &error)) throw std::runtime_error(error);
        p = std::move(next);
    }
};
}  // namespace nlohmann
