#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace platform {

class Scene;

// A scene object: name, layer, active flag, a transform, components and children.
class GameObject : public Object {
    QTYPE(GameObject, Object)
public:
    GameObject() = default;
    ~GameObject() override;

    // Creates an object under the parent, or as a root of the scene (the active scene when null).
    static std::shared_ptr<GameObject> Create(std::string name, GameObject* parent = nullptr,
                                              Scene* scene = nullptr);
    std::shared_ptr<GameObject> Self() { return std::static_pointer_cast<GameObject>(shared_from_this()); }

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    // Swaps the transform for a derived one (a rect transform), keeping the shared values.
    template <class T>
    T* UseTransform();
    void ReplaceTransform(const std::shared_ptr<Transform>& next);

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    // A child by "/"-separated path of names ("a/b/c"); null when any step is missing.
    GameObject* Find(std::string_view path) const;
    std::shared_ptr<GameObject> FindShared(std::string_view path) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    Scene* scene() const { return scene_; }
    // The path from the root of the hierarchy ("root/child").
    std::string Path() const;

    // Components.
    template <class T, class... A>
    std::shared_ptr<T> AddComponent(A&&... args);
    std::shared_ptr<Component> AddComponentOfType(const TypeInfo& type);
    // Adds without running OnCreated (templates create everything first, then call it).
    void AttachComponent(const std::shared_ptr<Component>& c, bool runCreated = true);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::shared_ptr<T> GetComponentShared() const;
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Destruction: deferred to the end of the frame, or now. Twice is harmless.
    static void Destroy(const std::shared_ptr<GameObject>& go);
    static void Destroy(GameObject* go);
    static void DestroyImmediate(const std::shared_ptr<GameObject>& go);
    static void DestroyImmediate(GameObject* go);
    // Keeps the object (a root) across scene loads.
    static void DontDestroyOnLoad(GameObject* go);

    void RemoveComponentNow(Component* c);

    // Versions of what state derived from objects depends on. ComponentsVersion rises when a component is
    // added, destroyed, enabled or disabled (and when parts of the platform report a change of their own
    // components' settings); StructureVersion rises with it and also when an object moves to another
    // parent or is destroyed. Main thread only, like the scene.
    static std::uint64_t ComponentsVersion() { return componentsVersion_; }
    static std::uint64_t StructureVersion() { return structureVersion_; }
    static void ComponentsChanged() {
        ++componentsVersion_;
        ++structureVersion_;
    }
    static void StructureChanged() { ++structureVersion_; }
    // State that other parts of the platform derive per object and keep here: what the canvas groups on
    // the object say (valid while ownVersion equals ComponentsVersion()) and what they say together with
    // those above (valid while version equals StructureVersion()).
    struct InheritedState {
        std::uint64_t ownVersion = 0;
        bool ownInteractable = true;
        bool ownStopsInheritance = false;
        std::uint64_t version = 0;
        bool interactable = true;
    };
    InheritedState& inheritedState() const { return inheritedState_; }

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    void RefreshActive(bool parentActive);
    void DestroyNow();
    void DetachFromParentOrScene();
    void MoveToScene(Scene* scene);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    Transform* transform_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    mutable InheritedState inheritedState_;

    static inline std::uint64_t componentsVersion_ = 1;
    static inline std::uint64_t structureVersion_ = 1;
};

template <class T>
T* GameObject::UseTransform() {
    static_assert(std::is_base_of_v<Transform, T>);
    if (auto* t = dynamic_cast<T*>(transform_)) return t;
    auto next = std::make_shared<T>();
    ReplaceTransform(next);
    return next.get();
}

template <class T, class... A>
std::shared_ptr<T> GameObject::AddComponent(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    AttachComponent(c, true);
    return c;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = As<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::shared_ptr<T> GameObject::GetComponentShared() const {
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = As<T>(c.get())) return std::shared_ptr<T>(c, t);
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->IsDestroyed())
            if (auto* t = As<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_) {
        if (c->IsDestroyed()) continue;
        if (auto* t = As<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (auto& ch : children_) {
        ch->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace platform
