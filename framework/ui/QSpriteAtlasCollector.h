#pragma once
// Placed on object templates: records, for a set of sprite renderers, images, buttons and toggles, the
// names of the sprites they show and the atlas those come from, so that the sprites can be bound from the
// atlas once it is loaded at run time. Panels and pooled widgets act only on collectors naming exactly one
// atlas.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class Button;
class Image;
class SpriteAtlas;
class SpriteRenderer;
class Toggle;
}  // namespace platform

namespace qelto {

class QSpriteAtlasCollector : public platform::Component {
    QTYPE(QSpriteAtlasCollector, platform::Component)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    // Binds the recorded sprites from the atlas through the sprite cache. Renderers and images whose sprite
    // the atlas lacks keep theirs; a button or toggle gets a new sprite state of highlighted, pressed and
    // disabled sprites (an empty or unknown name leaves that one empty). Entries without their names (lists
    // shorter than the component lists, fewer than three names per button or toggle) are skipped with a
    // warning.
    void RecoverSprites(const std::shared_ptr<platform::SpriteAtlas>& atlas);

    std::vector<std::string> spriteAtlas;
    // Not read at run time.
    bool includeChildren = true;
    std::vector<std::weak_ptr<platform::SpriteRenderer>> spRenderers;
    std::vector<std::string> spriteRendererSpriteNames;
    std::vector<std::weak_ptr<platform::Image>> images;
    std::vector<std::string> imageSpriteNames;
    std::vector<std::weak_ptr<platform::Button>> buttons;
    // Three per button: highlighted, pressed, disabled.
    std::vector<std::string> buttonSpriteNames;
    std::vector<std::weak_ptr<platform::Toggle>> toggles;
    // Three per toggle, as for buttons.
    std::vector<std::string> toggleSpriteNames;

private:
    void Skip(const char* what, std::size_t index, const char* why) const;
};

}  // namespace qelto
