#pragma once
// Wraps a camera as a logic-tree node: one the caller already has (left alone on destruction), or a new one
// on a scene object of the wrapper's own (destroyed with the wrapper).
#include <memory>

#include "framework/resources/QSyncSceneObject.h"

namespace platform {
class Camera;
}

namespace qelto {

class QCamera : public QSyncSceneObject {
    QTYPE(QCamera, QSyncSceneObject)
public:
    // Wraps `cam` on its object; with none, an object of the wrapper's own gets a new camera.
    explicit QCamera(std::shared_ptr<platform::Camera> cam = nullptr);

    void DoDestroy() override;

    // Null once destroyed.
    const std::shared_ptr<platform::Camera>& camera() const { return _camera; }

private:
    std::shared_ptr<platform::Camera> _camera;
};

}  // namespace qelto
