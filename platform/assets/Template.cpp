/*
 * Turns JSON trees of nodes into game objects with components, for reusable templates and for
 * whole scenes. CheckNode first refuses a tree of the wrong shape and CheckEventLists takes out
 * bad event entries; only then does InstantiateNode build. It works in phases: create the whole
 * tree while a sink collects references, resolve these against the root, then finish the
 * components. ObjectTemplate does the checks once and may be instantiated many times, while
 * BuildScene checks and builds in one call. Shape errors go to the caller's error text; problems
 * met while building are logged.
 */
#include "platform/assets/Template.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/UIEvent.h"

namespace platform {
namespace {

// What one InstantiateNode call gathers for its later phases: references that wait until the tree
// exists, and components that still need FinishCreation, in build order.
struct Build {
    ReferenceSink refs;
    std::vector<std::shared_ptr<Component>> created;
};

// Callers use this before CheckNode has run, so it accepts any JSON value and gives the fallback
// for a non-object or a name that is not a string.
std::string NameOf(const Json& node, const char* fallback) {
    if (node.is_object())
        if (auto it = node.find("name"); it != node.end() && it->is_string()) return it->get<std::string>();
    return fallback;
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Stops at the first problem. `where` grows into a path of names such as "Root/Arm/?", with "?"
// for an unnamed child. BuildNode reads values without testing their types and relies on these
// checks.
bool CheckNode(const Json& node, const std::string& where, std::string* error, int depth = 0) {
    // A tree built in code is held to the bound that text is held to when read.
    if (depth > kMaxJsonDepth) return Fail(error, LogExcerpt(where) + ": the tree is nested too deeply");
    if (!node.is_object()) return Fail(error, where + ": a node must be an object");
    if (auto it = node.find("name"); it != node.end() && !it->is_string())
        return Fail(error, where + ": \"name\" must be a string");
    if (auto it = node.find("active"); it != node.end() && !it->is_boolean())
        return Fail(error, where + ": \"active\" must be true or false");
    if (auto it = node.find("layer"); it != node.end() && !it->is_number_integer())
        return Fail(error, where + ": \"layer\" must be an integer");
    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) return Fail(error, where + ": \"components\" must be an array");
        for (auto& c : *it) {
            // The order of the tests matters: c["type"] on a const value is valid only when the
            // key exists.
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return Fail(error, where + ": every component needs a \"type\" string");
            if (auto e = c.find("enabled"); e != c.end() && !e->is_boolean())
                return Fail(error, where + ": \"enabled\" must be true or false");
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) return Fail(error, where + ": \"children\" must be an array");
        for (auto& ch : *it)
            if (!CheckNode(ch, where + "/" + NameOf(ch, "?"), error, depth + 1)) return false;
    }
    return true;
}

// Event lists are the component members whose entries carry a "call". Bad entries are reported against the
// template and taken out, so no instance meets them again.
void CheckEventLists(Json& node, const std::string& templatePath, const std::string& where, int depth = 0) {
    if (depth > kMaxJsonDepth || !node.is_object()) return;
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (auto& c : *it) {
            // Every array member is scanned, whatever its key; entries that are no object or have
            // no "call" are left alone.
            for (auto m = c.begin(); m != c.end(); ++m) {
                Json& list = m.value();
                if (!list.is_array()) continue;
                for (size_t i = 0; i < list.size();) {
                    Json& entry = list[i];
                    std::string why;
                    if (!entry.is_object() || !entry.contains("call") ||
                        PersistentOperations::CheckEntry(entry, why)) {
                        ++i;
                        continue;
                    }
                    Log::Error("Template " + LogExcerpt(templatePath) + ": " + LogExcerpt(where) + ": " +
                               LogExcerpt(c.value("type", std::string("?")) + "." + m.key()) + ": " +
                               LogExcerpt(why) + "; the entry is left out");
                    // `i` stays put, because erasing moves the next entry into this slot. With a
                    // bad entry at 1 of three, the old entry 2 is examined next, again at index 1.
                    list.erase(i);
                }
            }
        }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (auto& ch : *it) CheckEventLists(ch, templatePath, where + "/" + NameOf(ch, "?"), depth + 1);
}

// A value of the wrong shape throws, which skips the remaining settings: a bad "pos" leaves "rot"
// and "scale" unapplied. The problem is logged and the object is still built.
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
        // Read only after "rect" is handled, because that may have replaced the transform and the
        // position, rotation and scale belong on the new one.
        Transform* t = go.transform();
        if (auto it = node.find("pos"); it != node.end()) t->SetLocalPosition(it->get<Vector3>());
        if (auto it = node.find("rot"); it != node.end()) t->SetLocalRotation(it->get<float>());
        if (auto it = node.find("scale"); it != node.end()) t->SetLocalScale(it->get<Vector3>());
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (!problem.empty())
        Log::Error("Template " + LogExcerpt(where) + ": bad transform: " + LogExcerpt(problem));
}

