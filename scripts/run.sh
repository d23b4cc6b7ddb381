#!/usr/bin/env bash
# Installs what is missing, builds and starts corvane. Arguments go to corvane.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
BUILD_TYPE=Release "$root/scripts/build.sh" "$root/build" -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
exec "$root/build/corvane" "$@"
