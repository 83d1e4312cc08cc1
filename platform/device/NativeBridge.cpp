/*
 * Lets the game make Java-style calls without a Java machine: each call is checked, answered by a
 * responder callback or a table of static fields, and recorded. JavaObject and JavaClass are thin
 * wrappers that forward to the bridge registered with the engine. In the recorder, constructor and
 * method calls go through Answer and then Record, while static field reads skip the responder. One
 * mutex guards the responder, fields, objects, calls and output stream, and is released while the
 * responder runs. Failures are logged and come back as null or object id 0 instead of as
 * exceptions.
 */
#include "platform/device/NativeBridge.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/Files.h"

namespace platform {
namespace {

constexpr const char* kActivityClass = "android.app.Activity";

bool IdentStart(char c) {
    // '$' is legal in Java names and appears in those of nested classes, such as "Outer$Inner".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool IdentPart(char c) {
    return IdentStart(c) || (c >= '0' && c <= '9');
}

std::string Describe(std::string_view className, std::string_view member) {
    return std::string(className) + "." + std::string(member);
}

}  // namespace

const char* JavaTypeName(const JavaValue& value) {
    // Indexed by the variant's active alternative, so this order must match the order of types in
    // JavaValue.
    static const char* names[] = {"null", "boolean", "int", "long", "float", "double", "String", "object"};
    return names[value.index()];
}

Json JavaValueToJson(const JavaValue& value) {
    Json j = Json::object();
    j["type"] = JavaTypeName(value);
    // The visitor picks the JSON form at compile time, and the last branch takes the types JSON
    // can hold directly. Floats have their own conversion because plain widening would turn 0.1f
    // into 0.10000000149011612.
    std::visit(
        [&j](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                j["value"] = nullptr;
            } else if constexpr (std::is_same_v<V, JavaObjectHandle>) {
                j["value"] = Json{{"class", v.className}, {"id", v.id}};
            } else if constexpr (std::is_floating_point_v<V>) {
                // JSON has no NaN or infinity; keep them readable as text.
                if (std::isfinite(v))
                    j["value"] = std::is_same_v<V, float> ? detail::ShortFloat(v) : static_cast<double>(v);
                else
                    j["value"] = std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
            } else {
                j["value"] = v;
            }
        },
        value);
    return j;
}

bool IsValidJavaIdentifier(std::string_view name) {
    if (name.empty() || !IdentStart(name[0])) return false;
    for (char c : name)
        if (!IdentPart(c)) return false;
    return true;
}

