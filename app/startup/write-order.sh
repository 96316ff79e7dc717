#!/bin/bash
# Writes the list of the program's functions its start runs up to the first paint, which the
# linker places side by side (app/startup/functions.txt): the pages a start touches are then
# few and together instead of spread over the whole program.
#
#   app/startup/write-order.sh <program> <home>
#
# <program> is a built Talvor, <home> a home whose index a start already left (the benchmark
# of the start keeps one per size). Needs valgrind. Functions no longer in the program are
# skipped by the linker, so a list a little out of date only places fewer functions.
set -euo pipefail
program=$(realpath "$1")
home=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
profile=$(mktemp)
trap 'rm -f "$profile"' EXIT
env -i HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" PATH="$PATH" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen TALVOR_FIRST_PAINT_PROBE=1 \
  valgrind --tool=callgrind --demangle=no --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$profile" "$program" >/dev/null 2>&1
# Every function of the program's own object that ran, as the caller (fn=) or as a callee (cfn=).
awk -v object="$program" '
  /^ob=/ { ob = substr($0, 4) }
  /^cob=/ { cob = substr($0, 5) }
  /^fn=/ { if (ob == object) print substr($0, 4) }
  /^cfn=/ { if ((cob != "" ? cob : ob) == object) print substr($0, 5); cob = "" }
' "$profile" | grep -v -e '^0x' -e ' ' | LC_ALL=C sort -u > "$here/functions.txt"
wc -l < "$here/functions.txt"
