#pragma once
// A holder that asks the load module for a pooled instance by bundle asset path, places it under itself when
// it arrives (a frame or more later), and can swap it for another. An instance that arrives after the holder
// was destroyed, or after another path replaced its own, goes straight back to its pool.
#include <memory>
#include <string>

#include "framework/resources/QSyncSceneObject.h"
#include "platform/core/Event.h"

namespace qelto {

class QAsyncSceneObject : public QSyncSceneObject {
    QTYPE(QAsyncSceneObject, QSyncSceneObject)
public:
    // With null (the usual case) the holder is an empty object of its own, placed by the subclass.
    explicit QAsyncSceneObject(std::shared_ptr<platform::GameObject> specifyParentSceneObject = nullptr);

    // Raised when the held instance changes (arrived, or given back for another path).
    platform::Event<std::shared_ptr<QAsyncSceneObject>> onAsyncSceneObjectUpdate;

    // Asks for an instance of the path in the next update pass; the same path again does nothing unless
    // forced. An instance held is given back first. An empty path stands for the current one.
    void LoadSceneObject(const std::string& shortPath, bool forceUpdate = false);
    // Gives the held instance back (with isDirty) and forgets the path. Subclasses drop their component
    // references first, then call this.
    virtual void CleanSceneObject();
    // Places the arrived instance: the holder's layer (children too), under the holder at its origin, no
    // rotation, unit scale. Subclasses call this, then pick up their components.
    virtual void InitSceneObject();

    void DoUpdate() override;
    void DoDestroy() override;

    const std::shared_ptr<platform::GameObject>& asyncSceneObject() const { return _asyncSceneObject; }
    const std::string& asyncBundlePath() const { return _asyncBundlePath; }
    bool requestAsyncLoad() const { return _requestAsyncLoad; }

private:
    void OnInstance(const std::string& path, const std::shared_ptr<platform::GameObject>& instance);

    std::string _asyncBundlePath;
    std::shared_ptr<platform::GameObject> _asyncSceneObject;
    bool _requestAsyncLoad = false;
};

}  // namespace qelto
