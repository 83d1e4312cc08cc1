#pragma once
// Logic-tree wrappers that bind a scene object from the load module's instance pools.
//
// QSyncSceneObject takes its pooled instance at once (the template must already be loaded), or wraps an
// object it is given. On destruction a pooled instance goes back to its pool (destroyed instead when the
// wrapper is dirty), an object the wrapper made itself is destroyed, and a given object is left alone.
#include <memory>
#include <string>

#include "framework/core/QSceneObject.h"

namespace qelto {

class QSyncSceneObject : public QSceneObject {
    QTYPE(QSyncSceneObject, QSceneObject)
public:
    // Wraps the given object; null stands in an empty object of the wrapper's own (with an error).
    explicit QSyncSceneObject(std::shared_ptr<platform::GameObject> specifySceneObject);
    explicit QSyncSceneObject(std::nullptr_t) : QSyncSceneObject(std::shared_ptr<platform::GameObject>()) {}
    // Wraps an instance taken at once from the pool of the bundle asset path. An empty path, or no instance
    // (the template is not loaded), logs an error and an empty object of the wrapper's own stands in.
    explicit QSyncSceneObject(const std::string& bundlePath);
    explicit QSyncSceneObject(const char* bundlePath) : QSyncSceneObject(std::string(bundlePath)) {}

    void DoDestroy() override;

    // True when the instance must not be reused: it is destroyed on release and the pool makes a new one.
    virtual bool isDirty() const { return false; }

    const std::shared_ptr<platform::GameObject>& specifySceneObject() const { return _specifySceneObject; }
    const std::string& bundlePath() const { return _bundlePath; }

protected:
    // For the asynchronous holder: a null object is its usual case, so no error.
    QSyncSceneObject(std::shared_ptr<platform::GameObject> specifySceneObject, bool quietWhenNull);

    std::string _bundlePath;
    std::shared_ptr<platform::GameObject> _tempSceneObject;
    std::shared_ptr<platform::GameObject> _specifySceneObject;
};

}  // namespace qelto
