#!/bin/sh
# Builds the game and runs it: in a window when a display is there, else headless.
# Extra arguments go to the game, e.g. ./scripts/play.sh --headless --frames 600
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh default
exec ./build/app/archery "$@"
