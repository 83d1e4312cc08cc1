#include "platform/ui/UIEvent.h"

#include <map>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace platform {
namespace {

using Operation = PersistentOperations::Operation;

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

std::map<std::string, Operation>& Table() {
    static std::map<std::string, Operation> table = [] {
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
        return t;
    }();
    return table;
}

}  // namespace

void PersistentOperations::Register(const std::string& name, Operation op) {
    if (name.empty() || !op) return;
    Table()[name] = std::move(op);
}

const PersistentOperations::Operation* PersistentOperations::Find(const std::string& name) {
    auto& t = Table();
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

void PersistentCall::Invoke(const Json& dynamicArg) const {
    auto t = target.lock();
    if (!t || t->IsDestroyed()) return;
    if (!operation) {
        Log::Error("Event call \"" + call + "\" is not a known operation");
        return;
    }
    std::string error;
    if (!(*operation)(*t, hasArg ? arg : dynamicArg, error))
        Log::Error("Event call \"" + call + "\" on " + t->Path() + ": " + error);
}

namespace detail {

void ReadPersistentCalls(const Json& j, std::vector<std::shared_ptr<PersistentCall>>& calls) {
    if (j.is_null()) return;
    if (!j.is_array()) throw std::runtime_error("an event list must be an array of {target, call, arg}");
    // The list read replaces the one there (reading twice does not double the calls).
    calls.clear();
    std::vector<std::shared_ptr<PersistentCall>> read;
    for (auto& entry : j) {
        if (!entry.is_object() || !entry.contains("call") || !entry["call"].is_string())
            throw std::runtime_error("every event entry needs a \"call\" text");
        auto c = std::make_shared<PersistentCall>();
        c->call = entry["call"].get<std::string>();
        c->operation = PersistentOperations::Find(c->call);
        if (!c->operation) {
            Log::Error("Event list: unknown operation \"" + c->call + "\" left out");
            continue;
        }
        if (auto it = entry.find("target"); it != entry.end() && !it->is_null()) {
            if (!it->is_string()) throw std::runtime_error("an event target must be a path text");
            c->targetPath = it->get<std::string>();
        }
        if (auto it = entry.find("arg"); it != entry.end() && !it->is_null()) {
            c->arg = *it;
            c->hasArg = true;
        }
        read.push_back(std::move(c));
    }
    for (auto& c : read) {
        if (auto* sink = ReferenceSink::Current()) {
            FieldRef f;
            f.ptr = c.get();
            f.type = &typeid(PersistentCall);
            f.resolve = [](void* p, GameObject* root, const std::string& path) {
                auto o = detail::ResolvePath(root, path, true, nullptr);
                auto go = std::dynamic_pointer_cast<GameObject>(o);
                static_cast<PersistentCall*>(p)->target = go;
                return go != nullptr;
            };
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
        if (c->hasArg) e["arg"] = c->arg;
        j.push_back(std::move(e));
    }
}

}  // namespace detail
}  // namespace platform