// Checks one dot-separated part at a time. For "android.app.Activity" the dots are at 7 and 11, so
// parts start at 0, 8 and 12, and the last has no dot after it. "a..b" and "a." fail because one
// part is empty.
bool IsValidJavaClassName(std::string_view name) {
    if (name.empty() || name.size() > 512) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = name.find('.', start);
        std::string_view part = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        if (!IsValidJavaIdentifier(part)) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

const char* NativeCallKindName(NativeCallKind kind) {
    // In the order of NativeCallKind, whose number is the index.
    static const char* names[] = {"new", "call", "callStatic", "getStatic"};
    return names[static_cast<int>(kind)];
}

Json NativeCallToJson(const NativeCall& call) {
    Json j = Json::object();
    j["seq"] = call.sequence;
    j["frame"] = call.frame;
    j["kind"] = NativeCallKindName(call.kind);
    j["class"] = call.className;
    j["object"] = call.objectId;
    j["member"] = call.member;
    Json args = Json::array();
    for (const auto& a : call.args) args.push_back(JavaValueToJson(a));
    j["args"] = std::move(args);
    // The "error" key is present only for a failed call, so a reader can test for the key itself.
    if (!call.error.empty()) j["error"] = call.error;
    return j;
}

// A bridge already registered, of whatever kind, is used as it is; the recorder is installed only
// when there is none. Null means no engine is running, and callers have to check for it.
std::shared_ptr<NativeBridge> NativeBridge::Obtain() {
    auto* e = Engine::Current();
    if (!e) return nullptr;
    if (auto b = e->services().Shared<NativeBridge>()) return b;
    return RecordingNativeBridge::Install(*e);
}

// ---- the recording stand-in

RecordingNativeBridge::RecordingNativeBridge() = default;

RecordingNativeBridge::~RecordingNativeBridge() {
    if (stream_) std::fclose(stream_);
}

std::shared_ptr<RecordingNativeBridge> RecordingNativeBridge::Install(Engine& engine) {
    // An installed recorder is kept together with its calls and objects. A bridge of another type
    // fails the cast and is replaced in the service table.
    if (auto existing =
            std::dynamic_pointer_cast<RecordingNativeBridge>(engine.services().Shared<NativeBridge>()))
        return existing;
    auto bridge = std::make_shared<RecordingNativeBridge>();
    engine.services().Set<NativeBridge>(bridge);
    return bridge;
}

void RecordingNativeBridge::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void RecordingNativeBridge::SetStaticField(std::string className, std::string field, JavaValue value) {
    std::lock_guard lock(mutex_);
    statics_[className + "." + field] = std::move(value);
}

// Asks the responder for the result and turns whatever it throws into call.error plus a null
// result. The caller must record the call afterwards, since this step only fills in the fields.
// The sequence number is still unassigned while the responder looks at the call.
JavaValue RecordingNativeBridge::Answer(NativeCall& call) {
    // The copy lets the callback run after the lock is released, even if SetResponder replaces it
    // meanwhile.
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        responder = responder_;
    }
    // A call its caller has already marked as failed never reaches the responder, and its first
    // error text is kept.
    if (!responder || !call.error.empty()) return {};
    call.frame = Time::frameCount();
    // The responder runs unlocked: it may look at the calls made so far.
    JavaValue result;
    try {
        result = responder(call);
    } catch (const std::exception& e) {
        call.error = e.what();
    } catch (...) {
        call.error = "unknown Java exception";
    }
    if (call.error.empty()) return result;
    Log::Error("Java exception in " + Describe(call.className, call.member) + ": " + call.error);
    return {};
}

// Numbering, the file line and the list entry happen under one lock, so file and memory have the
// same order. Recording follows the answer, so calls a responder makes itself are numbered before
// the call that triggered them.
void RecordingNativeBridge::Record(NativeCall call) {
    std::lock_guard lock(mutex_);
    // With two calls stored the next is number 3; after ClearCalls numbering begins again at 1.
    call.sequence = calls_.size() + 1;
    call.frame = Time::frameCount();
    Append(call);
    calls_.push_back(std::move(call));
}

// The caller must hold mutex_, because stream_ is used and may be closed here. Flushing after each
// line hands it to the system at once instead of leaving it in the stdio buffer.
void RecordingNativeBridge::Append(const NativeCall& call) {
    if (!stream_) return;
    std::string line = NativeCallToJson(call).dump() + "\n";
    if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size() || std::fflush(stream_) != 0) {
        Log::Error("Native bridge: cannot append to the call file; recording to it stops");
        std::fclose(stream_);
        // Null marks streaming as off, so later calls are kept in memory only and the destructor
        // does not close the file twice.
        stream_ = nullptr;
    }
}

