#!/usr/bin/env bash
# Reports where sources leave the written-down style: the layout of
# .clang-format (clang-format --dry-run) and the naming of .clang-tidy
# (clang-tidy, through the compile commands of build/asan). A report for
# the files at hand, not a gate: it changes nothing and the test command
# does not run it.
#
#   bash scripts/style.sh [FILE...]     the files named, or else the C and C++
#                                       files changed since main
#   bash scripts/style.sh --all         every C and C++ file
#
# Ends with status 1 when it reports anything.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <({ git diff --name-only main...HEAD; git diff --name-only HEAD; git ls-files --others --exclude-standard; } |
    sort -u | grep -E '\.(c|cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "style: no files to look at"
  exit 0
fi

found=0
echo "== layout (clang-format)"
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" 2>/dev/null; then
    echo "$f: $(clang-format --dry-run "$f" 2>&1 | grep -c 'warning:') place(s) differ (clang-format -i $f shows them)"
    found=1
  fi
done

echo "== naming (clang-tidy)"
database=build/asan/compile_commands.json
if [ ! -f "$database" ]; then
  echo "style: $database is missing; configure the ASan build first" >&2
  exit 1
fi
sources=()
for f in "${files[@]}"; do
  case "$f" in *.cpp | *.c) sources+=("$f") ;; esac
done
if [ ${#sources[@]} -gt 0 ]; then
  if clang-tidy -p build/asan --quiet "${sources[@]}" 2>/dev/null | grep -E 'warning:|error:'; then
    found=1
  fi
fi
exit $found
