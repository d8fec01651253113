# Sourced by the headless CI scripts (run from the source tree's top).
#   demo_setup <build dir> <game dir> [converted]
# The environment of a headless run (SDL's dummy drivers, no leak report,
# none of the game's run variables from the caller's shell), the demo game
# directory in <game dir>, and $zandrovia, the build's program by its full
# path. The demo is made by the user's own commands (scripts/run.sh): the
# build's converter writes the installation and imports it into the base
# pack; with "converted" it is copied by converted_demo instead.
demo_setup() {
  local build=$1 game=$2
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
  unset VUX_SCRIPT VUX_HEADLESS VUX_HIDDEN VUX_HEADLESS_DUMP VUX_BOT_TYPES VUX_BOT_OPINIONS VUX_PACK
  if [ "${3:-}" = converted ]; then
    converted_demo "$build" "$game"
  else
    "$build/convert_cli/vux-convert-demo" "$game" >/dev/null
    "$build/convert_cli/vux-convert-demo-exes" import "$game/installation" "$game/packs/base" >/dev/null
  fi
  zandrovia=$(realpath "$build/host/shell/Zandrovia")
}

#   converted_demo <build dir> [--harness] <game dir>
# The game directory vux-convert-demo writes (the demo's, or the harness
# installation's), copied from the build's fixture cache by vux-shared-demo:
# the test suite's conversion when it is up to date, otherwise converted
# there first. A build without that program converts with vux-convert-demo.
converted_demo() {
  local build=$1
  shift
  if [ -x "$build/convert_cli/vux-shared-demo" ]; then
    "$build/convert_cli/vux-shared-demo" "$@"
  else
    "$build/convert_cli/vux-convert-demo" "$@" >/dev/null
  fi
}
