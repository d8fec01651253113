#!/usr/bin/env bash
# Plays the same headless demo runs with a Release and a Debug build and
# compares what they print and write, byte for byte: the demo resort after
# 1,000 frames saved twice with one saved_at (the two files equal), that save
# loaded back (its world hashes), a recorded demo replay and its replay, the
# build-tree bot on the demo scenario (its end line, hash included) and a
# random chaos run with its save and reload (its end line, findings and replay),
# and a hidden GUI run on SDL's dummy video driver that opens dialogs and
# clicks a tab and the close buttons (its GUI states with their hashes, the
# canvas checks' counts and the clicked positions), the GUI and map-mode
# drivers in a hidden run (scripts/hidden/gui_drivers.txt), the media checks'
# digest lines in a hidden run (scripts/hidden/media.txt: every blit digest
# driver at its reference count, the font, image and loop-sound drivers,
# the image and MP3 checks and the contracts), and the command families' and
# the world and object drivers' headless scripts (scripts/headless/families.txt,
# scripts/headless/world_drivers.txt), played twice in each build
# with equal logs, and the fixture families over the harness installation
# (scripts/headless/harness_fixtures.txt, ending with the world's hash) and
# the stage events with the harness's saves (scripts/headless/stage_events.txt).
# Times and the game directory are left out of the printed lines.
#   scripts/determinism_check.sh [release build dir] [debug build dir]
# The Debug build dir (default build-debug) is configured when it has no
# build files; only the three programs the runs need are built in either.
# VUX_DETERMINISM_JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:-build}
debug=${2:-build-debug}
jobs=${VUX_DETERMINISM_JOBS:-4}
programs=(Zandrovia vux-convert-demo vux-convert-demo-exes)

if [ ! -f "$debug/build.ninja" ]; then
  cmake -S . -B "$debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVUX_BENCH=OFF -DVUX_WERROR=ON >/dev/null
fi
for build in "$release" "$debug"; do
  cmake --build "$build" --parallel "$jobs" --target "${programs[@]}" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
unset VUX_SCRIPT VUX_HEADLESS VUX_HIDDEN VUX_HEADLESS_DUMP VUX_BOT_TYPES VUX_BOT_OPINIONS VUX_PACK VUX_WORLD_HASH_DIR

# The lines of standard input without times and without the game directory $1.
normalize() {
  grep -v 'autotest: step breakdown' | sed -E -e "s|$1/||g" -e 's/ (ms|hash-ms|ticks-per-s|steps-per-s)=[0-9.]+//g' -e 's/ after [0-9.]+ ms,/ after/'
}

# Runs the script $2 hidden (SDL's dummy video driver) in the game directory
# $1; its own harness lines (the log is shared) go to $1/$2.log. Fails on an
# exit code other than 0 or a failed check.
hidden() {
  local game=$1 script=$2 logged code=0
  logged=$(wc -l <"$game/zandrovia.log")
  (cd "$game" && VUX_HIDDEN=1 VUX_SCRIPT="$script" "$zandrovia" --game-dir . >"$script.out" 2>&1) || code=$?
  tail -n +"$((logged + 1))" "$game/zandrovia.log" | grep -o 'autotest: .*' >"$game/$script.log" || true
  if [ "$code" != 0 ] || grep -q '^autotest: FAILED' "$game/$script.log"; then
    echo "determinism: hidden $script exited $code" >&2
    cat "$game/$script.log" "$game/$script.out" >&2
    return 1
  fi
}

# Runs the program of play's build headless on the file $2 in the game
# directory $1; fails on an exit code other than 0.
headless() {
  local dir=$1 file=$2 code=0
  (cd "$dir" && "$zandrovia" --game-dir . --headless "$file" >"$file.out" 2>&1) || code=$?
  if [ "$code" != 0 ]; then
    echo "determinism: $build: headless $file exited $code" >&2
    cat "$dir/$file.out" >&2
    return 1
  fi
}

# Plays every run with the build in $1 in the game directory $2; the lines
# to compare go to $2/lines.txt.
play() {
  local build game zandrovia
  build=$(realpath "$1")
  game=$2
  mkdir -p "$game"
  "$build/convert_cli/vux-convert-demo" "$game" >/dev/null
  "$build/convert_cli/vux-convert-demo-exes" import "$game/installation" "$game/packs/base" >/dev/null
  zandrovia="$build/host/shell/Zandrovia"
  cat >"$game/save.txt" <<'SCRIPT'
seed 1
fixed-dt 0.02
boot-gameplay scenario 1
await world-loaded
step 1000
world-hash
serial-save first.vux.save
serial-cleanup
serial-save second.vux.save
serial-cleanup
quit
SCRIPT
  cat >"$game/load.txt" <<'SCRIPT'
seed 1
fixed-dt 0.02
boot-gameplay scenario 1
await world-loaded
serial-load first.vux.save
await world-loaded
world-hash
step 200
world-hash
serial-cleanup
quit
SCRIPT
  cp scripts/headless/demo_record.txt "$game/record.txt"
  cat >"$game/gui.txt" <<'SCRIPT'
seed 1
fixed-dt 0.02
boot-gameplay scenario 1
await world-loaded
gui-canvas-check
gui-state
gui-open BuildPanel
wait 0 6
await gui-animating == 0 10000
expect gui-open-dialogs 1
gui-state BuildPanel
gui-click BuildPanel Tab 1
wait 0 6
await gui-animating == 0 10000
gui-state BuildPanel
gui-canvas-check
gui-click BuildPanel tip TIP_CLOSE
wait 0 6
await gui-entries == 0 10000
expect gui-open-dialogs 0
gui-state BuildPanel
gui-open SceneryPanel
wait 0 6
await gui-animating == 0 10000
gui-state SceneryPanel
gui-click SceneryPanel tip TIP_CLOSE
wait 0 6
await gui-entries == 0 10000
expect gui-open-dialogs 0
gui-state
gui-canvas-check
quit
SCRIPT
  printf 'save.txt\nload.txt\nrecord.txt\n' >"$game/runs.list"
  printf 'VUX-bot 1\nbot build-tree-s1\nstart scenario s1\nmax-ticks 20000\nexpect won\n' >"$game/tree.bot"
  printf 'VUX-chaos 1\nstart scenario s1\nseed 1\nmax-ticks 1200\nsave-at 600\ncheckpoint-every 250\n' >"$game/chaos.chaos"
  local file logged
  for file in runs.list demo.replay tree.bot chaos.chaos; do
    headless "$game" "$file" || return 1
    grep '^vux-sim: ' "$game/$file.out" | normalize "$game" >>"$game/lines.txt"
  done
  # The harness's verdicts and world hashes.
  grep -o 'autotest: .*' "$game/zandrovia.log" | normalize "$game" >>"$game/lines.txt"
  # The hidden GUI run appends to the same log: only its own lines are taken.
  hidden "$game" gui.txt || return 1
  # A dialog's animation runs on the clock, so the frames an await takes are left out too.
  normalize "$game" <"$game/gui.txt.log" | sed -E 's/ met after [0-9]+ frames$/ met/' >>"$game/lines.txt"
  # The GUI and map-mode drivers, hidden.
  cp scripts/hidden/gui_drivers.txt "$game/gui_drivers.txt"
  hidden "$game" gui_drivers.txt || return 1
  normalize "$game" <"$game/gui_drivers.txt.log" >>"$game/lines.txt"
  # The media checks, hidden: their digest and check lines (the music
  # stream's positions follow the audio thread and are left out).
  cp scripts/hidden/media.txt "$game/media.txt"
  hidden "$game" media.txt || return 1
  grep -E '^autotest: (blit-digest|blit-drive|image-scale-drive|image-load|mp3-scan|id3-read|call-drive|PASS|FAILED|summary)' \
    "$game/media.txt.log" | normalize "$game" >>"$game/lines.txt"
  # The command families and the world and object drivers, headless, twice:
  # the two logs alike.
  cp scripts/headless/families.txt scripts/headless/world_drivers.txt "$game/"
  printf 'families.txt\nworld_drivers.txt\n' >"$game/families.list"
  local run
  for run in 1 2; do
    logged=$(wc -l <"$game/zandrovia.log")
    headless "$game" families.list || return 1
    tail -n +"$((logged + 1))" "$game/zandrovia.log" | grep -o 'autotest: .*' | normalize "$game" >"$game/families.$run.log"
  done
  if ! cmp -s "$game/families.1.log" "$game/families.2.log"; then
    echo "determinism: $1: two runs of the families script differ" >&2
    diff "$game/families.1.log" "$game/families.2.log" | head -20 >&2 || true
    return 1
  fi
  cat "$game/families.1.log" >>"$game/lines.txt"
  # The fixture families over the harness installation, headless: their lines
  # and the world's hash at the end.
  local harness=$game-harness
  mkdir -p "$harness"
  "$build/convert_cli/vux-convert-demo" --harness "$harness" >/dev/null
  sed 's/^quit$/world-hash\nquit/' scripts/headless/harness_fixtures.txt >"$harness/harness_fixtures.txt"
  headless "$harness" harness_fixtures.txt || return 1
  grep -o 'autotest: .*' "$harness/zandrovia.log" | normalize "$harness" >>"$game/lines.txt"
  # The stage events and the harness's saves there (scripts/headless/stage_events.txt).
  logged=$(wc -l <"$harness/zandrovia.log")
  cp scripts/headless/stage_events.txt "$harness/"
  headless "$harness" stage_events.txt || return 1
  tail -n +"$((logged + 1))" "$harness/zandrovia.log" | grep -o 'autotest: .*' | normalize "$harness" >>"$game/lines.txt"
  if ! cmp -s "$game/first.vux.save" "$game/second.vux.save"; then
    echo "determinism: $1: the resort saved twice gave two files" >&2
    return 1
  fi
}

play "$release" "$work/release"
play "$debug" "$work/debug"
failed=0
for file in lines.txt first.vux.save demo.replay testlogs/chaos/chaos.replay testlogs/chaos/chaos-findings.tsv; do
  if ! cmp -s "$work/release/$file" "$work/debug/$file"; then
    echo "determinism: $file differs between $release and $debug" >&2
    diff "$work/release/$file" "$work/debug/$file" | head -40 >&2 || true
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
grep -h '^vux-sim: end ticks=.*outcome=' "$work/release/lines.txt" | tail -1
echo "determinism: $release and $debug agree: $(wc -l <"$work/release/lines.txt") lines, the save ($(wc -c <"$work/release/first.vux.save") bytes, written twice alike) and the replay"
