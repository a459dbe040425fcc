#!/usr/bin/env bash
# Installs what the build and the tests need when it is missing (Debian).
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd ninja || need+=(ninja-build)
# The WAV reader's fuzzer (clang with its fuzzer runtime) and the files of an
# independent audio tool in the WAV tests.
have_cmd clang++ || need+=(clang)
have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)
have_cmd sox || need+=(sox)
# libsamplerate0-dev: an independent converter the sampling-rate tests measure against.
# locales: the Japanese locale that the toolkit's language tests run under.
# libgtk-3-dev: the GTK back end of the window layer; xvfb and xauth: the
# X server its tests run on, libxtst-dev its test extension (pointer drags);
# fonts-dejavu-core and fonts-ipafont-gothic: the
# Latin and Japanese faces those tests render with. libgif-dev: the image
# layer's GIF writer. ghostscript, poppler-data and fonts-droid-fallback: the
# renderer the PostScript tests check their files with (Japanese through CMaps
# and a substitute CID font); poppler-utils: the PDF page counter and rasteriser
# of the printing tests; libuemf-dev: an independent reader of our metafiles;
# libxtst-dev: pointer input made by the X server for the GTK tests.
for pkg in locales libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev liblapack-dev libsamplerate0-dev pkg-config \
           libgtk-3-dev xvfb xauth fonts-dejavu-core fonts-ipafont-gothic libgif-dev \
           ghostscript poppler-data fonts-droid-fallback poppler-utils libuemf-dev libxtst-dev; do
  have_pkg "$pkg" || need+=("$pkg")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The toolkit's Japanese texts are tested under ja_JP.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi
