#!/usr/bin/env bash
# The chaos campaign on the demo scenario, as CI runs it after each suite:
# random chaos with seeds 1 to 8 (3,000 ticks, saved at 1,500, checkpoints
# every 250) and each tricky family once (15,000 ticks, three demo days at
# 0.02 s and speed 2, saved at 7,500). Every run must end "reload=match",
# "rejected-changed=0" and with exit 0. The runs go side by side, each in a
# game directory of its own (the game refuses a second instance on one);
# the run files and their findings, replays and saves are kept in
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

# Plays run file $1 (text $2) in a copy of the demo; its exit code goes to $1.code.
play() {
  local game="$work/$1"
  cp -r "$work/demo" "$game"
  printf '%s' "$2" >"$game/$1.chaos"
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
for family in scenery-sale accommodation-asleep accommodation-away construction; do
  runs+=("$family")
  play "$family" "VUX-chaos 1
start scenario s1
max-ticks 15000
save-at 7500
mode tricky $family
" &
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
