#pragma once
// The logic object of the current scene, held and driven by the scene module. A subclass builds its content
// in DoStart, which runs when the scene is entered.
#include <memory>

#include "framework/core/QLogic.h"

namespace qelto {

class QSceneLoader;

class QScene : public QLogic {
    QTYPE(QScene, QLogic)
public:
    explicit QScene(std::shared_ptr<QSceneLoader> sceneLoader = nullptr)
        : _sceneLoader(std::move(sceneLoader)) {}

    const std::shared_ptr<QSceneLoader>& sceneLoader() const { return _sceneLoader; }

    // Forgets the loader, then the logic-tree teardown.
    void DoDestroy() override;

protected:
    std::shared_ptr<QSceneLoader> _sceneLoader;
};

class QSingleScene : public QScene {
    QTYPE(QSingleScene, QScene)
public:
    using QScene::QScene;
};

}  // namespace qelto