// Returns the new object's id, or 0 on failure; the failed attempt is recorded too. An invalid
// name is refused before an id is taken, while a throwing constructor uses up its id.
std::int64_t RecordingNativeBridge::NewObject(std::string_view className,
                                              const std::vector<JavaValue>& args) {
    NativeCall call;
    call.kind = NativeCallKind::New;
    call.className.assign(className);
    call.member = "<init>";
    call.args = args;
    if (!IsValidJavaClassName(className)) {
        call.error = "invalid class name";
        Log::Error("Java object not made: invalid class name '" + std::string(className) + "'");
        Record(std::move(call));
        return 0;
    }
    std::int64_t id;
    {
        // The lock covers only the counter, since Answer and Record lock mutex_ themselves.
        std::lock_guard lock(mutex_);
        id = nextObject_++;
    }
    call.objectId = id;
    Answer(call);
    // A constructor that throws leaves no object behind.
    if (!call.error.empty()) {
        call.objectId = 0;
        Record(std::move(call));
        return 0;
    }
    {
        std::lock_guard lock(mutex_);
        // Registered only after the responder has succeeded, so during construction ClassOf does
        // not yet find this id.
        objects_[id] = std::string(className);
    }
    Record(std::move(call));
    return id;
}

// A bad call does not return early: it passes through Answer, which yields null, and is then
// recorded with its error. A missing object is tested first, so its error wins over an invalid
// method name.
JavaValue RecordingNativeBridge::Call(std::int64_t objectId, std::string_view method,
                                      const std::vector<JavaValue>& args) {
    NativeCall call;
    call.kind = NativeCallKind::Call;
    call.className = ClassOf(objectId);
    call.objectId = objectId;
    call.member.assign(method);
    call.args = args;
    if (call.className.empty()) {
        call.error = "no such object";
        Log::Error("Java call " + std::string(method) + " on a missing object " + std::to_string(objectId));
    } else if (!IsValidJavaIdentifier(method)) {
        call.error = "invalid method name";
        Log::Error("Java call with an invalid method name '" + std::string(method) + "'");
    }
    JavaValue result = Answer(call);
    Record(std::move(call));
    return result;
}

JavaValue RecordingNativeBridge::CallStatic(std::string_view className, std::string_view method,
                                            const std::vector<JavaValue>& args) {
    NativeCall call;
    call.kind = NativeCallKind::CallStatic;
    call.className.assign(className);
    call.member.assign(method);
    call.args = args;
    // Either bad name sets the error, which keeps the call from the responder but not from the
    // record.
    if (!IsValidJavaClassName(className) || !IsValidJavaIdentifier(method)) {
        call.error = "invalid class or method name";
        Log::Error("Java static call with an invalid name: " + Describe(className, method));
    }
    JavaValue result = Answer(call);
    Record(std::move(call));
    return result;
}

// Looks in the fields set by SetStaticField first, then falls back to a built-in activity for
// "currentActivity" on whichever class is asked. A field set by hand therefore overrides the
// activity. An unknown field gives null with a warning and is recorded without an error.
JavaValue RecordingNativeBridge::GetStatic(std::string_view className, std::string_view field) {
    NativeCall call;
    call.kind = NativeCallKind::GetStatic;
    call.className.assign(className);
    call.member.assign(field);
    if (!IsValidJavaClassName(className) || !IsValidJavaIdentifier(field)) {
        call.error = "invalid class or field name";
        Log::Error("Java static field with an invalid name: " + Describe(className, field));
        Record(std::move(call));
        return {};
    }
    JavaValue value;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        // Describe builds the same "class.field" key that SetStaticField stores under; the two
        // must stay alike.
        auto it = statics_.find(Describe(className, field));
        if (it != statics_.end()) {
            value = it->second;
            known = true;
        } else if (field == "currentActivity") {
            // The activity is made on first use and reused, so repeated reads give the same id. It
            // draws on the counter NewObject uses, so their ids do not collide, and its entry in
            // objects_ lets Call find its class.
            if (!activity_) {
                activity_ = nextObject_++;
                objects_[activity_] = kActivityClass;
            }
            value = JavaObjectHandle{activity_, kActivityClass};
            known = true;
        }
    }
    if (!known) Log::Warning("Java static field " + Describe(className, field) + " is not known here; null");
    Record(std::move(call));
    return value;
}

