#!/usr/bin/env bash
# Plays the demo headless with a built tree, as CI does after each suite:
# the harness's demo list, a recorded demo replay (exit 0), a tampered copy
# of it (exit 6), the build-tree bot on the demo scenario (exit 0), a
# script of the harness fixture families, the command families'
# (scripts/headless/families.txt), the world and object drivers'
# (scripts/headless/world_drivers.txt), the flow commands and probes, the
# breakdowns and staff, and the service drivers
# (scripts/headless/flow_and_probes.txt, staff_and_breakdowns.txt,
# service_drivers.txt), all in the demo list, then hidden on SDL's dummy
# video driver the GUI and map-mode drivers, the GUI names, actions and modes,
# the media checks and names (scripts/hidden/gui_drivers.txt, gui_names.txt,
# gui_actions.txt, gui_modes.txt, media.txt, media_names.txt; exit 0, no
# failed check) and the golden screens (scripts/hidden/golden.txt, recorded
# and then matched); last the
# fixture families over the harness installation (the demo with the keys
# they name, `vux-convert-demo --harness`): scripts/headless/harness_fixtures.txt.
# The demo is converted by the user's own commands (scripts/run.sh); the
# harness installation, which no user converts, comes from the build's
# fixture cache (scripts/lib/demo_setup.sh).
#   scripts/headless_ci.sh [build dir]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
game=$(mktemp -d)
harness=$(mktemp -d)
trap 'rm -rf "$game" "$harness"' EXIT
source scripts/lib/demo_setup.sh
demo_setup "$build" "$game"

# Runs the program headless on one file of the game directory (the demo's
# unless a third argument names another) and checks its exit code.
expect() {
  local code=$1 file=$2 dir=${3:-$game} got=0
  (cd "$dir" && "$zandrovia" --game-dir . --headless "$file" >"$file.out" 2>&1) || got=$?
  if [ "$got" != "$code" ]; then
    echo "headless $file: exit $got, expected $code" >&2
    cat "$dir/$file.out" >&2
    exit 1
  fi
  grep '^vux-sim: \(end\|PASS\|FAILED\)' "$dir/$file.out" | tail -2
}

cp scripts/headless/demo_record.txt "$game/record.txt"
cat >"$game/hash.txt" <<'SCRIPT'
seed 1
fixed-dt 0.02
boot-gameplay scenario 1
await world-loaded
world-hash
step 500
world-hash
quit
SCRIPT
# The harness fixture families built so far, each line a passing check or a
# report, over the demo resort.
cat >"$game/fixtures.txt" <<'SCRIPT'
seed 1
fixed-dt 0.02
boot-gameplay scenario 1
await world-loaded
spawn-building FASTFOOD 60 40
set-hour 6.5
expect hour 6.5
spawn-staff Cleaner
staff-direct-object Cleaner none
spawn-builder
feedback-fixture
feedback-report ci
startup-power FASTFOOD 64 40
repair-fixture
repair-report ci
managers-fixture fence
managers-state
weather-insert 3 0.5
weather-state
power-state
power-generators open
desire-dump 0
provider-force
step 500
provider-report
step 2500
desire-report
opinion-report
opinion-helpers-force 0 20
opinion-helpers-report
scripts-dump
worldparams-dump
quit
SCRIPT
cp scripts/headless/families.txt scripts/headless/world_drivers.txt scripts/headless/flow_and_probes.txt \
  scripts/headless/staff_and_breakdowns.txt scripts/headless/service_drivers.txt "$game/"
printf '%s\n' record.txt hash.txt fixtures.txt families.txt world_drivers.txt flow_and_probes.txt \
  staff_and_breakdowns.txt service_drivers.txt >"$game/demo.list"
expect 0 demo.list
expect 0 demo.replay
grep -v place-building "$game/demo.replay" >"$game/tampered.replay"
expect 6 tampered.replay
printf 'VUX-bot 1\nbot build-tree-s1\nstart scenario s1\nmax-ticks 20000\nexpect won\n' >"$game/tree.bot"
expect 0 tree.bot

# Runs the program hidden on one script (further arguments are set in its
# environment): exit 0, the script completed and no failed check among its
# lines.
hidden() {
  local file=$1 got=0 logged
  shift
  logged=$(wc -l <"$game/zandrovia.log")
  (cd "$game" && env "$@" VUX_HIDDEN=1 VUX_SCRIPT="$file" "$zandrovia" --game-dir . >"$file.out" 2>&1) || got=$?
  tail -n +"$((logged + 1))" "$game/zandrovia.log" | grep -o 'autotest: .*' >"$game/$file.log" || true
  if [ "$got" != 0 ] || grep -q '^autotest: FAILED' "$game/$file.log" || ! grep -q '^autotest: completed' "$game/$file.log"; then
    echo "hidden $file: exit $got" >&2
    cat "$game/$file.log" "$game/$file.out" >&2
    exit 1
  fi
  grep '^autotest: summary' "$game/$file.log"
}

for script in scripts/hidden/gui_drivers.txt scripts/hidden/gui_names.txt scripts/hidden/gui_actions.txt \
  scripts/hidden/gui_modes.txt scripts/hidden/media.txt scripts/hidden/media_names.txt; do
  cp "$script" "$game/"
  hidden "$(basename "$script")"
done
# Golden screens: recorded by the first run, matched by the second.
cp scripts/hidden/golden.txt "$game/"
hidden golden.txt VUX_UPDATE_GOLDEN=1
hidden golden.txt

# The fixture families over the harness installation.
converted_demo "$build" --harness "$harness"
cp scripts/headless/harness_fixtures.txt "$harness/"
expect 0 harness_fixtures.txt "$harness"
# The stage events and the harness's saves, old saves included, there too.
cp scripts/headless/stage_events.txt "$harness/"
expect 0 stage_events.txt "$harness"
