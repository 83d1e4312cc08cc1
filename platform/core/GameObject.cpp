/*
 * Builds, reshapes and tears down the object tree. Parents and scenes own objects through
 * shared_ptr, while the links back (parent_, scene_, owner_, transform_) are raw and are kept
 * right by hand here. Activation flows down from SetActive or SetParent through RefreshActive,
 * which caches the result in activeInHierarchy_ and tells the components whose state differs.
 * Destroy queues the object when an engine is running and otherwise goes straight to DestroyNow.
 * Uses of Engine::Current() are checked for null, so the tree also works without an engine.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {

// An Affine2D holds no z scale, so the caller passes it separately as z.
void DecomposeInto(const Affine2D& m, Vector3& pos, float& rot, Vector3& scale, float z);

// Components and children may be held elsewhere and outlive this object, so their raw links to it
// are cleared here.
GameObject::~GameObject() {
    StructureChanged();  // the children lose their parent
    for (auto& c : components_) {
        // The engine was handed a raw pointer; a component that was not destroyed beforehand is
        // taken out before its memory can go.
        if (!c->destroyed_)
            if (auto* e = Engine::Current()) e->Unregister(c.get());
        c->owner_ = nullptr;
    }
    for (auto& ch : children_) ch->parent_ = nullptr;
}

// With a parent, the scene argument is ignored and the parent's scene is used. The object must
// live in a shared_ptr because Self() relies on shared_from_this. Without parent, scene or engine
// nothing lists the object, and the returned pointer is its sole owner.
std::shared_ptr<GameObject> GameObject::Create(std::string name, GameObject* parent, Scene* scene) {
    auto go = std::make_shared<GameObject>();
    go->name_ = std::move(name);
    auto t = std::make_shared<Transform>();
    t->owner_ = go.get();
    // The transform is wired by hand, without AttachComponent, so it is neither registered with
    // the engine nor sent through FinishCreation.
    t->created_ = true;
    go->transform_ = t.get();
    go->components_.push_back(t);
    if (parent) {
        go->parent_ = parent;
        go->scene_ = parent->scene_;
        // Under an inactive parent the object starts inactive directly, with no RefreshActive
        // call.
        go->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(go);
    } else {
        if (!scene)
            if (auto* e = Engine::Current()) scene = &e->activeScene();
        go->scene_ = scene;
        if (scene) scene->roots_.push_back(go);
    }
    return go;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    activeSelf_ = active;
    // A root counts as having an active parent. Under an inactive parent the flag is stored, but
    // RefreshActive finds the same result and returns.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

namespace {

// Objects let go of while an activation walk runs stay alive until the outermost walk ends, so the walk need
// not hold each component and child it visits (two atomic operations each, most of a pooled activation).
int activationWalks = 0;
// Allocated once and not deleted, so it stays usable during static teardown.
std::vector<std::shared_ptr<Object>>& KeptDuringWalk() {
    static auto* kept = new std::vector<std::shared_ptr<Object>>();
    return *kept;
}

// RefreshActive makes one per level it changes, so the count returns to zero when the outermost
// one ends. A copy would lower the count without having raised it.
class ActivationWalk {
public:
    ActivationWalk() { ++activationWalks; }
    ~ActivationWalk() {
        if (--activationWalks > 0) return;
        // Swapped into a local first: releasing objects can run destructors that start another
        // walk or keep more objects, and those must not touch the vector being emptied.
        std::vector<std::shared_ptr<Object>> kept;
        kept.swap(KeptDuringWalk());
    }
    ActivationWalk(const ActivationWalk&) = delete;
    ActivationWalk& operator=(const ActivationWalk&) = delete;
};

void KeepWhileWalking(std::shared_ptr<Object> o) {
    if (activationWalks > 0 && o) KeptDuringWalk().push_back(std::move(o));
}

}  // namespace

// When the result is unchanged the whole subtree is skipped, since its cached flags depend on this
// one.
void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    if (now == activeInHierarchy_) return;
    ActivationWalk walk;
    // Set before the calls below, so hooks see the new state. The loops read the member, not
    // `now`, so if a hook toggles the object again the remaining entries follow the latest value.
    activeInHierarchy_ = now;
    // Index walks with the size read each step: hooks may add or remove components and children. Only
    // entries whose state changes are called, which keeps pooled activation cheap.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->owner_ != this) continue;
        bool want = c->enabled_ && c->created_ && !c->destroyed_ && activeInHierarchy_;
        if (want == c->effective_) continue;
        c->UpdateEffective();
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        GameObject* ch = children_[i].get();
        if (ch->parent_ != this) continue;
        bool want = activeInHierarchy_ && ch->activeSelf_ && !ch->destroyed_;
        if (want == ch->activeInHierarchy_) continue;
        ch->RefreshActive(activeInHierarchy_);
    }
}

// Leaves the list that owns the object. `self` keeps it alive until return, so a caller that goes
// on using it needs a reference of its own. scene_ stays set; callers update it.
void GameObject::DetachFromParentOrScene() {
    auto self = std::static_pointer_cast<GameObject>(shared_from_this());
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), self), v.end());
        parent_ = nullptr;
    } else if (scene_) {
        auto& v = scene_->roots_;
        v.erase(std::remove(v.begin(), v.end(), self), v.end());
    }
}

// Sets the scene for the whole subtree but leaves the root lists to the caller.
void GameObject::MoveToScene(Scene* scene) {
    scene_ = scene;
    for (auto& ch : children_) ch->MoveToScene(scene);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (destroyed_ || parent == parent_) return;
    // Starts at the new parent itself, so parenting an object to itself is refused too. A cycle
    // would own itself and make the recursive walks endless.
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("Cannot parent " + name_ + " under its own descendant");
            return;
        }
    }
    // Read before detaching, while the old parent still contributes to the placement.
    Affine2D world = worldPositionStays ? transform_->LocalToWorld() : Affine2D{};
    auto self = std::static_pointer_cast<GameObject>(shared_from_this());
    Scene* scene = scene_;
    DetachFromParentOrScene();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(self);
        MoveToScene(parent->scene_);
    } else {
        MoveToScene(scene);
        if (scene) scene->roots_.push_back(self);
    }
    if (worldPositionStays) {
        // The new parent times local must give the old world placement. With a parent moved to x =
        // 10 and the object at world x = 12, local x becomes 2.
        Affine2D local = parent ? parent->transform_->WorldToLocal() * world : world;
        Vector3 pos, scale;
        float rot;
        DecomposeInto(local, pos, rot, scale, transform_->localScale().z);
        transform_->SetLocalPosition(pos);
        transform_->SetLocalRotation(rot);
        transform_->SetLocalScale(scale);
    }
    StructureChanged();
    // Last, so activation hooks see the final parent, scene and placement.
    RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

// Empty steps are skipped, so "a//b" equals "a/b" and an empty path returns this object. Among
// children of the same name the first wins, and inactive ones are found too.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::shared_ptr<GameObject> GameObject::FindShared(std::string_view path) const {
    auto* g = Find(path);
    return g ? g->Self() : nullptr;
}

// Zero means either first or not listed. Without parent or scene, children_ merely gives the
// reference something to bind to.
int GameObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::SetSiblingIndex(int index) {
    auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == this; });
    if (it == list->end()) return;
    auto self = *it;
    list->erase(it);
    // Clamped after the removal: of three siblings two remain, so index 99 becomes 2, the last
    // place.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, self);
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

// Returns null, attaching nothing, when the type has no factory or is not a component.
std::shared_ptr<Component> GameObject::AddComponentOfType(const TypeInfo& type) {
    if (!type.GetFactory() || !type.Is(Component::StaticType())) return nullptr;
    auto c = std::dynamic_pointer_cast<Component>(type.GetFactory()());
    if (c) AttachComponent(c, true);
    return c;
}

// A component that already has an owner is ignored. Owner and list entry are set before
// registration and creation, so code run from there can reach the object and its other components.
void GameObject::AttachComponent(const std::shared_ptr<Component>& c, bool runCreated) {
    if (!c || c->owner_) return;
    c->owner_ = this;
    components_.push_back(c);
    ComponentsChanged();
    if (auto* e = Engine::Current()) e->Register(c.get());
    if (runCreated) c->FinishCreation();
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && c->Type().Is(type)) return c.get();
    return nullptr;
}

// The new transform takes over the old one's values and its place in the component list. The old
// one is marked destroyed here, without going through DoDestroyNow.
void GameObject::ReplaceTransform(const std::shared_ptr<Transform>& next) {
    if (!next || next.get() == transform_) return;
    next->CopyFrom(*transform_);
    for (auto& c : components_) {
        if (c.get() == transform_) {
            if (auto* e = Engine::Current()) e->Unregister(c.get());
            c->destroyed_ = true;
            c->owner_ = nullptr;
            // The assignment below drops the list's reference, while a walk further up the stack
            // may still be using the old transform.
            KeepWhileWalking(c);
            c = next;
            break;
        }
    }
    next->owner_ = this;
    next->created_ = true;
    transform_ = next.get();
    ComponentsChanged();
}

void GameObject::RemoveComponentNow(Component* c) {
    if (!c || c == transform_) return;  // a transform goes with its object
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    auto keep = *it;
    // Destroyed first: the engine must never hold a component that nobody owns.
    keep->DoDestroyNow();
    keep->owner_ = nullptr;
    // The hooks may have changed the list (or removed it already).
    if (auto at = std::find(components_.begin(), components_.end(), keep); at != components_.end())
        components_.erase(at);
    if (auto* e = Engine::Current()) e->KeepUntilFrameEnd(keep);
    KeepWhileWalking(std::move(keep));
}

// Order matters: flags, then components go ineffective, then children are destroyed, then this
// object's components, and last it leaves its parent or scene.
void GameObject::DestroyNow() {
    if (destroyed_) return;
    auto keep = Self();
    // Set before hooks run, so a nested DestroyNow, SetActive or SetParent on this object returns
    // at once.
    destroyed_ = true;
    activeInHierarchy_ = false;
    StructureChanged();
    // Copied, as hooks may change the lists, and each child erases itself from children_ while
    // being destroyed.
    auto comps = components_;
    for (auto& c : comps) c->UpdateEffective();
    auto kids = children_;
    for (auto& ch : kids) ch->DestroyNow();
    for (auto& c : comps) c->DoDestroyNow();
    DetachFromParentOrScene();
    // The scene may go before this object does; a destroyed object no longer belongs to one.
    scene_ = nullptr;
    if (auto* e = Engine::Current()) e->KeepUntilFrameEnd(keep);
    KeepWhileWalking(std::move(keep));
}

void GameObject::Destroy(const std::shared_ptr<GameObject>& go) {
    Destroy(go.get());
}

// A queued object is not yet marked destroyed, so it may be passed in again; the second DestroyNow
// simply returns.
void GameObject::Destroy(GameObject* go) {
    if (!go || go->destroyed_) return;
    if (auto* e = Engine::Current()) {
        e->QueueDestroy(go->Self());
        return;
    }
    go->DestroyNow();
}

void GameObject::DestroyImmediate(const std::shared_ptr<GameObject>& go) {
    DestroyImmediate(go.get());
}

void GameObject::DestroyImmediate(GameObject* go) {
    if (go) go->DestroyNow();
}

// Moves the whole hierarchy: given c in "a/b/c", it is a that changes scene. Does nothing without
// an engine.
void GameObject::DontDestroyOnLoad(GameObject* go) {
    auto* e = Engine::Current();
    if (!go || !e || go->destroyed_) return;
    GameObject* root = go;
    while (root->parent_) root = root->parent_;
    if (root->scene_ == &e->persistentScene()) return;
    // Holds the root while no scene list owns it.
    auto self = root->Self();
    root->DetachFromParentOrScene();
    root->MoveToScene(&e->persistentScene());
    e->persistentScene().roots_.push_back(self);
}

}  // namespace platform
