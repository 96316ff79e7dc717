#!/usr/bin/env bash
# The desktop entry that ./scripts/run installs: its Exec key quotes only what needs quoting,
# and xdg-utils' generic opener starts the program with a talvor: link. Runs in a home of its
# own; nothing outside it is touched.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { [ "$2" = "$3" ] || fail "$1: expected [$3], got [$2]"; }

expect "plain path" "$(talvor_desktop_exec_arg /opt/talvor/Talvor)" '/opt/talvor/Talvor'
expect "space" "$(talvor_desktop_exec_arg '/home/a b/Talvor')" '"/home/a b/Talvor"'
expect "dollar" "$(talvor_desktop_exec_arg '/x/$y/Talvor')" '"/x/\\$y/Talvor"'
expect "double quote" "$(talvor_desktop_exec_arg '/x/"y/Talvor')" '"/x/\\"y/Talvor"'
expect "backslash" "$(talvor_desktop_exec_arg '/x/\y/Talvor')" '"/x/\\\\y/Talvor"'
expect "percent" "$(talvor_desktop_exec_arg '/x/50%/Talvor')" '/x/50%%/Talvor'

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# The program lies where its path needs quoting, as a checkout under "My projects" would.
bin="$home/my apps"
mkdir -p "$bin" "$home/config"
cat > "$bin/talvor-probe" <<PROBE
#!/bin/sh
printf '%s\n' "\$@" > "$home/opened"
PROBE
chmod +x "$bin/talvor-probe"

world=(env -i PATH=/usr/bin:/bin DISPLAY=:0 HOME="$home" XDG_DATA_HOME="$home/data"
       XDG_CONFIG_HOME="$home/config" XDG_DATA_DIRS="$home/data")
"${world[@]}" bash -c "source '$TALVOR_ROOT/scripts/lib.sh'; talvor_install_desktop_entry '$home/data' '$bin/talvor-probe'
                        talvor_install_widget_entry '$home/data' '$bin/talvor-probe'"
entry="$home/data/applications/talvor.desktop"
# Exec starts a link on a plain path, which needs no quoting.
grep -qx "Exec=$home/data/talvor/bin/talvor %u" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
expect "link" "$(readlink "$home/data/talvor/bin/talvor")" "$bin/talvor-probe"
grep -qx "Exec=$home/data/talvor/bin/talvor-widget" "$home/data/applications/talvor-widget.desktop" \
  || fail "widget Exec line"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" "$home/data/applications/talvor-widget.desktop" || fail "the entries do not validate"
fi
grep -qx 'Icon=talvor' "$entry" || fail "Icon line"
[ -s "$home/data/icons/hicolor/scalable/apps/talvor.svg" ] || fail "no icon installed"

if command -v xdg-open >/dev/null; then
  "${world[@]}" xdg-open 'talvor:calendar' >/dev/null 2>&1 || fail "xdg-open failed"
  # The generic opener runs the program and waits for it.
  expect "opened link" "$(cat "$home/opened" 2>/dev/null)" 'talvor:calendar'
fi
echo "desktop entry: ok"
