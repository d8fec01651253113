# Sourced by the headless CI scripts (run from the source tree's top).
#   demo_setup <build dir> <game dir>
# The environment of a headless run (SDL's dummy drivers, no leak report,
# none of the game's run variables from the caller's shell), the demo
# installation written into <game dir> by the build's converter and imported
# into its base pack, and $zandrovia, the build's program by its full path.
demo_setup() {
  local build=$1 game=$2
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
  unset VUX_SCRIPT VUX_HEADLESS VUX_HIDDEN VUX_HEADLESS_DUMP VUX_BOT_TYPES VUX_BOT_OPINIONS VUX_PACK
  "$build/convert_cli/vux-convert-demo" "$game" >/dev/null
  "$build/convert_cli/vux-convert-demo-exes" import "$game/installation" "$game/packs/base" >/dev/null
  zandrovia=$(realpath "$build/host/shell/Zandrovia")
}
