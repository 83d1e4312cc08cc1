#pragma once
// A scene change: first the empty transit scene (so the previous scene's objects are released), then a
// preload hook, then the scene bundle (whose loading makes the engine load the scene it holds), then a
// post-load hook that gives the scene bundle's use back and unloads every bundle nothing uses.
//
// Steps and shares: transit scene 0.1, preload 0.1, scene 0.65, post-load 0.15.
#include <memory>
#include <string>

#include "framework/resources/QMultBatchLoader.h"

namespace qelto {

class QBundle;

class QSceneLoader : public QMultBatchLoader {
    QTYPE(QSceneLoader, QMultBatchLoader)
public:
    explicit QSceneLoader(std::string sceneBundlePath_);

    // Empty here; bundles a subclass asks for are waited for.
    virtual void PreLoad() {}
    // Gives back the scene bundle's use without unloading it, then GCUnUseBundle.
    virtual void PostLoad();
    void LoadComplete() override {}

    const std::string& sceneBundlePath() const { return _sceneBundlePath; }
    const std::shared_ptr<QBundle>& sceneBundle() const { return _sceneBundle; }
    // Once the scene step has run: no scene bundle, or one that could not be loaded.
    bool sceneLoadFailed() const;

protected:
    void LoadScene();

    std::string _sceneBundlePath;
    std::shared_ptr<QBundle> _sceneBundle;
};

class QSingleSceneLoader : public QSceneLoader {
    QTYPE(QSingleSceneLoader, QSceneLoader)
public:
    using QSceneLoader::QSceneLoader;
};

}  // namespace qelto
