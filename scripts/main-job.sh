#!/usr/bin/env bash
# The main job, run on an already built tree (argument: the build folder): a
# generated speech-like signal analysed and resynthesised by the velmorin
# tool. Its files stay in <build>/main-job/. A second argument "plugins"
# ends it after the FFT plug-in listing.
set -euo pipefail
build=${1:-build/release}
# The plug-in search path takes absolute folders only.
case $build in /*) ;; *) build=$PWD/$build ;; esac
tool=$build/main/velmorin
out=$build/main-job
rm -rf "$out"
mkdir -p "$out"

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
listing=$(expect_status 0 -fftplugin list)
printf '%s\n' "$listing"
if [ -e "$build/plugins/fftw.so" ] && ! grep -q '^fftw : ' <<<"$listing"; then
  echo "main-job: velmorin -fftplugin list does not list the build's fftw plug-in" >&2
  exit 1
fi
if [ "${2:-}" = plugins ]; then exit 0; fi

echo "== a speech-like input: $out/in.wav (3 s at 16 kHz)"
"$build/main/speechlike" "$out/in.wav" 3

echo "== velmorin in.wav out.wav: analysis and resynthesis with the default engine"
expect_status 0 -time -oparam "$out/run.setup" "$out/in.wav" "$out/out.wav"

echo "== through a parameter file: in.wav -> in.vlf -> from-vlf.wav"
expect_status 0 -q -iparam "$out/run.setup" "$out/in.wav" "$out/in.vlf"
expect_status 0 -q -iparam "$out/run.setup" "$out/in.vlf" "$out/from-vlf.wav"

echo "== conversions: -gc 2 (F0 x 2, envelope x 1.26), -tc 1.5 (1.5 times as long), -pc 1.5 (F0 x 1.5)"
expect_status 0 -q -gc 2 "$out/in.wav" "$out/gc2.wav"
expect_status 0 -q -tc 1.5 "$out/in.wav" "$out/tc1.5.wav"
expect_status 0 -q -pc 1.5 "$out/in.wav" "$out/pc1.5.wav"

echo "== the other second-generation engines: -kv 8, -kv 9, -kv 1002"
for version in 8 9 1002; do
  expect_status 0 -q -kv "$version" "$out/in.wav" "$out/kv$version.wav"
done

echo "== the first-generation engines: -legacy, -lx1, -legacy -ls, -lx1 -ls -tc 1.5"
expect_status 0 -q -legacy "$out/in.wav" "$out/legacy.wav"
expect_status 0 -q -lx1 "$out/in.wav" "$out/lx1.wav"
expect_status 0 -q -legacy -ls "$out/in.wav" "$out/legacy-ls.wav"
expect_status 0 -q -lx1 -ls -tc 1.5 "$out/in.wav" "$out/lx1-ls-tc1.5.wav"

# The engine API's example programs on the same input; every message goes to
# standard error, and a run ends with status 0 only once its output is
# written (1 after the line that names what failed), which the shell's
# exit on error stops at; each run must also leave its output.
demo=$build/velmorinLib/example
run_demo() {
  local output=${*: -1}
  "$demo/$@"
  if [ ! -s "$output" ]; then
    echo "main-job: $* left no $output" >&2
    exit 1
  fi
}

echo "== the engine API's examples: demok, demoasync2k, demowritek then demoreadk, demomorphk (in.wav with gc2.wav)"
run_demo demok "$out/in.wav" "$out/demok.wav"
run_demo demoasync2k "$out/in.wav" "$out/demoasync2k.wav"
run_demo demowritek "$out/in.wav" "$out/demowritek.vlf"
run_demo demoreadk "$out/demowritek.vlf" "$out/demoreadk.wav"
run_demo demomorphk "$out/in.wav" "$out/gc2.wav" "$out/demomorphk.wav"

# What the engine sees in the input, its copy synthesis and its pitch x 1.5
# output (analysed again by the default engine), and in the parameter file.
echo "== pictures: in.png, out.png, pc1.5.png, in-vlf.png (spectrogram, F0 contour, aperiodicity)"
for name in in out pc1.5; do
  "$build/eval/picture/velmorinpicture" -o "$out/$name.png" "$out/$name.wav"
done
"$build/eval/picture/velmorinpicture" -o "$out/in-vlf.png" "$out/in.vlf"

echo "== main-job: outputs in $out"
ls -l "$out"
