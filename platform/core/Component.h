#pragma once
#include <memory>

#include "platform/core/Object.h"

namespace platform {

class GameObject;
class Transform;
class Engine;
struct Contact2D;
struct PointerEvent;
class FieldVisitor;

// A behaviour attached to a scene object. The engine calls the hooks at their moments of the frame.
class Component : public Object {
    QTYPE(Component, Object)
public:
    Component() = default;

    // Null once the owning object is gone.
    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    const std::string& Name() const override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const { return effective_; }

    // Saved/editor-set fields, base first (templates, documents, diagnostics).
    virtual void VisitFields(FieldVisitor&) {}

    // Engine hooks.
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnLateFrame() {}
    virtual void OnGuiPass() {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppQuit() {}
    virtual void OnDestroyed() {}
    // 2D physics contacts and trigger overlaps.
    virtual void OnContactBegin2D(const Contact2D&) {}
    virtual void OnContactStay2D(const Contact2D&) {}
    virtual void OnContactEnd2D(const Contact2D&) {}
    virtual void OnOverlapBegin2D(const Contact2D&) {}
    virtual void OnOverlapStay2D(const Contact2D&) {}
    virtual void OnOverlapEnd2D(const Contact2D&) {}
    // UI pointer events.
    virtual void OnPointerClicked(const PointerEvent&) {}
    virtual void OnPointerPressed(const PointerEvent&) {}
    virtual void OnPointerReleased(const PointerEvent&) {}
    virtual void OnPointerEntered(const PointerEvent&) {}
    virtual void OnPointerExited(const PointerEvent&) {}

    // Deferred to the end of the frame; destroying twice is harmless.
    static void Destroy(const std::shared_ptr<Component>& c);
    static void DestroyImmediate(const std::shared_ptr<Component>& c);

    // Does this component type take the per-frame hooks? Lets the engine skip it on the hot passes.
    virtual bool WantsFrameHooks() const { return true; }

    // Runs OnCreated and enables the component; AttachComponent(c, false) leaves this to the caller
    // (templates create every component first).
    void FinishCreation();
    bool IsCreated() const { return created_; }

private:
    friend class GameObject;
    friend class Engine;
    void UpdateEffective(bool fromTemplate = false);
    void DoDestroyNow();

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool effective_ = false;
    bool created_ = false;
    bool started_ = false;
    bool pendingStart_ = false;
    int firstFrameSlot_ = -1;  // index in the engine's first-frame queue while pendingStart_
    int engineSlot_ = -1;
};

}  // namespace platform
