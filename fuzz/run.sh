#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined sanitizers) and
# runs one for a bounded time: fuzz/run.sh NAME [SECONDS=60]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
NAME="${1:?usage: fuzz/run.sh NAME [SECONDS]}"
SECONDS_TO_RUN="${2:-60}"
BUILD="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELKO_BUILD_FUZZERS=ON -DZELKO_BUILD_TESTS=OFF -DZELKO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "$NAME"
CORPUS="$BUILD/corpus/$NAME"
mkdir -p "$CORPUS"
SEEDS="$ROOT/fuzz/seeds/$NAME"
[ -d "$SEEDS" ] && cp -n "$SEEDS"/* "$CORPUS"/ 2>/dev/null || true
exec "$(find "$BUILD/fuzz" -type f -name "$NAME" -perm -u+x | head -1)" \
  -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 "$CORPUS"
