/*
 * Stores sprite names next to the components that show them and rebinds those components once
 * their atlas is loaded. The name lists run parallel to the component lists: one name per renderer
 * or image, three per button or toggle. RecoverSprites walks the four pairs by index and looks
 * each name up in the given atlas, while Skip reports entries whose names are missing. It can run
 * again with another atlas, since the recorded names are not changed.
 */
#include "framework/ui/QSpriteAtlasCollector.h"

#include "framework/ui/QExtends.h"
#include "framework/ui/QFieldRefs.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SpriteRenderer.h"

namespace qelto {

QREGISTER(QSpriteAtlasCollector);

namespace {

// Highlighted, pressed and disabled sprites from names 3i, 3i + 1 and 3i + 2; empty names give none.
platform::SpriteState StateFrom(const std::shared_ptr<platform::SpriteAtlas>& atlas,
                                const std::vector<std::string>& names, std::size_t i) {
    // The names of one component lie side by side, so i = 2 reads entries 6, 7 and 8. There is no
    // range check here: callers must first make sure that 3 * i + 2 is inside the list.
    auto sprite = [&](std::size_t k) -> std::shared_ptr<platform::Sprite> {
        const std::string& name = names[3 * i + k];
        return name.empty() ? nullptr : QExtends::GetSpriteOptimize(atlas, name);
    };
    platform::SpriteState state;
    state.highlightedSprite = sprite(0);
    state.pressedSprite = sprite(1);
    state.disabledSprite = sprite(2);
    return state;
}

}  // namespace

// The strings are the keys of the stored fields, so renaming one here cuts it off from the data
// already saved under it. The order inside a component list must match that of its name list.
void QSpriteAtlasCollector::VisitFields(platform::FieldVisitor& v) {
    Component::VisitFields(v);
    v("spriteAtlas", spriteAtlas);
    v("includeChildren", includeChildren);
    v.Visit("spRenderers", ReferenceListField(spRenderers));
    v("spriteRendererSpriteNames", spriteRendererSpriteNames);
    v.Visit("images", ReferenceListField(images));
    v("imageSpriteNames", imageSpriteNames);
    v.Visit("buttons", ReferenceListField(buttons));
    v("buttonSpriteNames", buttonSpriteNames);
    v.Visit("toggles", ReferenceListField(toggles));
    v("toggleSpriteNames", toggleSpriteNames);
}

// The object's path leads to the template that needs its lists repaired; "?" stands in when the
// component has no object.
void QSpriteAtlasCollector::Skip(const char* what, std::size_t index, const char* why) const {
    std::string where = gameObject() ? gameObject()->Path() : std::string("?");
    platform::Log::Warning("QSpriteAtlasCollector " + where + ": " + what + " " + std::to_string(index) +
                           " " + why + ", skipped");
}

void QSpriteAtlasCollector::RecoverSprites(const std::shared_ptr<platform::SpriteAtlas>& atlas) {
    if (!platform::Alive(atlas)) return;
    for (std::size_t i = 0; i < spRenderers.size(); ++i) {
        auto renderer = spRenderers[i].lock();
        // A dead or unset reference is passed over without a warning, and its index is still used
        // up, so later components keep their own names.
        if (!platform::Alive(renderer)) continue;
        if (i >= spriteRendererSpriteNames.size()) {
            Skip("sprite renderer", i, "has no sprite name");
            continue;
        }
        // A null result leaves the renderer's present sprite untouched instead of blanking it.
        if (auto sprite = QExtends::GetSpriteOptimize(atlas, spriteRendererSpriteNames[i]))
            renderer->SetSprite(sprite);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto image = images[i].lock();
        if (!platform::Alive(image)) continue;
        if (i >= imageSpriteNames.size()) {
            Skip("image", i, "has no sprite name");
            continue;
        }
        if (auto sprite = QExtends::GetSpriteOptimize(atlas, imageSpriteNames[i])) image->SetSprite(sprite);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto button = buttons[i].lock();
        if (!platform::Alive(button)) continue;
        // The last of the three names must exist: with five names, button 0 needs index 2 and is
        // bound, while button 1 needs index 5 and is skipped.
        if (3 * i + 2 >= buttonSpriteNames.size()) {
            Skip("button", i, "has fewer than three sprite names");
            continue;
        }
        // The whole state is replaced, so unlike an image, a button loses an earlier sprite when
        // its name is not found.
        button->SetSpriteState(StateFrom(atlas, buttonSpriteNames, i));
    }
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        auto toggle = toggles[i].lock();
        if (!platform::Alive(toggle)) continue;
        if (3 * i + 2 >= toggleSpriteNames.size()) {
            Skip("toggle", i, "has fewer than three sprite names");
            continue;
        }
        toggle->SetSpriteState(StateFrom(atlas, toggleSpriteNames, i));
    }
}

}  // namespace qelto
