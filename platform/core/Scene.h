#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GameObject;

// A scene: its root objects in order.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    // Destroys every root now (used when the scene is replaced or the engine stops).
    void DestroyAll();

private:
    friend class GameObject;
    std::string name_;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

}  // namespace platform
