#pragma once
// Content builder of skeletons: every content/skeletons/<bundle folder>/<Name>/ holds skeleton.json (the
// source format of platform/anim/SkeletonFormat.md) and the part images it names (<image>.png). It becomes
// the bundle "assets/qbundles/skeletons/<name lower-cased>.skeleton" of that folder: the main entry <Name>
// of kind Skeleton (the checked source in canonical form) and the entry "<Name>.atlas" of kind SpriteAtlas
// holding the part images at the skeleton's pixels per unit. A missing or unused image, another file in the
// folder or a reader error stops the build. Files directly under content/skeletons/ (the scripts that draw
// the part images, notes) are not content.
#include <string>
#include <utility>
#include <vector>

#include "tools/pipeline/ContentBuild.h"

namespace platform {

inline constexpr const char* kSkeletonSourceDir = "skeletons";
inline constexpr const char* kSkeletonBundleDir = "assets/qbundles/skeletons";
inline constexpr const char* kSkeletonSuffix = ".skeleton";
inline constexpr const char* kSkeletonSourceFile = "skeleton.json";

ContentBuilder SkeletonBuilder();

// The bundle bytes of a skeleton named `name` from its source text and part images (name without ".png",
// PNG bytes); false with the reason ("skeleton.json: <element>: <problem>" for the source).
bool BuildSkeletonBundle(const std::string& name, const std::string& source,
                         const std::vector<std::pair<std::string, std::string>>& images,
                         std::string& bundleBytes, std::string& error);

}  // namespace platform
