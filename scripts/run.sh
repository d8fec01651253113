#!/usr/bin/env bash
# Installs the dependencies, builds the engine and its programs, writes the
# synthetic demo installation, imports it with vux-convert (the demo
# executable's digest as the supported-executables data) and starts the game
# on that pack: in a window when a display is there (DISPLAY or
# WAYLAND_DISPLAY), otherwise a hidden demo run that plays the demo scenario
# for a fixed number of frames and prints one line of result.
# Real use: vux-convert import <your Mirtavale folder or CD> <game dir>/packs/base
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VUX_BUILD_DIR:-build}
bash scripts/configure.sh "$build"
# Only the programs this script runs; scripts/test.sh builds the rest.
cmake --build "$build" --parallel "$(nproc)" \
  --target Zandrovia vux-demo-run vux-convert vux-convert-demo vux-convert-demo-exes

demo="$build/demo"
echo
echo "== demo installation (synthetic, no copy of the game needed)"
"$build/convert_cli/vux-convert-demo" "$demo"
# vux-convert-demo-exes is vux-convert built with the demo executable's digest
# as its supported executable.
echo
echo "== vux-convert import $demo/installation $demo/packs/base"
"$build/convert_cli/vux-convert-demo-exes" import "$demo/installation" "$demo/packs/base"

echo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== the game in a window on $demo (packs/base)"
  "$build/host/shell/Zandrovia" --game-dir "$demo" --keep-saves || echo "the game ended with exit code $?"
else
  echo "== no display: a hidden demo run on $demo (packs/base)"
  SDL_AUDIODRIVER=dummy "$build/host/shell/vux-demo-run" "$demo" || echo "the demo run ended with exit code $?"
fi

echo
echo "vux-convert is $build/convert_cli/vux-convert; convert your own copy with:"
echo "  $build/convert_cli/vux-convert import <your Mirtavale folder or CD> <game dir>/packs/base"
