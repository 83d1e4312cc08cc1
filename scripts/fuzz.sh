#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 60).
set -e
cd "$(dirname "$0")/.."
secs="${1:-60}"
./scripts/build.sh fuzz
for f in build-fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  mkdir -p "build-fuzz/corpus/$name"
  seeds="fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name for ${secs}s"
  "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "build-fuzz/corpus/$name" $seeds
done
