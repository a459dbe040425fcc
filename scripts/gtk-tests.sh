#!/usr/bin/env bash
# Runs the GTK back end's tests (ctest label "gtk") of a build on an X server
# of their own, one test at a time since they share the screen, in a fixed
# environment: X11 back end at scale 1, the Adwaita theme, DejaVu Sans and
# IPA Gothic only, no accessibility bridge, settings in memory, a temporary
# home and runtime folder, no animations, GLib criticals fatal. GDK reads core X input
# events rather than XInput 2 ones: GDK's test functions inject core events
# through the server, which XInput 2 clients are not sent. The server does not
# reset when its last client leaves (-noreset): each test is a process of its
# own, and one that connects while the server resets is turned away.
#
#   bash scripts/gtk-tests.sh [BUILD_DIR]     (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
root=$(pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 -p "$scratch/home" "$scratch/runtime"
# No animations and no blinking cursor: a style change shows at once and the
# screenshots do not depend on the moment they are taken. No long press: a
# button a busy machine holds down a while still makes a plain press (GTK's
# scale would switch to its fine-tuning drag after half a second).
mkdir -p "$scratch/home/.config/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=0\ngtk-cursor-blink=0\ngtk-long-press-time=600000\n' >"$scratch/home/.config/gtk-3.0/settings.ini"

env -i PATH="$PATH" LANG=C.UTF-8 \
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" XDG_DATA_HOME="$scratch/home/.local/share" \
  GDK_BACKEND=x11 GDK_CORE_DEVICE_EVENTS=1 GDK_SCALE=1 GDK_DPI_SCALE=1 GTK_THEME=Adwaita GTK_IM_MODULE=gtk-im-context-simple \
  FONTCONFIG_FILE="$root/tests/gtk/fonts.conf" \
  NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory G_DEBUG=fatal-criticals \
  LSAN_OPTIONS="suppressions=$root/tests/gtk/lsan.supp:print_suppressions=0" \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset" \
  ctest --test-dir "$build" --output-on-failure -j 1 -L '^gtk$' --timeout 600 ${QV_GTK_TESTS:+-R "$QV_GTK_TESTS"}
