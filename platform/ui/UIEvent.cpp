/*
 * Lets event lists written in JSON call named operations on game objects. Table holds the built-in
 * operations and those added by Register; ReadPersistentCalls checks an entry against it, keeps
 * the operation found, and leaves the target path with the current ReferenceSink to be resolved
 * later. Invoke then runs the operation on the target with the entry's own arguments or, when it
 * has none, with the event's. An operation has to be registered before a list naming it is read,
 * or the entry is logged and dropped.
 */
#include "platform/ui/UIEvent.h"

#include <map>
#include <set>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace platform {
namespace {

using Entry = PersistentOperations::Entry;
// The built-in operations take one argument (or none, and ignore it).
using Operation = std::function<bool(GameObject& target, const Json& arg, std::string& error)>;

// Looks the component up on each run, not when the operation is made, so one operation serves any
// target and a missing component fails that call only. typeName is kept as a bare pointer and must
// outlive the operation, as string literals do.
template <class C, class F>
Operation OnComponent(const char* typeName, F f) {
    return [typeName, f](GameObject& target, const Json& arg, std::string& error) {
        C* c = target.GetComponent<C>();
        if (!c) {
            error = std::string("no ") + typeName + " on " + target.Path();
            return false;
        }
        return f(*c, arg, error);
    };
}

// The Want functions do not convert: 1 or "true" is refused here. out is written only on success,
// so callers may pass an uninitialised variable but must return when the result is false.
bool WantBool(const Json& arg, bool& out, std::string& error) {
    if (!arg.is_boolean()) {
        error = "expected true or false";
        return false;
    }
    out = arg.get<bool>();
    return true;
}

bool WantNumber(const Json& arg, float& out, std::string& error) {
    if (!arg.is_number()) {
        error = "expected a number";
        return false;
    }
    out = arg.get<float>();
    return true;
}

bool WantText(const Json& arg, std::string& out, std::string& error) {
    if (!arg.is_string()) {
        error = "expected a text";
        return false;
    }
    out = arg.get<std::string>();
    return true;
}

std::map<std::string, Entry>& Table() {
    // Filled on first use, so Register also works from a static initialiser, whatever order those
    // run in.
    static std::map<std::string, Entry> table = [] {
        std::map<std::string, Operation> t;
        t["GameObject.SetActive"] = [](GameObject& g, const Json& arg, std::string& error) {
            bool on;
            if (!WantBool(arg, on, error)) return false;
            g.SetActive(on);
            return true;
        };
        t["Animator.Play"] =
            OnComponent<Animator>("Animator", [](Animator& a, const Json& arg, std::string& error) {
                std::string name;
                if (!WantText(arg, name, error)) return false;
                a.Play(name);
                return true;
            });
        t["ParticleSystem.Play"] =
            OnComponent<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const Json&, std::string&) {
                p.Play();
                return true;
            });
        t["ParticleSystem.Stop"] =
            OnComponent<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const Json&, std::string&) {
                p.Stop();
                return true;
            });
        t["Selectable.SetInteractable"] =
            OnComponent<Selectable>("Selectable", [](Selectable& s, const Json& arg, std::string& error) {
                bool on;
                if (!WantBool(arg, on, error)) return false;
                s.SetInteractable(on);
                return true;
            });
        t["Toggle.SetIsOn"] =
            OnComponent<Toggle>("Toggle", [](Toggle& s, const Json& arg, std::string& error) {
                bool on;
                if (!WantBool(arg, on, error)) return false;
                s.SetIsOn(on);
                return true;
            });
        t["Slider.SetValue"] =
            OnComponent<Slider>("Slider", [](Slider& s, const Json& arg, std::string& error) {
                float v;
                if (!WantNumber(arg, v, error)) return false;
                s.SetValue(v);
                return true;
            });
        t["Scrollbar.SetValue"] =
            OnComponent<Scrollbar>("Scrollbar", [](Scrollbar& s, const Json& arg, std::string& error) {
                float v;
                if (!WantNumber(arg, v, error)) return false;
                s.SetValue(v);
                return true;
            });
        t["CanvasGroup.SetAlpha"] =
            OnComponent<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const Json& arg, std::string& error) {
                float v;
                if (!WantNumber(arg, v, error)) return false;
                g.SetAlpha(v);
                return true;
            });
        t["Text.SetText"] = OnComponent<Text>("Text", [](Text& tx, const Json& arg, std::string& error) {
            std::string s;
            if (!WantText(arg, s, error)) return false;
            tx.SetText(std::move(s));
            return true;
        });
        t["Graphic.SetEnabled"] =
            OnComponent<Graphic>("Graphic", [](Graphic& g, const Json& arg, std::string& error) {
                bool on;
                if (!WantBool(arg, on, error)) return false;
                g.SetEnabled(on);
                return true;
            });
        // Playing and stopping particles take nothing; the others one value.
        const std::set<std::string> takeNone = {"ParticleSystem.Play", "ParticleSystem.Stop"};
        std::map<std::string, Entry> entries;
        // Adapts the one-value body to the general form; op is copied since t ends with this
        // initialiser. With arity 0, Invoke sets the count to 0, and args[0] is then the shared
        // null value, not a read out of bounds.
        for (auto& item : t)
            entries[item.first] = {[op = item.second](GameObject& g, const CallArgs& args,
                                                      std::string& error) { return op(g, args[0], error); },
                                   takeNone.count(item.first) ? 0 : 1};
        return entries;
    }();
    return table;
}

}  // namespace

