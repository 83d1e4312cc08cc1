#pragma once
// A logic object bound to one UI scene object and its view: the base of the game's widgets.
#include <memory>

#include "framework/core/QLogic.h"
#include "framework/ui/QView.h"
#include "platform/core/GameObject.h"

namespace platform {
class RectTransform;
}

namespace qelto {

class QUIComponent : public QLogic {
    QTYPE(QUIComponent, QLogic)
public:
    explicit QUIComponent(std::shared_ptr<platform::GameObject> gb);

    const std::shared_ptr<platform::GameObject>& sceneobject() const { return _sceneobject; }
    // Null when the object has a plain transform or is gone.
    platform::RectTransform* recttransform() const;
    platform::RectTransform* transform() const { return recttransform(); }
    template <class T>
    std::shared_ptr<T> GetView() const {
        return std::dynamic_pointer_cast<T>(_view);
    }

protected:
    std::shared_ptr<platform::GameObject> _sceneobject;
    // The view on the object itself.
    std::shared_ptr<QView> _view;
};

}  // namespace qelto
