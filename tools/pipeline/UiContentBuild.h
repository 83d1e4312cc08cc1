#pragma once
// Content builders of the UI: sprite atlases and animation controllers.
//
// Sprite atlases: every PNG in content/sprites/<bundle folder>/<Atlas>/ is one sprite of atlas <Atlas>, named
// by its file name without ".png" (as spelled). The atlas becomes the bundle
// "assets/qbundles/spriteatlas/<atlas lower-cased>.spriteatlas" of that folder (qelto::QDefine's
// spriteatlas_asset_folder and SPRITE_ATLAS_SUFFIX), holding one entry <Atlas> of
// kind SpriteAtlas in the atlas format of platform/ui/Sprite.h, its sprites packed onto shared pages (see
// tools/pipeline/AtlasPacking.h). An optional atlas.json beside the images sets the atlas's
// pixels per unit and per-sprite values:
//   {"pixelsPerUnit": 100,
//    "sprites": {"btn_bg": {"pivot": [0.5, 0.5], "border": [12, 12, 12, 12], "pixelsPerUnit": 100}}}
// ("border" is left, bottom, right, top in pixels, for sliced images). Anything else in an atlas folder, a
// sub-folder, an atlas without images or atlas.json naming a sprite that has no image stops the build.
//
// Animation controllers: every content/animations/<bundle folder>/<path>.controller (the controller JSON of
// platform/anim/AnimatorController.h) becomes the bundle "assets/qbundles/animations/<path lower-cased>" of
// that folder, one entry named by its file name without extension, of kind AnimationController, holding the
// checked controller written back in its canonical form. Controllers elsewhere (plain assets of a bundle
// folder, built-in resources) are checked the same way by the build.
#include <string>

#include "tools/pipeline/ContentBuild.h"

namespace platform {

inline constexpr const char* kSpriteSourceDir = "sprites";
inline constexpr const char* kAnimationSourceDir = "animations";
inline constexpr const char* kControllerBundleDir = "assets/qbundles/animations";
inline constexpr const char* kAtlasSettingsFile = "atlas.json";

ContentBuilder SpriteAtlasBuilder();
ContentBuilder AnimationControllerBuilder();

// The bytes of a sprite atlas entry made from the PNG images (name, bytes) and the optional atlas.json text
// (empty for none); false with the reason.
bool BuildSpriteAtlas(const std::string& atlasName,
                      const std::vector<std::pair<std::string, std::string>>& images,
                      const std::string& settingsJson, std::string& atlasBytes, std::string& error);

// A usable animation controller (JSON text); false with the reason. `canonical` (optional) receives it
// written back.
bool CheckAnimationController(const std::string& json, std::string& error, std::string* canonical = nullptr);

}  // namespace platform
