#!/usr/bin/env bash
# The chaos campaign on the demo scenario, as CI runs it after each suite:
# random chaos with seeds 1 to 8 (3,000 ticks, saved at 1,500, checkpoints
# every 250), 21 (6,000 ticks, saved at 3,000), 7 and 25 (saved once the
# builders finished buildings placed at several turns), each tricky family once
# (15,000 ticks, three demo days at 0.02 s and speed 2, saved at 7,500; the
# construction probe turns kinds of several footprints), and four
# buildings placed at the four turns, saved once built and while half still
# go up. Every run must end "reload=match", "rejected-changed=0" and with
# exit 0. The runs go side by side, each in a game directory of its own
# (the game refuses a second instance on one); the run files and their
# findings, replays and saves are kept in
# $VUX_CHAOS_KEEP when it is set, so that a failure is one command to repeat.
# The demo comes from the build's fixture cache (scripts/lib/demo_setup.sh);
# scripts/headless_ci.sh plays one converted by the user's own commands.
#   scripts/chaos_ci.sh [build dir]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/lib/demo_setup.sh
demo_setup "$build" "$work/demo" converted
start=$(date +%s)

# Plays run file $1 (text $2, and the replay $3 it feeds from, when given,
# as $1.in.replay) in a copy of the demo; its exit code goes to $1.code.
play() {
  local game="$work/$1"
  cp -r "$work/demo" "$game"
  printf '%s' "$2" >"$game/$1.chaos"
  if [ -n "${3:-}" ]; then printf '%s' "$3" >"$game/$1.in.replay"; fi
  local code=0
  (cd "$game" && "$zandrovia" --game-dir . --headless "$1.chaos" >"$1.out" 2>&1) || code=$?
  echo "$code" >"$game/$1.code"
}

runs=()
for seed in 1 2 3 4 5 6 7 8; do
  runs+=("random$seed")
  play "random$seed" "VUX-chaos 1
start scenario s1
seed $seed
max-ticks 3000
save-at 1500
checkpoint-every 250
mode random
" &
done
# Seed 21 demolishes the wharf early; the guests who leave afterwards wait
# for a wharf that is gone.
runs+=("random21")
play "random21" "VUX-chaos 1
start scenario s1
seed 21
max-ticks 6000
save-at 3000
checkpoint-every 250
mode random
" &
# Seeds 7 and 25 play long enough for the builders to finish buildings the
# bot placed at several turns (seed 7 three by tick 8,000, seed 25 two by
# 6,000), and save after that; over 3,000 ticks no random seed finishes one.
for run in "7 8500 8000" "25 6500 6000"; do
  read -r seed ticks at <<<"$run"
  runs+=("built$seed")
  play "built$seed" "VUX-chaos 1
start scenario s1
seed $seed
max-ticks $ticks
save-at $at
checkpoint-every 500
mode random
" &
done
for family in scenery-sale accommodation-asleep accommodation-away construction; do
  runs+=("$family")
  play "$family" "VUX-chaos 1
start scenario s1
max-ticks 15000
save-at 7500
mode tricky $family
" &
done
# Buildings of four footprints placed at the four turns, built by the
# resort's builder, saved once all stand (13,000 ticks) and saved while half
# still go up (6,000): the save and the reload keep every turn.
turns="VUX-replay 1
start scenario s1
seed 1
fixed-dt 0.02
hash-schema 3
@10 set-game-speed level=2
@10 place-building key=FASTFOOD x=50 y=50 dir=3
@10 place-building key=GENSTORE x=56 y=50 dir=1
@10 place-building key=ICESTALL x=62 y=50 dir=2
@10 place-building key=LOO x=56 y=62 dir=0
end 12
"
for at in 13000 6000; do
  runs+=("turns$at")
  play "turns$at" "VUX-chaos 1
start scenario s1
max-ticks 16000
save-at $at
checkpoint-every 500
commands turns$at.in.replay
" "$turns" &
done
wait

failed=0
for name in "${runs[@]}"; do
  game="$work/$name"
  end=$(grep '^vux-sim: end ' "$game/$name.out" || true)
  echo "chaos $name: exit $(cat "$game/$name.code") ${end#vux-sim: }"
  if [ "$(cat "$game/$name.code")" != 0 ] || [[ "$end" != *" rejected-changed=0 reload=match "* ]]; then
    grep -v '^vux-sim: FINDING' "$game/$name.out" | tail -15 >&2
    failed=1
  fi
  if [ -n "${VUX_CHAOS_KEEP:-}" ]; then
    mkdir -p "$VUX_CHAOS_KEEP/$name"
    cp -r "$game/$name.chaos" "$game/$name.out" "$game/testlogs/chaos/." "$VUX_CHAOS_KEEP/$name/" 2>/dev/null || true
  fi
done
echo "chaos campaign: ${#runs[@]} runs in $(($(date +%s) - start)) s"
exit "$failed"
