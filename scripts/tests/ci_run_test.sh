#!/usr/bin/env bash
# .ci/run's order and failure paths, played by stand-in steps (no build): a
# copy of .ci/run in a scratch tree whose scripts/ holds stubs of test.sh,
# headless_ci.sh and chaos_ci.sh. Each stub prints "output of <step>" and
# does what the case's plan says: fail with a code, hang (with a child
# process, as a build does), or fail once another step has started.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
failures=0

# Ends the stubs a failed case may have left behind (by the pids they wrote,
# and only while the pid is still one of this case's: pids are reused).
stop_leftovers() {
  local file pid
  for file in "$scratch"/case/pid.*; do
    [ -e "$file" ] || continue
    pid=$(cat "$file")
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "CI_CASE_DIR=$scratch/case"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}
trap 'stop_leftovers; rm -rf "$scratch"' EXIT

mkdir -p "$scratch/tree/.ci" "$scratch/tree/scripts"
cp "$source_dir/.ci/run" "$scratch/tree/.ci/run"
stub() {  # <file> <how the step's key is made from its arguments>
  cat >"$scratch/tree/scripts/$1" <<STUB
#!/usr/bin/env bash
$2
exec bash "$scratch/step" "\$key"
STUB
}
# shellcheck disable=SC2016 # expanded by the stubs
{
  stub test.sh 'key=${VUX_TEST_PHASE:-all}${1:+-asan}'
  stub headless_ci.sh 'key=headless-$1'
  stub chaos_ci.sh 'key=chaos-$1'
}
cat >"$scratch/step" <<'STEP'
#!/usr/bin/env bash
key=$1
dir=$CI_CASE_DIR
echo $$ >"$dir/pid.$key.new" && mv "$dir/pid.$key.new" "$dir/pid.$key"
echo "output of $key"
if [ -n "${VUX_SANITIZE_LABEL:-}" ]; then echo "$key: label $VUX_SANITIZE_LABEL"; fi
echo "$key: benchmarks ${VUX_BENCH:-unset}"
read -r action arg code < <(awk -v k="$key" '$1 == k { print $2, $3, $4 }' "$dir/plan")
case "${action:-}" in
  fail) exit "$arg" ;;
  hang)
    sleep 30 &
    echo $! >"$dir/pid.$key.child"
    wait
    ;;
  fail-while)  # fails once step `arg` has started
    for _ in $(seq 400); do
      [ -e "$dir/pid.$arg" ] && exit "$code"
      sleep 0.05
    done
    echo "step $arg never started"
    exit 99
    ;;
esac
exit 0
STEP

# Gone, or a zombie nobody reaped yet.
gone() {
  local state
  state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null || true)
  [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL [$case_name]: $what"
    failures=$((failures + 1))
  fi
}

# Runs .ci/run with `plan` (lines "<step> <action> [arg] [code]"), on the
# CPUs a third argument lists (taskset -c).
run_case() {
  case_name=$1
  stop_leftovers
  rm -rf "$scratch/case"
  mkdir "$scratch/case"
  printf '%s\n' "$2" >"$scratch/case/plan"
  rc=0
  local on=()
  if [ -n "${3:-}" ]; then on=(taskset -c "$3"); fi
  CI_CASE_DIR="$scratch/case" timeout 60 "${on[@]}" bash "$scratch/tree/.ci/run" >"$scratch/case/out" 2>&1 || rc=$?
}

has() { grep -qxF -- "$1" "$scratch/case/out"; }
# The summary's line of a step: its name, wall and CPU seconds, then `rest`.
has_label() { grep -q label "$scratch/case/out"; }
last_line_is_the_runs() { tail -1 "$scratch/case/out" | grep -qE "^[.]ci/run +wall .* on $1 cores$"; }
summary_line() { grep -qxE -- "$1 +wall +[0-9]+\.[0-9] s +CPU +[0-9]+\.[0-9] s +$2" "$scratch/case/out"; }
started() { [ -e "$scratch/case/pid.$1" ]; }
# The steps' processes (and a hanging step's child) end with the run.
ended() {
  local file pid
  for file in "$scratch/case/pid.$1" "$scratch/case/pid.$1.child"; do
    [ -e "$file" ] || continue
    pid=$(cat "$file")
    for _ in $(seq 100); do
      gone "$pid" && break
      sleep 0.05
    done
    gone "$pid" || return 1
  done
}
# The lines appear in the output in this order.
in_order() {
  local line at=0 n
  for line in "$@"; do
    n=$(tail -n "+$((at + 1))" "$scratch/case/out" | grep -nxF -m1 -- "$line" | cut -d: -f1) || return 1
    at=$((at + n))
  done
}
show() {
  echo "--- output of .ci/run [$case_name], exit $rc:"
  cat "$scratch/case/out"
}

