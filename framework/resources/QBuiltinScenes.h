#pragma once
// Scenes built into the application: loaded by path, not from a bundle. The one the framework needs is the
// empty transit scene "Qelto/Scenes/Empty", which scene changes pass through so the previous scene's objects
// are released; it holds nothing.
#include <functional>
#include <memory>
#include <string>

#include "platform/assets/AssetLoad.h"
#include "platform/core/Scene.h"

namespace qelto {

class QBuiltinScenes {
public:
    using Factory = std::function<std::shared_ptr<platform::Scene>()>;

    // A built-in scene by path; a second registration replaces the first.
    static void Register(const std::string& path, Factory factory);
    static bool Has(const std::string& path);
    // The scene's name: the path's file name without extension ("Empty").
    static std::string SceneName(const std::string& path);

    // Starts loading the scene; it replaces the active scene at the end of the current (or next) frame, and
    // the operation is done in a later frame, once no other scene switch is pending. Null (logged) for a path
    // that is not built in and without an engine.
    static std::shared_ptr<platform::AssetOperation> LoadSceneAsync(const std::string& path);
};

}  // namespace qelto
