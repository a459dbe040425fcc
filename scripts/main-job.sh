#!/usr/bin/env bash
# The main job, run on an already built tree (argument: the build folder).
set -euo pipefail
build=${1:-build/release}
echo "Built in $build; no program runs yet."
