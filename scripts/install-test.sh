#!/usr/bin/env bash
# Installs a built tree (argument: the build folder, a Release build) into a
# temporary prefix and uses it as an application developer would, with
# nothing of the source or build tree: a C11 program through pkg-config (and
# the README's first program) and a C++ program through
# find_package(Velmorin), each with the shared and
# the static library, the installed tool and its FFT plug-in without
# QV_PLUGIN_PATH, the installed picture program, the installed examples
# project, the shared library's exported names, the manual page, and a
# DESTDIR-staged tree moved elsewhere. Every temporary file goes when the script ends.
set -euo pipefail
build=$(realpath "${1:-build/release}")
source_dir=$(realpath "$(dirname "$0")/..")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
work=$tmp/work
mkdir -p "$work" "$tmp/home" "$tmp/no-plugins"

# No plug-in path and no plug-ins of the user's own: whatever is found comes
# from the installed tree. The applications get a search path that holds
# nothing, so audio must come from the WAV plug-ins linked into the library.
unset QV_PLUGIN_PATH
export HOME=$tmp/home
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
unset PKG_CONFIG_LIBDIR CMAKE_PREFIX_PATH
empty_path="QV_PLUGIN_PATH=$tmp/no-plugins"

fail() {
  echo "install-test: $*" >&2
  exit 1
}

# A 16-bit WAV file with samples whose RMS level is above -50 dBFS.
expect_sound() {
  python3 - "$1" <<'PY' || fail "$1 is missing, unreadable or silent"
import array, math, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    assert w.getsampwidth() == 2
    samples = array.array("h", w.readframes(w.getnframes()))
assert len(samples) > 0
rms = math.sqrt(sum(s * s for s in samples) / len(samples))
assert rms > 100, rms
PY
}

# Whether a program needs a shared object whose name matches the pattern.
needs() {
  local list
  list=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  grep -q "$2" <<<"$list"
}

echo "== install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/velmorin bin/GenerateVLF bin/speechlike bin/velmorinpicture lib/libvelmorin.a lib/pkgconfig/velmorin.pc \
            lib/cmake/Velmorin/VelmorinConfig.cmake lib/cmake/Velmorin/VelmorinConfigVersion.cmake \
            lib/velmorin/plugins/fftw.so share/man/man1/velmorin.1 share/velmorin/examples/CMakeLists.txt; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
