#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 60).
# fuzz/<name>.options holds a fuzzer's own libFuzzer options, one a line ("#" starts a comment).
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
  options=""
  [ -f "fuzz/$name.options" ] && options=$(grep -v '^#' "fuzz/$name.options" | tr '\n' ' ')
  echo "== $name for ${secs}s $options"
  # shellcheck disable=SC2086 # the options are separate words
  "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 $options "build-fuzz/corpus/$name" $seeds
done
