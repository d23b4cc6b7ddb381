#!/usr/bin/env bash
# Configures and builds into the folder given (default build/); extra arguments go to cmake.
# CORVANE_JOBS limits the parallel compile jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
# Paths relative to the tree, so a fresh clone hits the cache that an earlier one filled.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$dir" -j"${CORVANE_JOBS:-$(nproc)}"
