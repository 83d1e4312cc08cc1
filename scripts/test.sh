#!/bin/sh
# Builds and runs every test (preset "default" unless one is given, e.g. asan).
set -e
cd "$(dirname "$0")/.."
preset="${1:-default}"
./scripts/build.sh "$preset"
ctest --preset "$preset"
