#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (the GTK back end's tests on an X server of
# their own, scripts/gtk-tests.sh), the threaded tests again under
# ThreadSanitizer, the WAV, parameter-file, setup-file, -syn and BMP input
# readers, the image layer, the pictures of parameter files, the kanji
# converter, the Susie picture conversion and the drawing routines under their
# fuzzers for a bounded time, an optimised build of the programs and
# benchmarks, that build installed and used as an application developer
# would, and an optimised build of the tests (compiled and linked, not run):
# warnings are errors in every build type, and the optimiser warns about code
# that the debug builds never look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== include layering"
python3 scripts/check-layers.py

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_SANITIZE=address,undefined >/dev/null
cmake --build build/asan
# The GTK back end's tests (label "gtk") need a display: they run below, on
# one of their own.
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE '^gtk$'

echo "== the GTK back end under Xvfb (AddressSanitizer build, one test at a time)"
bash scripts/gtk-tests.sh build/asan

if find tests -name '*_thread_test.cpp' | grep -q .; then
  echo "== threaded tests under ThreadSanitizer"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_SANITIZE=thread -DQV_THREAD_TESTS_ONLY=ON >/dev/null
  cmake --build build/tsan
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L thread
fi

echo "== fuzzing every reader of outside input (the WAV, parameter-file (also through the engine API), setup-file, -syn and BMP readers, the image layer, the pictures of parameter files, the kanji converter, the hand-over decoder, the Susie picture conversion, the drawing routines and the PostScript string writer) for a bounded time each (clang)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQV_SANITIZE=address,undefined -DQV_FUZZ=ON >/dev/null
# Target fuzz_<name> with its seeds in tests/fuzz/<name less "_reader">_corpus.
fuzz_targets=(wav_reader vlf_reader api_vlf_reader vlf_picture setup_reader syn_reader kanji hand_over bmp_reader image_layer susie_picture draw_shapes ps_string)
cmake --build build/fuzz --target "${fuzz_targets[@]/#/fuzz_}"
for name in "${fuzz_targets[@]}"; do
  corpus=${name%_reader}_corpus
  mkdir -p "build/fuzz/$corpus"
  # New inputs go to the build's own corpus; the seeds in the source stay as they are.
  "build/fuzz/tests/fuzz/fuzz_$name" -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
    "build/fuzz/$corpus" "tests/fuzz/$corpus"
done

echo "== optimised build of the programs and benchmarks"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON >/dev/null
cmake --build build/release

echo "== the optimised build installed into a temporary prefix and used from there (pkg-config, find_package, the tool, the examples)"
bash scripts/install-test.sh build/release

echo "== optimised build of the tests (built, not run)"
cmake -S . -B build/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON >/dev/null
cmake --build build/release-tests

# The full 3 s: on shorter signals the noise excitation moves the level too
# close to its bound from run to run.
echo "== quality of the velmorin program on the speech-like signal (level, distances, conversions)"
build/release/eval/velmorineval -check
