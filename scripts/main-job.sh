#!/usr/bin/env bash
# The main job, run on an already built tree (argument: the build folder).
set -euo pipefail
build=${1:-build/release}
tool=$build/main/velmorin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the tool and insists on the status it must end with.
expect_status() {
  local want=$1 status=0
  shift
  "$tool" "$@" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "main-job: velmorin $* ended with status $status, expected $want" >&2
    exit 1
  fi
}

echo "== velmorin -help (banner and usage, status 1)"
expect_status 1 -help

# The plug-in libraries of the build (the "fftw" FFT plug-in among them).
export QV_PLUGIN_PATH=$build/plugins

echo "== velmorin -fftplugin list (FFT plug-ins on the plug-in path, status 0)"
expect_status 0 -fftplugin list

# The analysis and synthesis road is not in this version: a run ends after
# its set-up (status 1), keeping its settings in the output setup file.
echo "== velmorin: set-up of a run, settings written to a setup file"
expect_status 1 -shift 5.0 -nf -oparam "$work/run.setup" input.wav output.wav
head -n 8 "$work/run.setup"

echo "== velmorin: settings read back; the command line still wins"
expect_status 1 -iparam "$work/run.setup" -shift 2.0 -oparam "$work/again.setup" input.wav output.wav
grep -E '^(shift|no_fractional) ' "$work/again.setup"
