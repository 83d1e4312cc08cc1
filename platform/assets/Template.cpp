#include "platform/assets/Template.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

struct Build {
    ReferenceSink refs;
    std::vector<std::shared_ptr<Component>> created;
};

bool CheckNode(const Json& node, const std::string& where, std::string* error) {
    if (!node.is_object()) {
        if (error) *error = where + ": a node must be an object";
        return false;
    }
    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            if (error) *error = where + ": \"components\" must be an array";
            return false;
        }
        for (auto& c : *it)
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                if (error) *error = where + ": every component needs a \"type\" string";
                return false;
            }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            if (error) *error = where + ": \"children\" must be an array";
            return false;
        }
        for (auto& ch : *it)
            if (!CheckNode(ch, where + "/" + ch.value("name", std::string("?")), error)) return false;
    }
    return true;
}

void ApplyTransform(GameObject& go, const Json& node, const std::string& where) {
    std::string problem;
    try {
        if (auto it = node.find("rect"); it != node.end()) {
            const TypeInfo* rt = TypeInfo::Find("platform::RectTransform");
            if (rt && rt->GetFactory()) {
                auto t = std::dynamic_pointer_cast<Transform>(rt->GetFactory()());
                if (t) {
                    go.ReplaceTransform(t);
                    std::string err;
                    if (!ReadFields(*t, *it, &err)) problem = err;
                }
            }
        }
        Transform* t = go.transform();
        if (auto it = node.find("pos"); it != node.end()) t->SetLocalPosition(it->get<Vector3>());
        if (auto it = node.find("rot"); it != node.end()) t->SetLocalRotation(it->get<float>());
        if (auto it = node.find("scale"); it != node.end()) t->SetLocalScale(it->get<Vector3>());
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!problem.empty()) Log::Error("Template " + where + ": bad transform: " + problem);
}

std::shared_ptr<GameObject> BuildNode(const Json& node, GameObject* parent, Scene* scene, Build& b,
                                      const std::string& where) {
    auto go = GameObject::Create(node.value("name", std::string("GameObject")), parent, scene);
    go->SetLayer(node.value("layer", 0));
    if (!node.value("active", true)) go->SetActive(false);
    ApplyTransform(*go, node, where);
    if (auto it = node.find("components"); it != node.end()) {
        for (auto& cj : *it) {
            std::string typeName = cj["type"].get<std::string>();
            const TypeInfo* type = TypeInfo::Find(typeName);
            if (!type || !type->GetFactory() || !type->Is(Component::StaticType())) {
                Log::Error("Template " + where + ": unknown component type " + typeName);
                continue;
            }
            auto c = std::dynamic_pointer_cast<Component>(type->GetFactory()());
            if (!c) continue;
            go->AttachComponent(c, false);
            if (cj.contains("enabled")) c->SetEnabled(cj.value("enabled", true));
            std::string err;
            if (!ReadFields(*c, cj, &err)) Log::Error("Template " + where + ": " + typeName + ": " + err);
            b.created.push_back(c);
        }
    }
    if (auto it = node.find("children"); it != node.end())
        for (auto& ch : *it) BuildNode(ch, go.get(), nullptr, b, where + "/" + ch.value("name", std::string("?")));
    return go;
}

std::shared_ptr<GameObject> InstantiateNode(const Json& node, GameObject* parent, Scene* scene,
                                            const std::string& name) {
    Build b;
    ReferenceSink* previous = ReferenceSink::Current();
    ReferenceSink::Current() = &b.refs;
    std::shared_ptr<GameObject> root;
    try {
        root = BuildNode(node, parent, scene, b, name);
    } catch (const std::exception& e) {
        Log::Error("Template " + name + ": " + e.what());
    }
    ReferenceSink::Current() = previous;
    if (!root) return nullptr;
    for (auto& p : b.refs.pending)
        if (!p.field.resolve(p.field.ptr, root.get(), p.path))
            Log::Warning("Template " + name + ": reference \"" + p.path + "\" not found");
    for (auto& c : b.created) c->FinishCreation();
    return root;
}

}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(std::string_view text, std::string* error) {
    auto j = ParseJson(text, error);
    if (!j) return nullptr;
    return FromJson(std::move(*j), error);
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(Json root, std::string* error) {
    std::string name = root.is_object() ? root.value("name", std::string("GameObject")) : "";
    if (!CheckNode(root, name, error)) return nullptr;
    auto t = std::make_shared<ObjectTemplate>();
    t->name_ = name;
    t->root_ = std::move(root);
    return t;
}

std::shared_ptr<GameObject> ObjectTemplate::Instantiate(GameObject* parent, Scene* scene) const {
    return InstantiateNode(root_, parent, scene, name_);
}

std::shared_ptr<Scene> BuildScene(const Json& scene, std::string* error) {
    if (!scene.is_object() || !scene.contains("roots") || !scene["roots"].is_array()) {
        if (error) *error = "a scene needs a \"roots\" array";
        return nullptr;
    }
    for (auto& r : scene["roots"])
        if (!CheckNode(r, r.is_object() ? r.value("name", std::string("?")) : "?", error)) return nullptr;
    auto s = std::make_shared<Scene>(scene.value("name", std::string("Scene")));
    for (auto& r : scene["roots"]) InstantiateNode(r, nullptr, s.get(), r.value("name", std::string("?")));
    return s;
}

}  // namespace platform
