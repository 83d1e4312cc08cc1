#pragma once
// Object templates and scenes as JSON trees. A node:
//   {"name": "...", "active": true, "layer": 0, "pos": [x,y,z], "rot": z, "scale": [x,y,z],
//    "rect": {...rect transform fields...},
//    "components": [{"type": "ns::Type", ...fields}], "children": [...]}
// Instantiation copies the tree, creates every component (OnCreated runs for each, inactive objects included,
// after all references inside the template are resolved).
// A reference is a "/" path from the root ("Body/Icon"; "" is the root itself; a leading root name,
// "Panel/Body/Icon", is also accepted).
#include <memory>
#include <string>
#include <string_view>

#include "platform/io/Fields.h"

namespace platform {

class GameObject;
class Scene;

class ObjectTemplate {
public:
    // Null with a message when the text is not a template. `path` (the asset path; the root's name when
    // empty) names the template in the log. Event list entries that call an unknown operation, or give it
    // the wrong count of arguments, are logged as errors now and left out.
    static std::shared_ptr<ObjectTemplate> Parse(std::string_view text, std::string* error = nullptr,
                                                 const std::string& path = {});
    static std::shared_ptr<ObjectTemplate> FromJson(Json root, std::string* error = nullptr,
                                                    const std::string& path = {});

    const Json& root() const { return root_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

    // Under the parent, or as a root of the scene (the active scene when null). Unknown component types and
    // bad fields are logged and skipped; the rest of the tree is still built.
    std::shared_ptr<GameObject> Instantiate(GameObject* parent = nullptr, Scene* scene = nullptr) const;

private:
    Json root_;
    std::string name_;
    std::string path_;
};

// A scene file: {"name": "...", "roots": [node, ...]}.
std::shared_ptr<Scene> BuildScene(const Json& scene, std::string* error = nullptr);

}  // namespace platform
