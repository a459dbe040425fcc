#!/usr/bin/env bash
# Makes the README's pictures again: the speech-like signal and its pitch x 1.5
# resynthesis drawn by velmorinpicture into docs/images/ (900 x 600). Builds
# what it needs in build/release. The picture program seeds its own analysis;
# the tool seeds its synthesis noise with its process id, so the
# resynthesis runs in a process namespace of its own, where that id is
# always 1: the same build makes the same files every time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON >/dev/null
cmake --build build/release --target velmorin speechlike velmorinpicture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/main/speechlike "$work/in.wav" 3
unshare --user --map-root-user --pid --fork \
  build/release/main/velmorin -q -pc 1.5 "$work/in.wav" "$work/pc1.5.wav"

mkdir -p docs/images
for name in in pc1.5; do
  build/release/eval/picture/velmorinpicture -w 900 -ht 600 -o "docs/images/$name.png" "$work/$name.wav"
done
ls -l docs/images
