#!/usr/bin/env bash
# Installs the dependencies, builds the engine and its programs, writes the
# synthetic demo installation, converts it into a pack through the converter
# library, and starts the game program's start-up on that pack.
# Real use: vux-convert import <your Mirtavale folder or CD> <game dir>/packs/base
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VUX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"

demo="$build/demo"
echo
echo "== demo import (synthetic installation, no copy of the game needed)"
"$build/convert_cli/vux-convert-demo" "$demo"

echo
echo "== the game program's start-up on $demo (packs/base)"
if SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/host/shell/Zandrovia" --game-dir "$demo" --keep-saves \
    --no-entry; then
  :
else
  echo "the game program did not start on the demo pack (exit $?)"
fi

echo
echo "vux-convert is $build/convert_cli/vux-convert; convert your own copy with:"
echo "  $build/convert_cli/vux-convert import <your Mirtavale folder or CD> <game dir>/packs/base"
