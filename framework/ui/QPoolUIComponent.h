#pragma once
// A widget whose object is an instance from the load module's pool, taken by the bundle asset path of its
// template, placed under a parent with its atlas sprites restored; destroying the widget gives the instance
// back to the pool. The template and its atlases must already be loaded (the screen building the widget
// lists the template's bundle among its panel's extra bundles).
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QSpriteAtlasCollector.h"
#include "framework/ui/QUIComponent.h"

namespace platform {
class SpriteAtlas;
class Transform;
}  // namespace platform

namespace qelto {

class QPoolUIComponent : public QUIComponent {
    QTYPE(QPoolUIComponent, QUIComponent)
public:
    QPoolUIComponent(std::string templatePath, platform::Transform* parent);

    void DoDestroy() override;

    // The instance goes back dirty (destroyed, the pool gets a fresh one) instead of for reuse.
    virtual bool destroyInstance() const { return false; }

    // Every collector of the widget whose atlas list names this atlas restores its sprites from it.
    void RecoverSprites(const std::shared_ptr<platform::SpriteAtlas>& atlas);

    const std::string& templatePath() const { return _templatePath; }
    const std::vector<std::shared_ptr<QSpriteAtlasCollector>>& spriteAtlasCollectors() const {
        return _spriteAtlasCollectors;
    }

    // The atlas bundle asset path a collector naming `atlasName` uses, for a template (or panel) at
    // `templatePath`: its bundle folder + "/assets/qbundles/spriteatlas/" + the name + ".spriteatlas",
    // lower-cased.
    static std::string AtlasBundlePath(const std::string& templatePath, const std::string& atlasName);

protected:
    std::string _templatePath;
    std::vector<std::shared_ptr<QSpriteAtlasCollector>> _spriteAtlasCollectors;
};

}  // namespace qelto