soname=$(readelf -d "$prefix/lib/libvelmorin.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname =~ ^libvelmorin\.so\.[0-9]+$ ]] || fail "libvelmorin.so has no versioned soname: '$soname'"
[ -e "$prefix/lib/$soname" ] || fail "$soname was not installed"
# The public headers: the chief header and exactly what it includes.
[ "$(cd "$prefix/include/velmorin" && ls | tr '\n' ' ')" = "velmorin.h velmorinSource.h " ] ||
  fail "include/velmorin holds more or less than velmorin.h and velmorinSource.h"

echo "== the installed tool: a WAV file through analysis and synthesis"
"$prefix/bin/speechlike" "$work/in.wav" 1 >/dev/null
"$prefix/bin/velmorin" -q "$work/in.wav" "$work/tool.wav" >/dev/null 2>&1 || fail "velmorin in.wav tool.wav failed"
expect_sound "$work/tool.wav"

echo "== the installed picture program: a picture of the WAV file"
"$prefix/bin/velmorinpicture" -o "$work/in.png" "$work/in.wav" || fail "velmorinpicture in.wav failed"
[ "$(head -c 8 "$work/in.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "in.png is not a PNG file"

echo "== the installed tool finds the installed FFT plug-in with no QV_PLUGIN_PATH"
# (Outputs are taken whole before they are searched: a search that stops
# early would cut the program's output short.)
lists_fftw() {
  local list
  list=$("$1/bin/velmorin" -fftplugin list)
  grep -q '^fftw : ' <<<"$list"
}
lists_fftw "$prefix" || fail "velmorin -fftplugin list does not show fftw"

echo "== C11 through pkg-config: shared and static library"
examples=$prefix/share/velmorin/examples
demo_sources=("$examples/demosync.c" "$examples/democommon.c" "$examples/democonsole.c")
demo_flags=(-std=c11 -pedantic -Wall -Wextra -Werror -DDEMO_ENGINE_ID=3003 -DDEMO_PROGRESS=0)
# shellcheck disable=SC2046  # pkg-config's flags are words
cc "${demo_flags[@]}" "${demo_sources[@]}" -o "$work/c-shared" $(pkg-config --cflags --libs velmorin)
# The archive by name (both libraries share the folder), then what a static
# link adds (Libs.private); the library's name once more adds nothing.
# shellcheck disable=SC2046
cc "${demo_flags[@]}" "${demo_sources[@]}" -o "$work/c-static" $(pkg-config --cflags velmorin) \
  -Wl,-Bstatic -lvelmorin -Wl,-Bdynamic -Wl,--as-needed $(pkg-config --static --libs velmorin)
needs "$work/c-shared" "^$soname\$" || fail "the pkg-config shared link does not need $soname"
needs "$work/c-static" libvelmorin && fail "the pkg-config static link needs libvelmorin"
env "$empty_path" LD_LIBRARY_PATH="$prefix/lib" "$work/c-shared" "$work/in.wav" "$work/c-shared.wav" 2>/dev/null
env "$empty_path" "$work/c-static" "$work/in.wav" "$work/c-static.wav" 2>/dev/null
expect_sound "$work/c-shared.wav"
expect_sound "$work/c-static.wav"

echo "== C11 through pkg-config: the library's messages to the application's print function"
# shellcheck disable=SC2046
cc -std=c11 -pedantic -Wall -Wextra -Werror "$source_dir/tests/velmorinLib/c11_messages.c" -o "$work/c-messages" \
  $(pkg-config --cflags --libs velmorin)
messages=$(env "$empty_path" LD_LIBRARY_PATH="$prefix/lib" "$work/c-messages" 2>&1) ||
  fail "the print function did not get the library's warning (status $?)"
[ -z "$messages" ] || fail "the library printed although a print function was installed: $messages"

echo "== the README's first program, built and run as the README shows"
awk '/^```c$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$source_dir/README.md" >"$work/pitch.c"
grep -q '^/\* pitch.c:' "$work/pitch.c" || fail "the README's first program was not found"
# shellcheck disable=SC2046
cc -std=c11 -pedantic -Wall -Wextra -Werror "$work/pitch.c" -o "$work/pitch" $(pkg-config --cflags --libs velmorin) \
  -Wl,-rpath,"$(pkg-config --variable=libdir velmorin)"
"$prefix/bin/speechlike" "$work/in3.wav" 3 >/dev/null
shown=$(cd "$work" && env "$empty_path" ./pitch in3.wav pitch.wav 2>/dev/null) || fail "the README's program failed"
[ "$shown" = "written: 3000 frames of 513 bins" ] || fail "the README's program printed: $shown"
expect_sound "$work/pitch.wav"

echo "== C++ through find_package(Velmorin): shared and static library"
for kind in shared static; do
  static=OFF
  [ "$kind" = static ] && static=ON
  cmake -S "$source_dir/tests/install" -B "$work/cxx-$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DVelmorin_USE_STATIC_LIBS=$static >/dev/null
  cmake --build "$work/cxx-$kind" -j 4 >/dev/null
  env "$empty_path" "$work/cxx-$kind/velmorinapp" "$work/in.wav" "$work/cxx-$kind.wav"
  expect_sound "$work/cxx-$kind.wav"
done

echo "== the same seed gives the same bytes, run after run and with either library"
env "$empty_path" "$work/cxx-shared/velmorinapp" "$work/in.wav" "$work/cxx-again.wav"
cmp -s "$work/cxx-shared.wav" "$work/cxx-again.wav" || fail "two runs seeded alike wrote different files"
cmp -s "$work/cxx-shared.wav" "$work/cxx-static.wav" || fail "the shared and the static library wrote different files"
needs "$work/cxx-shared/velmorinapp" "^$soname\$" || fail "Velmorin::velmorin is not the shared library"
needs "$work/cxx-static/velmorinapp" libvelmorin && fail "the static Velmorin::velmorin needs libvelmorin"

echo "== the installed examples project"
cmake -S "$examples" -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" -j 4 >/dev/null
for program in democb demokcb demokspeccb demok demoasync2 demoasync2k demoasynck demoasync demomorph demomorphk \
               demowritek demowrite demoreadk demoread; do
  [ -x "$work/examples/$program" ] || fail "the examples project did not build $program"
done
env "$empty_path" "$work/examples/demoasync2k" "$work/in.wav" "$work/demoasync2k.wav" 2>/dev/null
expect_sound "$work/demoasync2k.wav"
# democb selects the FFT plug-in "fftw": the shared library finds it in the
# plug-in folder beside it, after the (empty) search path.
messages=$(env "$empty_path" "$work/examples/democb" "$work/in.wav" "$work/democb.wav" 2>&1)
grep -q "velmorinSetFFTEngine to fftw failed" <<<"$messages" &&
  fail "the shared library does not find the installed FFT plug-in: $messages"
expect_sound "$work/democb.wav"

echo "== the shared library exports the API's names and hides the rest"
exported=$(nm -D --defined-only "$prefix/lib/libvelmorin.so" | awk '{print $3}' | sort)
# Every C-linkage function of the static library is an API function, and
# the shared library exports exactly those.
functions=$(nm --defined-only "$prefix/lib/libvelmorin.a" | awk '$2 == "T" && $3 !~ /^_Z/ {print $3}' | sort)
[ "$exported" = "$functions" ] || fail "the exported names differ from the API's functions:
$(diff <(echo "$exported") <(echo "$functions"))"
for name in $exported; do
  grep -qw "$name" "$prefix/include/velmorin/velmorin.h" "$prefix/include/velmorin/velmorinSource.h" ||
    fail "$name is exported but no public header declares it"
done
for name in _velmorinInitialize velmorinReadAudioFile velmorinSourceCompute velmorinVlfLoadSpecgram xvelmorinGetWave \
            qvSetPrintFunc qvSRand; do
  grep -qx "$name" <<<"$exported" || fail "$name is not exported"
done
# The print-function setter and the seeding of the random numbers are the
# base runtime's only names that applications call.
internal=$(grep -vx -e qvSetPrintFunc -e qvSRand <<<"$exported" || true)
for pattern in '^_Z' '^qv' '^vz_current_frame$' '^xqv' '^dv'; do
  grep -q "$pattern" <<<"$internal" && fail "an internal name is exported: $(grep "$pattern" <<<"$internal" | head -1)"
done

echo "== the manual page lists every option of the usage"
usage=$("$prefix/bin/velmorin" -help 2>/dev/null || true)
options=$(grep -c '^    -' <<<"$usage" || true)
entries=$(grep -c '^\.TP$' "$prefix/share/man/man1/velmorin.1")
[ "$options" -gt 0 ] && [ "$options" = "$entries" ] || fail "velmorin.1 has $entries options, the usage $options"

echo "== DESTDIR staging, the staged tree moved elsewhere"
DESTDIR=$tmp/stage cmake --install "$build" --prefix /opt/velmorin >/dev/null
[ -x "$tmp/stage/opt/velmorin/bin/velmorin" ] || fail "DESTDIR staging did not install under $tmp/stage"
mv "$tmp/stage/opt/velmorin" "$tmp/moved"
lists_fftw "$tmp/moved" || fail "the moved tree's tool does not find its FFT plug-in"
[ -e "$(PKG_CONFIG_PATH=$tmp/moved/lib/pkgconfig pkg-config --variable=libdir velmorin)/$soname" ] ||
  fail "the moved tree's pkg-config file does not lead to its library"
# The installed folder is trusted as any plug-in folder is: writable by the
# group, it is skipped.
chmod g+w "$tmp/moved/lib/velmorin/plugins"
lists_fftw "$tmp/moved" && fail "a group-writable installed plug-in folder was searched"

echo "== install-test: passed"
