#!/usr/bin/env bash
# Configures the Release build in the given directory (build/ by default).
# scripts/run.sh and scripts/test.sh both configure through here, so the
# second of them finds the first one's build up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "${1:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVUX_WERROR=ON
