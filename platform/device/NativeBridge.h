#pragma once
// The bridge to the app's Java part: make a Java object by class name, call its methods with string and
// number arguments, call static methods and read static fields (the current activity).
//
//     platform::JavaObject sdk("com.tarnwick.nubo.RangersSDK");
//     sdk.Call("OnGameEnd", std::string("7"), std::string("success"), 42);   // String, String, int
//     platform::JavaObject activity =
//         platform::JavaClass("com.example.game.Bridge").GetStaticObject("currentActivity");
//
// Argument types follow the C++ types: bool → boolean, integers of up to 32 bits → int, wider (or unsigned
// 32-bit) → long, float → float, double → double, text → String, JavaObject → the object.
// Without a Java part (desktop, headless, tests) the engine's NativeBridge service is the recording stand-in,
// installed on first use: it records every call (class, method, typed arguments) and can write them as JSON
// lines. A failing Java call is logged and gives null; nothing throws to the caller.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/io/Fields.h"

namespace platform {

class Engine;

struct JavaObjectHandle {
    std::int64_t id = 0;
    std::string className;
    bool operator==(const JavaObjectHandle&) const = default;
};

using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                               JavaObjectHandle>;

// "null", "boolean", "int", "long", "float", "double", "String", "object".
const char* JavaTypeName(const JavaValue& value);
// {"type": ..., "value": ...}; an object's value is {"class": ..., "id": ...}.
Json JavaValueToJson(const JavaValue& value);
// A dotted Java binary name ("com.tarnwick.nubo.RangersSDK", "a.B$Inner").
bool IsValidJavaClassName(std::string_view name);
bool IsValidJavaIdentifier(std::string_view name);

enum class NativeCallKind { New, Call, CallStatic, GetStatic };
const char* NativeCallKindName(NativeCallKind kind);  // "new", "call", "callStatic", "getStatic"

struct NativeCall {
    std::uint64_t sequence = 0;  // 1 for the first call of the bridge
    int frame = 0;               // the engine's frame count when it was made
    NativeCallKind kind = NativeCallKind::Call;
    std::string className;
    std::int64_t objectId = 0;  // the target object; for "new" the object made (0 when it failed)
    std::string member;         // method or field; "<init>" for "new"
    std::vector<JavaValue> args;
    std::string error;  // empty when the call went through
};
// One JSON object: seq, frame, kind, class, object, member, args (typed), and error when there was one.
Json NativeCallToJson(const NativeCall& call);

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    // The id (> 0) of the object made; 0 when it could not be made (logged).
    virtual std::int64_t NewObject(std::string_view className, const std::vector<JavaValue>& args) = 0;
    virtual JavaValue Call(std::int64_t objectId, std::string_view method,
                           const std::vector<JavaValue>& args) = 0;
    virtual JavaValue CallStatic(std::string_view className, std::string_view method,
                                 const std::vector<JavaValue>& args) = 0;
    virtual JavaValue GetStatic(std::string_view className, std::string_view field) = 0;

    // The current engine's bridge (installing the recording stand-in when missing); null without an engine.
    static std::shared_ptr<NativeBridge> Obtain();
};

// The stand-in for the Java part.
class RecordingNativeBridge : public NativeBridge {
public:
    // Answers a call (the stand-in's Java side). Returning a value answers it; throwing std::exception plays
    // a Java exception (logged, the caller gets null). Without a responder every call answers null.
    using Responder = std::function<JavaValue(const NativeCall&)>;

    RecordingNativeBridge();
    ~RecordingNativeBridge() override;

    // Makes the engine's bridge a recording one (keeping one already there) and returns it.
    static std::shared_ptr<RecordingNativeBridge> Install(Engine& engine);

    std::int64_t NewObject(std::string_view className, const std::vector<JavaValue>& args) override;
    JavaValue Call(std::int64_t objectId, std::string_view method,
                   const std::vector<JavaValue>& args) override;
    JavaValue CallStatic(std::string_view className, std::string_view method,
                         const std::vector<JavaValue>& args) override;
    // A field set with SetStaticField; "currentActivity" of any class is a stand-in activity object
    // ("android.app.Activity", made once); anything else is null with a warning.
    JavaValue GetStatic(std::string_view className, std::string_view field) override;