run_case "every step passes" ""
check "exit 0" [ "$rc" = 0 ]
check "every step's output in order" in_order "output of build" "output of suite" "output of build-asan" \
  "output of suite-asan" "== scripts/headless_ci.sh build: exit 0" "output of headless-build" \
  "== scripts/headless_ci.sh build-asan: exit 0" "output of headless-build-asan" \
  "== scripts/chaos_ci.sh build: exit 0" "output of chaos-build" \
  "== scripts/chaos_ci.sh build-asan: exit 0" "output of chaos-build-asan"
# The scope follows the machine's cores (one core is the case below).
if [ "$(nproc)" -ge 4 ]; then
  check "the whole suite under the sanitizers" has "== under the sanitizers: the whole suite, the headless and chaos runs ($(nproc) cores)"
  check "no label" eval '! has_label'
  check "the benchmarks built" in_order "== benchmarks: built, not run ($(nproc) cores)" "build: benchmarks ON"
else
  check "the labelled tests under the sanitizers" has "== under the sanitizers: the tests labelled outside-data (the readers of outside data, the save and load paths), the headless and chaos runs ($(nproc) cores; the whole suite from 4)"
  check "no benchmarks" in_order "== benchmarks: not built ($(nproc) cores; built from 4)" "build: benchmarks OFF"
fi
check "the summary after every step's output" in_order "output of chaos-build-asan" \
  "== steps: wall time, CPU time (user + system), exit code"
for step in "Release build" "Release suite" "sanitizer build" "sanitizer suite" "scripts/headless_ci.sh build" \
  "scripts/chaos_ci.sh build" "scripts/headless_ci.sh build-asan" "scripts/chaos_ci.sh build-asan"; do
  check "the summary line of $step" summary_line "$step" "exit 0"
done
check "the whole run's line last" last_line_is_the_runs "$(nproc)"
[ "$failures" = 0 ] || show

before=$failures
run_case "on one core" "" 0
check "exit 0" [ "$rc" = 0 ]
check "the scope said" has "== under the sanitizers: the tests labelled outside-data (the readers of outside data, the save and load paths), the headless and chaos runs (1 cores; the whole suite from 4)"
check "the sanitizer build and suite get the label" in_order "build-asan: label outside-data" \
  "suite-asan: label outside-data"
check "the benchmarks left out" in_order "== benchmarks: not built (1 cores; built from 4)" "build: benchmarks OFF"
[ "$failures" = "$before" ] || show

before=$failures
run_case "the Release build fails" "build fail 2"
check "its exit code" [ "$rc" = 2 ]
check "its output" has "output of build"
check "nothing else starts" eval '! started build-asan && ! started suite'
check "its summary line" summary_line "Release build" "exit 2"
check "the others' lines" has "Release suite                        not run to its end"
[ "$failures" = "$before" ] || show

before=$failures
run_case "the Release suite fails while the sanitizer build runs" "build-asan hang
suite fail-while build-asan 5"
check "the suite's exit code" [ "$rc" = 5 ]
check "the suite's output" has "output of suite"
check "the sanitizer build and its child stopped" ended build-asan
check "no later step starts" eval '! started headless-build && ! started suite-asan'
[ "$failures" = "$before" ] || show

before=$failures
run_case "the sanitizer build fails while a Release headless step runs" "headless-build hang
build-asan fail-while headless-build 3"
check "the build's exit code" [ "$rc" = 3 ]
check "the build's output and code" in_order "output of build-asan" "== the sanitizer build: exit 3"
check "the running headless step and its child stopped" ended headless-build
check "the sanitizer suite does not start" eval '! started suite-asan'
[ "$failures" = "$before" ] || show

before=$failures
run_case "a background step fails" "chaos-build fail 7"
check "exit 1" [ "$rc" = 1 ]
check "the step's code and output" in_order "== scripts/chaos_ci.sh build: exit 7" "output of chaos-build"
check "the other steps still shown" in_order "== scripts/headless_ci.sh build-asan: exit 0" \
  "== scripts/chaos_ci.sh build-asan: exit 0"
[ "$failures" = "$before" ] || show

before=$failures
run_case "the sanitizer suite fails" "suite-asan fail 4"
check "exit 1" [ "$rc" = 1 ]
check "the background steps shown, then the suite's code" in_order "== scripts/headless_ci.sh build: exit 0" \
  "== scripts/chaos_ci.sh build-asan: exit 0" "== the sanitizer suite: exit 4"
[ "$failures" = "$before" ] || show

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all cases pass"
