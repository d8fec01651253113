#!/usr/bin/env bash
# Installs the dependencies, checks the layer order, builds everything and runs
# the whole test suite.
#   scripts/test.sh             g++ Release build in build/
#   scripts/test.sh --sanitize  clang build with AddressSanitizer and UBSan in build-asan/
# VUX_TEST_PHASE=build stops after the build, VUX_TEST_PHASE=suite runs only
# the suite of a build made so (.ci/run plays other steps between the two).
# With --sanitize, VUX_SANITIZE_LABEL=<label> builds only the target of that
# name (the programs of the tests so labelled and those the headless CI
# scripts run) and runs only the tests with the label (.ci/run on a small
# machine: outside-data).
set -euo pipefail
cd "$(dirname "$0")/.."
phase=${VUX_TEST_PHASE:-all}
label=
if [ "${1:-}" = "--sanitize" ]; then
  build=${VUX_BUILD_DIR:-build-asan}
  label=${VUX_SANITIZE_LABEL:-}
else
  build=${VUX_BUILD_DIR:-build}
fi
targets=()
tests=()
if [ -n "$label" ]; then
  targets=(--target "$label")
  tests=(--label-regex "^$label\$")
fi
if [ "$phase" != suite ]; then
  bash scripts/install-deps.sh
  # No folder may include or link one above it in the layer order.
  python3 scripts/check_layers.py
  if [ "${1:-}" = "--sanitize" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVUX_SANITIZE=ON -DVUX_BENCH=OFF -DVUX_WERROR=ON
  else
    bash scripts/configure.sh "$build"
    # The test files compiled together in one unit must not clash: checked
    # here in seconds with clang, also for a build configured to compile them
    # one by one (CI skips it: its builds compile those very units next).
    if [ "${VUX_SKIP_UNITY_CHECK:-0}" != 1 ]; then
      python3 scripts/check_unity_units.py "$build"
    fi
  fi
  # A cache miss compiles once: ccache takes the included files from the
  # compiler's dependency file instead of running the preprocessor first (a
  # build on a clean machine is all misses). Hits are found as before.
  export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
fi
if [ "$phase" != build ]; then
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 "${tests[@]}"
fi
