#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (the GTK back end's tests on an X server of
# their own, scripts/gtk-tests.sh), the threaded tests again under
# ThreadSanitizer, the WAV, parameter-file, setup-file, -syn and BMP input
# readers, the image layer, the pictures of parameter files, the kanji
# converter, the Susie picture conversion and the drawing routines under their
# fuzzers for a bounded time, and one optimised build of the programs, the
# benchmarks and the tests (compiled and linked, not run), installed and used
# as an application developer would: warnings are errors in every build type,
# and the optimiser warns about code that the debug builds never look at.
#
# The builds share nothing, so a build runs beside a stage that keeps one
# processor busy (the GTK tests, the fuzzers) on the other processors; its
# output is shown whole when it ends. Every stage prints the time it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# The processors a build beside a one-processor stage takes.
side_jobs=$((jobs > 1 ? jobs - 1 : 1))

# minutes:seconds since a moment of $SECONDS.
since() {
  local s=$((SECONDS - $1))
  printf '%d:%02d' $((s / 60)) $((s % 60))
}

# stage <title>: ends the stage that runs, printing its time, and starts the next.
stage_title=""
stage_start=$SECONDS
stage() {
  [ -z "$stage_title" ] || echo "== $(since "$stage_start") $stage_title"
  stage_title=$1
  stage_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

# beside <name> <title> <command...>: runs a stage in the background, in a
# process group of its own (so that it can be stopped whole), its output in
# build/<name>.log; joined <name> waits for it, shows its output and its
# time, and ends the run when it failed. A run that ends early stops the
# stages still running beside it.
declare -A beside_pid beside_start beside_title
beside() {
  local name=$1 title=$2
  shift 2
  mkdir -p build
  echo "== $title: beside the stages that follow"
  set -m
  "$@" </dev/null >"build/$name.log" 2>&1 &
  beside_pid[$name]=$!
  set +m
  beside_start[$name]=$SECONDS
  beside_title[$name]=$title
}
joined() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  unset "beside_pid[$name]"
  echo "== ${beside_title[$name]} (its output)"
  cat "build/$name.log"
  echo "== $(since "${beside_start[$name]}") ${beside_title[$name]}"
  if [ "$status" -ne 0 ]; then
    echo "test: ${beside_title[$name]} failed (status $status)" >&2
    exit "$status"
  fi
}
stop_beside() {
  local pid
  for pid in "${beside_pid[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}
trap stop_beside EXIT

run_start=$SECONDS

# The sanitizer builds keep line tables only (-g1): their reports name the
# file and line of every frame, and the full debug information of -g, which
# changes no generated code, takes a quarter of the compile's time.
sanitized_flags="-O1 -g1"

stage "include layering"
python3 scripts/check-layers.py

stage "build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="$sanitized_flags" -DQV_SANITIZE=address,undefined >/dev/null
cmake --build build/asan

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The GTK back end's tests (label "gtk") need a display: they run below, on
# one of their own.
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE '^gtk$'

build_tsan() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="$sanitized_flags" -DQV_SANITIZE=thread -DQV_THREAD_TESTS_ONLY=ON >/dev/null
  cmake --build build/tsan -j "$side_jobs"
}
threaded=false
if find tests -name '*_thread_test.cpp' | grep -q .; then
  threaded=true
  beside tsan "build under ThreadSanitizer" build_tsan
fi

stage "the GTK back end under Xvfb (AddressSanitizer build, one test at a time)"
bash scripts/gtk-tests.sh build/asan

if $threaded; then
  stage ""
  joined tsan
  stage "threaded tests under ThreadSanitizer"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L thread
fi

stage "fuzzer build of every reader of outside input (the WAV, parameter-file (also through the engine API), setup-file, -syn and BMP readers, the image layer, the pictures of parameter files, the kanji converter, the hand-over decoder, the Susie picture conversion, the drawing routines and the PostScript string writer; clang)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$sanitized_flags" -DQV_SANITIZE=address,undefined -DQV_FUZZ=ON >/dev/null
# Target fuzz_<name> with its seeds in tests/fuzz/<name less "_reader">_corpus.
fuzz_targets=(wav_reader vlf_reader api_vlf_reader vlf_picture setup_reader syn_reader kanji hand_over bmp_reader image_layer susie_picture draw_shapes ps_string)
cmake --build build/fuzz --target "${fuzz_targets[@]/#/fuzz_}"

build_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON >/dev/null
  cmake --build build/release -j "$side_jobs"
}
beside release "optimised build of the programs, the benchmarks and the tests (the tests built, not run)" build_release

stage "fuzzing each reader for a bounded time, one at a time"
for name in "${fuzz_targets[@]}"; do
  corpus=${name%_reader}_corpus
  mkdir -p "build/fuzz/$corpus"
  # New inputs go to the build's own corpus; the seeds in the source stay as they are.
  "build/fuzz/tests/fuzz/fuzz_$name" -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
    "build/fuzz/$corpus" "tests/fuzz/$corpus"
done

stage ""
joined release

stage "the optimised build installed into a temporary prefix and used from there (pkg-config, find_package, the tool, the examples)"
bash scripts/install-test.sh build/release

# The full 3 s: on shorter signals the noise excitation moves the level too
# close to its bound from run to run.
stage "quality of the velmorin program on the speech-like signal (level, distances, conversions)"
build/release/eval/velmorineval -check

stage ""
echo "== $(since "$run_start") in all"