const Json& CallArgs::operator[](int i) const {
    // Static because the result is a reference and has to outlive the call. An index beyond the
    // count gives null.
    static const Json none;
    return values && i >= 0 && i < count ? values[i] : none;
}

GameObject* CallArgs::Resolve(const std::string& path) const {
    if (!root) return nullptr;
    return dynamic_cast<GameObject*>(detail::ResolvePath(root, path, true, nullptr).get());
}

bool PersistentOperations::Register(const std::string& name, int arity, Operation op) {
    if (name.empty() || !op || arity < 0 || arity > kMaxArguments) {
        Log::Error("Event operation \"" + name + "\" not registered: it needs a name, a body and at most " +
                   std::to_string(kMaxArguments) + " arguments");
        return false;
    }
    // An existing name, built-in ones included, is overwritten in its map node. Pointers handed
    // out by Find stay valid and see the new body, because std::map does not move its nodes and
    // nothing here erases one.
    Table()[name] = {std::move(op), arity};
    return true;
}

const PersistentOperations::Entry* PersistentOperations::Find(const std::string& name) {
    auto& t = Table();
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

namespace {
// The explicit arguments of an entry: "arg" is one, "args" a list; neither means the event's own.
bool ExplicitArgs(const Json& entry, std::vector<Json>* out, bool& given, std::string& why) {
    auto arg = entry.find("arg");
    auto args = entry.find("args");
    // A JSON null counts as left out, so "arg": null means the event's values. "args": [] does
    // count as given, with zero values.
    bool hasArg = arg != entry.end() && !arg->is_null();
    bool hasArgs = args != entry.end() && !args->is_null();
    given = hasArg || hasArgs;
    if (hasArg && hasArgs) {
        why = "both \"arg\" and \"args\"";
        return false;
    }
    if (hasArgs &&
        (!args->is_array() || args->size() > static_cast<size_t>(PersistentOperations::kMaxArguments))) {
        why = "\"args\" must be a list of at most " + std::to_string(PersistentOperations::kMaxArguments) +
              " values";
        return false;
    }
    if (out) {
        if (hasArg) out->push_back(*arg);
        if (hasArgs)
            for (auto& a : *args) out->push_back(a);
    }
    return true;
}

// The list [1, 2] gives 2. The -1 for neither key is not met by CheckEntry, which asks only when
// arguments are given.
int CountOf(const Json& entry) {
    if (auto a = entry.find("arg"); a != entry.end() && !a->is_null()) return 1;
    if (auto a = entry.find("args"); a != entry.end() && a->is_array()) return static_cast<int>(a->size());
    return -1;
}
}  // namespace

bool PersistentOperations::CheckEntry(const Json& entry, std::string& why) {
    // The order matters: on a const JSON value, operator[] may be used only with a key that is
    // there, so contains comes first.
    if (!entry.is_object() || !entry.contains("call") || !entry["call"].is_string()) {
        why = "every event entry needs a \"call\" text";
        return false;
    }
    const std::string& call = entry["call"].get_ref<const std::string&>();
    const Entry* op = Find(call);
    if (!op) {
        why = "unknown operation \"" + call + "\"";
        return false;
    }
    bool given = false;
    if (!ExplicitArgs(entry, nullptr, given, why)) {
        why = "\"" + call + "\": " + why;
        return false;
    }
    // The entry's own arguments must match the arity exactly. Without them, what the event will
    // pass is not known yet, so Invoke makes that check.
    if (given && CountOf(entry) != op->arity) {
        why = "\"" + call + "\" takes " + std::to_string(op->arity) + " argument" +
              (op->arity == 1 ? "" : "s") + ", the entry gives " + std::to_string(CountOf(entry));
        return false;
    }
    if (auto t = entry.find("target"); t != entry.end() && !t->is_null() && !t->is_string()) {
        why = "\"" + call + "\": an event target must be a path text";
        return false;
    }
    return true;
}

void PersistentCall::Invoke(const std::vector<Json>& eventArgs) const {
    // Locking keeps the target alive while the operation runs, even if the operation drops its
    // other holders. A target never resolved, gone or destroyed is passed over in silence.
    auto t = target.lock();
    if (!t || t->IsDestroyed()) return;
    if (!operation) {
        Log::Error("Event call \"" + LogExcerpt(call) + "\" is not a known operation");
        return;
    }
    const std::vector<Json>& given = hasArgs ? args : eventArgs;
    // Too few values is an error, too many is not: callArgs takes its count from the arity, so of
    // two event values an operation of arity 1 sees the first.
    if (static_cast<int>(given.size()) < operation->arity) {
        Log::Error("Event call \"" + call + "\" on " + t->Path() + ": it takes " +
                   std::to_string(operation->arity) + " arguments and the event gives " +
                   std::to_string(given.size()));
        return;
    }
    auto r = root.lock();
    CallArgs callArgs{given.data(), operation->arity, Alive(r) ? r.get() : nullptr};
    std::string error;
    if (!operation->run(*t, callArgs, error))
        Log::Error("Event call \"" + LogExcerpt(call) + "\" on " + LogExcerpt(t->Path()) + ": " +
                   LogExcerpt(error));
}

namespace detail {

void ReadPersistentCalls(const Json& j, std::vector<std::shared_ptr<PersistentCall>>& calls) {
    // null keeps the calls already there, while an empty array clears them.
    if (j.is_null()) return;
    if (!j.is_array()) throw std::runtime_error("an event list must be an array of {target, call, arg}");
    // The list read replaces the one there (reading twice does not double the calls).
    calls.clear();
    // The new calls are gathered here and moved over once the whole list has been read. A throw
    // midway thus leaves calls empty, not half filled, and the sink without raw pointers to calls
    // about to be freed.
    std::vector<std::shared_ptr<PersistentCall>> read;
    for (auto& entry : j) {
        std::string why;
        if (!PersistentOperations::CheckEntry(entry, why)) {
            // An entry that is no object or has no "call" makes the whole list invalid; other
            // faults, such as an unknown operation, cost just that entry.
            if (!entry.is_object() || !entry.contains("call")) throw std::runtime_error(why);
            Log::Error("Event list: " + LogExcerpt(why) + "; the entry is left out");
            continue;
        }
        auto c = std::make_shared<PersistentCall>();
        c->call = entry["call"].get<std::string>();
        c->operation = PersistentOperations::Find(c->call);
        if (auto it = entry.find("target"); it != entry.end() && !it->is_null())
            c->targetPath = it->get<std::string>();
        ExplicitArgs(entry, &c->args, c->hasArgs, why);
        read.push_back(std::move(c));
    }
    for (auto& c : read) {
        if (auto* sink = ReferenceSink::Current()) {
            FieldRef f;
            // This bare pointer stays right when c is moved into calls, since only the shared
            // pointer moves, but the call has to live until the sink has resolved it.
            f.ptr = c.get();
            f.type = &typeid(PersistentCall);
            // Reaches the call through p, as the lambda captures nothing. A root is stored even if
            // the path leads to no game object; the false returned then reports the miss.
            f.resolve = [](void* p, GameObject* root, const std::string& path) {
                auto o = detail::ResolvePath(root, path, true, nullptr);
                auto go = std::dynamic_pointer_cast<GameObject>(o);
                auto* call = static_cast<PersistentCall*>(p);
                call->target = go;
                if (root) call->root = root->Self();
                return go != nullptr;
            };
            // The path is copied before c is moved from below. With no sink nothing is queued, and
            // Invoke skips the call until its target is set.
            sink->pending.push_back({f, c->targetPath});
        }
        calls.push_back(std::move(c));
    }
}

void WritePersistentCalls(Json& j, const std::vector<std::shared_ptr<PersistentCall>>& calls) {
    j = Json::array();
    for (auto& c : calls) {
        Json e = Json::object();
        e["target"] = c->targetPath;
        e["call"] = c->call;
        // A lone argument is written as "arg" even if it was read from a list: "args": [5] becomes
        // "arg": 5. A call that takes the event's values gets neither key.
        if (c->hasArgs && c->args.size() == 1)
            e["arg"] = c->args.front();
        else if (c->hasArgs)
            e["args"] = c->args;
        j.push_back(std::move(e));
    }
}

}  // namespace detail
}  // namespace platform
