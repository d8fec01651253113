#!/usr/bin/env bash
# Configures the Release build in the given directory (build/ by default).
# scripts/run.sh and scripts/test.sh both configure through here, so the
# second of them finds the first one's build up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
# VUX_BENCH=OFF leaves the benchmark programs out (.ci/run on a small machine).
cmake -S . -B "${1:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVUX_WERROR=ON -DVUX_BENCH="${VUX_BENCH:-ON}"
