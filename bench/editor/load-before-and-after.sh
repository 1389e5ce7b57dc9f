#!/usr/bin/env bash
# Builds bench_instrument_load at an earlier commit (default: the first commit
# that has it, where the map still held its own zones) in a temporary worktree,
# then runs this tree's benchmark with that build's map load beside its own.
#
#   bench/editor/load-before-and-after.sh [COMMIT] [benchmark arguments...]
set -euo pipefail
cd "$(dirname "$0")/../.."
before_commit=${1:-$(git log --diff-filter=A --format=%H -- bench/editor/InstrumentLoadBench.cpp | tail -1)}
shift || true
scratch=$(mktemp -d /tmp/zelvomap-load-before.XXXXXX)
trap 'git worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
git worktree add --detach "$scratch/tree" "$before_commit" >/dev/null
cmake -S "$scratch/tree" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$scratch/build" --target bench_instrument_load
cmake --build build --target bench_instrument_load
build/bench/bench_instrument_load --before "$scratch/build/bench/bench_instrument_load" "$@"
