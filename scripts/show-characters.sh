#!/bin/sh
# Shows the level characters (every skin, each worn by a role, walking, running or idling) in the window: a
# package of one scene next to the skeleton bundles from the built package. Extra arguments go to archery
# (e.g. --headless --frames 60 --screenshot roles.png). Build first.
set -e
cd "$(dirname "$0")/.."
skeletons=android/uiproject/assets/qbundles/skeletons
package=$(mktemp -d)
trap 'rm -rf "$package"' EXIT
mkdir -p "$package/resources" "$package/$skeletons"
cp tests/app/data/characters.scene.json "$package/resources/launch.scene.json"
for name in guard civilian rogue; do cp "build/package/$skeletons/$name.skeleton" "$package/$skeletons/"; done
echo '{"product.name": "Characters"}' > "$package/resources/deployment.json"
build/app/archery --package "$package" --window 480x480 "$@"