// Returns a copy, so the caller can go through it while further calls are recorded.
std::vector<NativeCall> RecordingNativeBridge::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<NativeCall> RecordingNativeBridge::CallsTo(std::string_view member) const {
    std::lock_guard lock(mutex_);
    std::vector<NativeCall> out;
    for (const auto& c : calls_)
        if (c.member == member) out.push_back(c);
    return out;
}

// Objects, static fields and lines already streamed to a file stay.
void RecordingNativeBridge::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// An empty string means there is no such object; Call relies on this.
std::string RecordingNativeBridge::ClassOf(std::int64_t objectId) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(objectId);
    return it == objects_.end() ? std::string() : it->second;
}

std::string RecordingNativeBridge::JsonLines() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& c : calls_) out += NativeCallToJson(c).dump() + "\n";
    return out;
}

bool RecordingNativeBridge::WriteJsonLines(const std::string& path) const {
    // JsonLines takes the lock and gives it back before the file is written, so recording is not
    // held up by the disk.
    if (!WriteFileAtomic(path, JsonLines())) {
        Log::Error("Native bridge: cannot write the calls to " + path);
        return false;
    }
    return true;
}

// Closes the current stream first, so even a failed open ends the old recording. An empty path
// only stops streaming and counts as success.
bool RecordingNativeBridge::StreamTo(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (path.empty()) return true;
    // "wb" empties an existing file and keeps "\n" as it is. Calls recorded earlier are not
    // written to it.
    stream_ = std::fopen(path.c_str(), "wb");
    if (!stream_) {
        Log::Error("Native bridge: cannot open " + path + " for the calls");
        return false;
    }
    return true;
}

// ---- wrappers

JavaObject::JavaObject(std::shared_ptr<NativeBridge> bridge, JavaObjectHandle handle)
    : bridge_(std::move(bridge)), handle_(std::move(handle)) {}

// On failure the members keep their defaults, which leaves a null object whose calls log an error
// and return null.
JavaObject::JavaObject(MakeTag, std::string className, std::vector<JavaValue> args) {
    auto bridge = NativeBridge::Obtain();
    if (!bridge) {
        Log::Error("Java object " + className + " not made: no engine");
        return;
    }
    std::int64_t id = bridge->NewObject(className, args);
    if (id == 0) return;
    bridge_ = bridge;
    // className is moved only now, after NewObject has read it.
    handle_ = {id, std::move(className)};
}

JavaValue JavaObject::CallArgs(std::string_view method, const std::vector<JavaValue>& args) const {
    // The wrapper does not keep the bridge alive. Locking it here does so for the length of the
    // call, and fails once the bridge is gone.
    auto bridge = bridge_.lock();
    if (!valid() || !bridge) {
        Log::Error("Java call " + std::string(method) + " on a null object");
        return {};
    }
    return bridge->Call(handle_.id, method, args);
}

JavaValue JavaClass::CallStaticArgs(std::string_view method, const std::vector<JavaValue>& args) const {
    // Looked up for each call instead of stored, so a JavaClass works with whichever engine is
    // current.
    auto bridge = NativeBridge::Obtain();
    if (!bridge) {
        Log::Error("Java static call " + Describe(className_, method) + ": no engine");
        return {};
    }
    return bridge->CallStatic(className_, method, args);
}

JavaValue JavaClass::GetStatic(std::string_view field) const {
    auto bridge = NativeBridge::Obtain();
    if (!bridge) {
        Log::Error("Java static field " + Describe(className_, field) + ": no engine");
        return {};
    }
    return bridge->GetStatic(className_, field);
}

JavaObject JavaClass::GetStaticObject(std::string_view field) const {
    JavaValue v = GetStatic(field);
    // A field holding null or another kind of value, such as a string, gives an empty JavaObject
    // instead of an error.
    if (const auto* h = std::get_if<JavaObjectHandle>(&v)) return JavaObject(NativeBridge::Obtain(), *h);
    return {};
}

}  // namespace platform
