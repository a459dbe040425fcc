#!/usr/bin/env bash
# The main job, run on an already built tree (argument: the build folder).
set -euo pipefail
build=${1:-build/release}

# Until the velmorin tool exists: the base library's option demo shows its
# usage, then keeps its settings in a setup file and reads them back.
demo=$build/base/example/qvoptdemo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== qvoptdemo -help (usage, status 1)"
status=0
"$demo" -help || status=$?
[ "$status" -eq 1 ]

echo "== qvoptdemo: settings written to a setup file at exit"
"$demo" -f 22050 -speaker "Ann Lee" -nf -oparam "$work/demo.setup"
cat "$work/demo.setup"

echo "== qvoptdemo: settings read back; the command line still wins"
"$demo" -iparam "$work/demo.setup" -n 7 input.wav
