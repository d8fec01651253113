#!/usr/bin/env bash
# Installs the dependencies and builds the programs. The game and vux-convert
# do not exist yet: this builds the libraries they will be made of.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VUX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"
echo "Built the engine libraries in $build/. The programs (zandrovia, vux-convert) are not written yet."
