#pragma once
// Event lists of UI controls (a button's onClick, a toggle's onValueChanged, ...).
//
// Two kinds of listeners: persistent calls set on object templates, and run-time listeners added in code.
// Invoke runs the persistent calls first, in list order, then the run-time listeners.
//
// A persistent call in a template is {"target": "a/b", "call": "GameObject.SetActive", "arg": false}:
// `target` is a "/"-path from the template root ("" or left out: the root itself), `call` names one of a
// fixed table of operations (PersistentOperations; the layers above add theirs by name at start-up, never
// by reflection), and the operation takes zero, one or two arguments: one as "arg", any number as "args"
// ([a, b]). Without either, the event's own arguments are passed (a toggle's state, a slider's value). An
// unknown operation or a wrong count of arguments is an error when the template loads (the entry is left
// out); a call whose target is gone does nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/io/Fields.h"

namespace platform {

class GameObject;

// The arguments an operation is called with, and the template root to resolve path arguments against.
struct CallArgs {
    const Json* values = nullptr;
    int count = 0;
    GameObject* root = nullptr;  // null when the call was not made by a template
    const Json& operator[](int i) const;
    // A scene object of the template by "/"-path from its root (as targets are); null when there is none.
    GameObject* Resolve(const std::string& path) const;
};

class PersistentOperations {
public:
    static constexpr int kMaxArguments = 2;
    // Runs the operation on the target object; false with a reason when the target lacks what it needs or an
    // argument has the wrong shape.
    using Operation = std::function<bool(GameObject& target, const CallArgs& args, std::string& error)>;
    struct Entry {
        Operation run;
        int arity = 1;
    };

    // Built in: "GameObject.SetActive" (bool), "Animator.Play" (state name), "ParticleSystem.Play",
    // "ParticleSystem.Stop", "Selectable.SetInteractable" (bool), "Toggle.SetIsOn" (bool), "Slider.SetValue"
    // (number), "Scrollbar.SetValue" (number), "CanvasGroup.SetAlpha" (number), "Text.SetText" (text),
    // "Graphic.SetEnabled" (bool). The component-typed ones act on the target's first component of that type.
    // Register before the templates that call an operation are loaded; false (logged) for an empty name, a
    // missing operation or more than two arguments.
    static bool Register(const std::string& name, int arity, Operation op);
    static const Entry* Find(const std::string& name);
    // Checks one event entry as a template holds it; false with the reason.
    static bool CheckEntry(const Json& entry, std::string& why);
};

struct PersistentCall {
    std::string targetPath;
    std::weak_ptr<GameObject> target;
    std::weak_ptr<GameObject> root;
    std::string call;
    std::vector<Json> args;
    bool hasArgs = false;  // false: pass the event's own arguments
    const PersistentOperations::Entry* operation = nullptr;

    void Invoke(const std::vector<Json>& eventArgs) const;
};

namespace detail {
// Template reading and writing of persistent call lists; paths resolve when the template has been built.
void ReadPersistentCalls(const Json& j, std::vector<std::shared_ptr<PersistentCall>>& calls);
void WritePersistentCalls(Json& j, const std::vector<std::shared_ptr<PersistentCall>>& calls);
}  // namespace detail

template <class... A>
class UIEvent {
public:
    using Listener = std::function<void(A...)>;
    using Token = typename Event<A...>::Token;

    Token AddListener(Listener l) { return runtime_.Add(std::move(l)); }
    void RemoveListener(Token t) { runtime_.Remove(t); }
    // Removes the run-time listeners; persistent calls stay.
    void RemoveAllListeners() { runtime_.Clear(); }
    int GetPersistentEventCount() const { return static_cast<int>(calls_.size()); }
    int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.Count()); }

    // Adds a persistent call in code (as a template would), resolved against the given object; a null
    // argument passes the event's own.
    void AddPersistentCall(const std::shared_ptr<GameObject>& target, const std::string& call,
                           Json arg = nullptr);

    void Invoke(A... args) const {
        if (!calls_.empty()) {
            std::vector<Json> eventArgs;
            eventArgs.reserve(sizeof...(A));
            (eventArgs.push_back(EventArg(args)), ...);
            auto snapshot = calls_;
            for (auto& c : snapshot) c->Invoke(eventArgs);
        }
        runtime_.Raise(args...);
    }

    std::vector<std::shared_ptr<PersistentCall>>& persistentCalls() { return calls_; }
    const std::vector<std::shared_ptr<PersistentCall>>& persistentCalls() const { return calls_; }

private:
    // An event argument as JSON; null for one that has no JSON form (an object, a component).
    template <class T>
    static Json EventArg(const T& v) {
        if constexpr (std::is_same_v<T, float>)
            return detail::ShortFloat(v);
        else if constexpr (std::is_constructible_v<Json, const T&>)
            return Json(v);
        else
            return nullptr;
    }

    std::vector<std::shared_ptr<PersistentCall>> calls_;
    Event<A...> runtime_;
};

template <class... A>
void UIEvent<A...>::AddPersistentCall(const std::shared_ptr<GameObject>& target, const std::string& call,
                                      Json arg) {
    auto c = std::make_shared<PersistentCall>();
    c->target = target;
    c->call = call;
    c->hasArgs = !arg.is_null();
    if (c->hasArgs) c->args.push_back(std::move(arg));
    c->operation = PersistentOperations::Find(call);
    calls_.push_back(std::move(c));
}

// Template fields: an array of {target, call, arg or args}.
template <class... A>
void to_json(Json& j, const UIEvent<A...>& e) {
    detail::WritePersistentCalls(j, e.persistentCalls());
}
template <class... A>
void from_json(const Json& j, UIEvent<A...>& e) {
    detail::ReadPersistentCalls(j, e.persistentCalls());
}

}  // namespace platform