    void SetResponder(Responder responder);
    void SetStaticField(std::string className, std::string field, JavaValue value);

    std::vector<NativeCall> Calls() const;
    // Calls made on one method name (any class), in order.
    std::vector<NativeCall> CallsTo(std::string_view member) const;
    void ClearCalls();
    // The class of a made object; empty when unknown.
    std::string ClassOf(std::int64_t objectId) const;

    // Every recorded call, one JSON object per line.
    std::string JsonLines() const;
    // Writes JsonLines() to the file (replacing it atomically); false (logged) when it cannot.
    bool WriteJsonLines(const std::string& path) const;
    // From now on also appends each call to the file as it happens (the file starts empty); false (logged)
    // when it cannot be opened. An empty path stops it.
    bool StreamTo(const std::string& path);

private:
    // Runs the responder (errors go into the call, logged); null without one.
    JavaValue Answer(NativeCall& call);
    void Record(NativeCall call);
    void Append(const NativeCall& call);

    mutable std::mutex mutex_;
    std::vector<NativeCall> calls_;
    std::unordered_map<std::int64_t, std::string> objects_;
    std::unordered_map<std::string, JavaValue> statics_;
    std::int64_t nextObject_ = 1;
    std::int64_t activity_ = 0;
    Responder responder_;
    std::FILE* stream_ = nullptr;
};

namespace detail {
template <class T>
JavaValue ToJava(T&& value);
}  // namespace detail

// A Java object reached through the bridge that made it. A default or failed one is null: calls on it are
// logged errors that give null.
class JavaObject {
public:
    JavaObject() = default;
    // Makes the object through the current engine's bridge.
    template <class... A>
    explicit JavaObject(std::string className, A&&... args)
        : JavaObject(MakeTag{}, std::move(className), {detail::ToJava(std::forward<A>(args))...}) {}
    JavaObject(std::shared_ptr<NativeBridge> bridge, JavaObjectHandle handle);

    bool valid() const { return handle_.id != 0; }
    std::int64_t id() const { return handle_.id; }
    const std::string& className() const { return handle_.className; }
    const JavaObjectHandle& handle() const { return handle_; }

    template <class... A>
    JavaValue Call(std::string_view method, A&&... args) const {
        return CallArgs(method, {detail::ToJava(std::forward<A>(args))...});
    }
    JavaValue CallArgs(std::string_view method, const std::vector<JavaValue>& args) const;

private:
    struct MakeTag {};
    JavaObject(MakeTag, std::string className, std::vector<JavaValue> args);

    std::weak_ptr<NativeBridge> bridge_;
    JavaObjectHandle handle_;
};

// A Java class: static methods and fields.
class JavaClass {
public:
    explicit JavaClass(std::string className) : className_(std::move(className)) {}
    const std::string& className() const { return className_; }

    template <class... A>
    JavaValue CallStatic(std::string_view method, A&&... args) const {
        return CallStaticArgs(method, {detail::ToJava(std::forward<A>(args))...});
    }
    JavaValue CallStaticArgs(std::string_view method, const std::vector<JavaValue>& args) const;
    JavaValue GetStatic(std::string_view field) const;
    // The field as an object; null when it holds none.
    JavaObject GetStaticObject(std::string_view field) const;

private:
    std::string className_;
};

namespace detail {
template <class T>
JavaValue ToJava(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return JavaValue(value);
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (sizeof(V) < 4 || (sizeof(V) == 4 && std::is_signed_v<V>))
            return JavaValue(static_cast<std::int32_t>(value));
        else
            return JavaValue(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_same_v<V, float>) {
        return JavaValue(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return JavaValue(static_cast<double>(value));
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return JavaValue(std::monostate{});
    } else if constexpr (std::is_same_v<V, JavaObject>) {
        return value.valid() ? JavaValue(value.handle()) : JavaValue(std::monostate{});
    } else if constexpr (std::is_same_v<V, JavaValue>) {
        return value;
    } else {
        static_assert(std::is_convertible_v<T, std::string_view>, "no Java type for this argument");
        return JavaValue(std::string(std::string_view(value)));
    }
}
}  // namespace detail

}  // namespace platform