// The node was checked (CheckNode); a component that fails to build is logged and skipped.
std::shared_ptr<GameObject> BuildNode(const Json& node, GameObject* parent, Scene* scene, Build& b,
                                      const std::string& where) {
    auto go = GameObject::Create(NameOf(node, "GameObject"), parent, scene);
    // value() throws on a wrong type; CheckNode has ruled that out for "layer" and "active".
    go->SetLayer(node.value("layer", 0));
    if (!node.value("active", true)) go->SetActive(false);
    ApplyTransform(*go, node, where);
    if (auto it = node.find("components"); it != node.end()) {
        for (auto& cj : *it) {
            std::string typeName = cj["type"].get<std::string>();
            const TypeInfo* type = TypeInfo::Find(typeName);
            // Only this component is skipped; the node's other components and its children are
            // still built.
            if (!type || !type->GetFactory() || !type->Is(Component::StaticType())) {
                Log::Error("Template " + LogExcerpt(where) + ": unknown component type " +
                           LogExcerpt(typeName));
                continue;
            }
            // Declared outside the try so the handler can destroy a component that was created
            // before the exception.
            std::shared_ptr<Component> c;
            try {
                c = std::dynamic_pointer_cast<Component>(type->GetFactory()());
                if (!c) continue;
                go->AttachComponent(c, false);
                if (cj.contains("enabled")) c->SetEnabled(cj.value("enabled", true));
                std::string err;
                // A false result is only logged and the component is kept; an exception is what
                // removes it.
                if (!ReadFields(*c, cj, &err))
                    Log::Error("Template " + LogExcerpt(where) + ": " + LogExcerpt(typeName) + ": " +
                               LogExcerpt(err));
                // Added last, so a component whose set-up threw is not in the list and does not
                // get FinishCreation.
                b.created.push_back(c);
            } catch (const std::exception& e) {
                Log::Error("Template " + LogExcerpt(where) + ": " + LogExcerpt(typeName) +
                           " not created: " + LogExcerpt(e.what()));
                if (c) Component::DestroyImmediate(c);
            }
        }
    }
    // Children get a null scene and are tied in through their parent. They are built after this
    // node's own components, so `created` lists a parent's components before its children's.
    if (auto it = node.find("children"); it != node.end())
        for (auto& ch : *it) BuildNode(ch, go.get(), nullptr, b, where + "/" + NameOf(ch, "?"));
    return go;
}

std::shared_ptr<GameObject> InstantiateNode(const Json& node, GameObject* parent, Scene* scene,
                                            const std::string& name) {
    Build b;
    // The current sink is a global slot. Saving the old value lets one instantiation run inside
    // another without the inner one losing the outer one's sink.
    ReferenceSink* previous = ReferenceSink::Current();
    ReferenceSink::Current() = &b.refs;
    std::shared_ptr<GameObject> root;
    // Exceptions are caught here so that the slot is restored on that path too; otherwise it would
    // keep pointing at the local `b` after return.
    try {
        root = BuildNode(node, parent, scene, b, name);
    } catch (const std::exception& e) {
        Log::Error("Template " + LogExcerpt(name) + ": " + LogExcerpt(e.what()));
    }
    ReferenceSink::Current() = previous;
    if (!root) return nullptr;
    // Resolving waits for the whole tree, so a component may refer to a node built after it. A
    // path that is not found gives a warning and the object is still returned.
    for (auto& p : b.refs.pending)
        if (!p.field.resolve(p.field.ptr, root.get(), p.path))
            Log::Warning("Template " + LogExcerpt(name) + ": reference \"" + LogExcerpt(p.path) +
                         "\" not found");
    // Runs after all references have been tried, so a component being finished can already use its
    // links, including those to later nodes.
    for (auto& c : b.created) c->FinishCreation();
    return root;
}

}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(std::string_view text, std::string* error,
                                                      const std::string& path) {
    auto j = ParseJson(text, error);
    if (!j) return nullptr;
    return FromJson(std::move(*j), error, path);
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(Json root, std::string* error,
                                                         const std::string& path) {
    // Taken before the check because CheckNode needs a name to start its error paths with.
    std::string name = NameOf(root, "GameObject");
    if (!CheckNode(root, name, error)) return nullptr;
    auto t = std::make_shared<ObjectTemplate>();
    t->name_ = name;
    // Without a path the name stands in, so log messages about bad event entries still say which
    // template they concern.
    t->path_ = path.empty() ? name : path;
    CheckEventLists(root, t->path_, name);
    t->root_ = std::move(root);
    return t;
}

// The stored tree is passed as const and is not used up, so each call builds a separate set of
// objects.
std::shared_ptr<GameObject> ObjectTemplate::Instantiate(GameObject* parent, Scene* scene) const {
    return InstantiateNode(root_, parent, scene, name_);
}

std::shared_ptr<Scene> BuildScene(const Json& scene, std::string* error) {
    if (!scene.is_object() || !scene.contains("roots") || !scene["roots"].is_array()) {
        if (error) *error = "a scene needs a \"roots\" array";
        return nullptr;
    }
    // All roots are checked before the scene is made, so a bad last root gives null and not a
    // half-built scene.
    for (auto& r : scene["roots"])
        if (!CheckNode(r, NameOf(r, "?"), error)) return nullptr;
    auto s = std::make_shared<Scene>(NameOf(scene, "Scene"));
    // Each root is copied, because CheckEventLists erases entries and the caller's scene is const.
    for (auto r : scene["roots"]) {
        CheckEventLists(r, s->name(), NameOf(r, "?"));
        // The result is not tested: a root whose build throws is logged there, and the loop goes
        // on to the next one.
        InstantiateNode(r, nullptr, s.get(), NameOf(r, "?"));
    }
    return s;
}

}  // namespace platform
