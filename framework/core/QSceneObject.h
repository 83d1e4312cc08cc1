#pragma once
// The logic-tree wrapper of an engine scene object, with an optional state machine of its own, and that
// machine and its states. Create wrappers with QSceneObject::Create<T>(...) (or call BuildMachine() right
// after making one): a constructor cannot reach the most derived CreateMachine().
#include <memory>
#include <string>

#include "framework/core/QStateMachine.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"

namespace qelto {

class QSceneObjectMachine;

// What an animator reports about the state it is playing on one layer.
struct QAnimatorStateInfo {
    int nameHash = 0;
    float normalizedTime = 0;
    float length = 0;
};

class QSceneObject : public QLogic {
    QTYPE(QSceneObject, QLogic)
public:
    explicit QSceneObject(std::shared_ptr<platform::GameObject> sceneobject = nullptr)
        : _sceneobject(std::move(sceneobject)) {}

    template <class T, class... A>
    static std::shared_ptr<T> Create(A&&... args) {
        auto object = std::make_shared<T>(std::forward<A>(args)...);
        object->BuildMachine();
        return object;
    }
    // The second construction step: makes the machine from CreateMachine(), initialises it and listens to
    // it. Runs once; passes and machine() run it too in case a creator forgot.
    void BuildMachine();

    // The full name of the run-time type; the name cannot be set.
    const std::string& Name() const override { return Type().FullName(); }
    void SetName(std::string) override {}

    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoGui() override;
    void DoDestroy() override;

    virtual std::shared_ptr<QSceneObjectMachine> CreateMachine() { return nullptr; }
    virtual void OnEnterState(platform::Type /*stateType*/) {}
    virtual void OnLeaverState(platform::Type /*stateType*/) {}

    const std::shared_ptr<platform::GameObject>& sceneobject() const { return _sceneobject; }
    // Null without a live scene object.
    platform::Transform* transform() const;
    const std::shared_ptr<QSceneObjectMachine>& machine();

protected:
    std::shared_ptr<platform::GameObject> _sceneobject;
    std::shared_ptr<QSceneObjectMachine> _machine;

private:
    bool _machineBuilt = false;
    platform::Event<platform::Type>::Token _enterToken = 0;
    platform::Event<platform::Type>::Token _leaveToken = 0;
};

class QSceneObjectMachine : public QStateMachine {
    QTYPE(QSceneObjectMachine, QStateMachine)
public:
    explicit QSceneObjectMachine(const std::shared_ptr<QSceneObject>& sceneobject)
        : _sceneobject(sceneobject) {}

    std::shared_ptr<QSceneObject> sceneobject() const { return _sceneobject.lock(); }
    template <class T>
    std::shared_ptr<T> GetSceneObject() const {
        return std::dynamic_pointer_cast<T>(_sceneobject.lock());
    }

    // Hands the animator's report to the trunk state and to every branch state that is a scene-object state.
    void OnAnimatorNormalizedUpdate(bool isInTransition, int layer, const QAnimatorStateInfo& info);

protected:
    std::weak_ptr<QSceneObject> _sceneobject;
};

class QSceneObjectState : public QState {
    QTYPE(QSceneObjectState, QState)
public:
    explicit QSceneObjectState(const std::shared_ptr<QStateMachine>& machine) : QState(machine) {}

    bool DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) override;
    bool DoMerge(const QStateArgsPtr& /*stateArgs*/) override { return false; }
    void DoUpdate() override;

    // Time-out in milliseconds of wall-clock time after entry; -1 for none.
    virtual int _exitMillSecond() const { return -1; }
    virtual void OnAnimatorNormalizedUpdate(bool /*isInTransition*/, int /*layer*/,
                                            const QAnimatorStateInfo& /*info*/) {}

    std::shared_ptr<QSceneObjectMachine> sceneObjectMachine() const {
        return std::dynamic_pointer_cast<QSceneObjectMachine>(machine());
    }

protected:
    platform::DateTime _enterDT;
};

}  // namespace qelto
