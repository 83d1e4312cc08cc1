#!/bin/sh
# Shows the sample skeleton walking in the window: a package of one scene (a camera and the villager) next to
# the villager's bundle from the built package. Extra arguments go to archery (e.g. --headless --frames 30
# --screenshot walk.png). Build first.
set -e
cd "$(dirname "$0")/.."
bundle=android/uiproject/assets/qbundles/skeletons/villager.skeleton
package=$(mktemp -d)
trap 'rm -rf "$package"' EXIT
mkdir -p "$package/resources" "$package/$(dirname "$bundle")"
cp tests/app/data/villager.scene.json "$package/resources/launch.scene.json"
cp "build/package/$bundle" "$package/$bundle"
echo '{"product.name": "Villager"}' > "$package/resources/deployment.json"
build/app/archery --package "$package" --window 270x480 "$@"
