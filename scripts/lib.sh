# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

TALVOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TALVOR_BUILD=${TALVOR_BUILD:-$TALVOR_ROOT/build}

TALVOR_PACKAGES=(
  cmake ninja-build ccache g++ lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins qcoro-qt6-dev
  libicu-dev libical-dev libpsl-dev publicsuffix libsqlite3-dev libbenchmark-dev libgl-dev libxkbcommon-dev libssl-dev openssl
  fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji dbus xdg-utils desktop-file-utils
  radicale vdirsyncer khard qtkeychain-qt6-dev gnome-keyring
  cyrus-imapd cyrus-caldav sasl2-bin
  apache2-bin lighttpd lighttpd-mod-webdav rclone
  libpulse-dev pulseaudio pulseaudio-utils libpocketsphinx-dev pocketsphinx-en-us espeak-ng
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-rus
  xvfb
)

talvor_install_missing() {
  local missing=() p
  for p in "${TALVOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # npm fetches the llama.cpp sources once; a Node.js of another origin may bring its own.
  command -v npm >/dev/null || missing+=(npm)
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  # The test servers (Cyrus, lighttpd) are started by the tests alone: a policy that refuses
  # every service start keeps their packages from starting system daemons while they install.
  local policy=/usr/sbin/policy-rc.d ownPolicy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    ownPolicy=1
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" || status=$?
  if ((ownPolicy)); then "${sudo[@]}" rm -f "$policy"; fi
  return $status
}

# talvor_build [target ...]: configures, then builds the targets named (everything without).
# Line tables (-g1) are debug information enough for backtraces, at a fraction of the
# compile and link time of full debug information.
talvor_build() {
  # ccache may reuse results compiled against the shared precompiled headers only when it
  # may ignore their time stamps and macros.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  cmake -S "$TALVOR_ROOT" -B "$TALVOR_BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTALVOR_WERROR=ON
  local targets=()
  (($#)) && targets=(--target "$@")
  cmake --build "$TALVOR_BUILD" "${targets[@]}"
}

# One argument of a desktop entry's Exec key, as the freedesktop.org entry format reads it:
# as it stands when it holds no reserved character, else in double quotes with `"`, `` ` ``,
# `$` and `\` escaped; then `%` doubled (field codes) and `\` escaped once more (string value).
talvor_desktop_exec_arg() {
  local arg=$1
  if [[ $arg == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?#\(\)\`]* ]]; then
    arg=${arg//\\/\\\\}
    arg=${arg//\"/\\\"}
    arg=${arg//\`/\\\`}
    arg=${arg//\$/\\\$}
    arg="\"$arg\""
  fi
  arg=${arg//%/%%}
  printf '%s' "${arg//\\/\\\\}"
}

# The path an entry's Exec starts `program` by: a link to it under <data home>/talvor/bin,
# named `name`. The generic opener of xdg-utils 1.1.3 runs the first word of Exec as it stands,
# so a program path that needs quoting (a space in the checkout's path) would not start; the
# link's path needs none unless the data home's own path does, which is told.
talvor_desktop_launcher() {
  local data=$1 program=$2 name=$3 link
  link="$data/talvor/bin/$name"
  mkdir -p "$data/talvor/bin"
  ln -sfn "$program" "$link"
  if [ "$(talvor_desktop_exec_arg "$link")" != "$link" ]; then
    echo "Note: \"$link\" needs quoting; xdg-open of xdg-utils 1.1.3 cannot start it." >&2
  fi
  printf '%s\n' "$link"
}

# Registers `program` under <data home> (XDG_DATA_HOME): the "talvor" desktop entry that opens
# talvor: links, and the program's icon under the name the entry and the notifications use.
talvor_install_desktop_entry() {
  local data=$1 program=$2 launcher
  mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
  cp "$TALVOR_ROOT/resources/talvor.svg" "$data/icons/hicolor/scalable/apps/talvor.svg"
  launcher=$(talvor_desktop_launcher "$data" "$program" talvor)
  cat > "$data/applications/talvor.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Talvor
Comment=Calendars, reminders and planning
Exec=$(talvor_desktop_exec_arg "$launcher") %u
Icon=talvor
Terminal=false
Categories=Office;Calendar;
MimeType=x-scheme-handler/talvor;
DESKTOP
  if command -v xdg-mime >/dev/null; then
    xdg-mime default talvor.desktop x-scheme-handler/talvor || true
  fi
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$data/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
  fi
}

# The desktop widget: an entry of its own, started apart from the program.
talvor_install_widget_entry() {
  local data=$1 widget=$2 exec
  exec=$(talvor_desktop_exec_arg "$(talvor_desktop_launcher "$data" "$widget" talvor-widget)")
  mkdir -p "$data/applications"
  cat > "$data/applications/talvor-widget.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Today in Talvor
Name[ru]=Сегодня в Talvor
Comment=Your agenda and tasks. Complete reminders or add a task.
Comment[ru]=Ваши дела и задачи. Отмечайте напоминания или добавляйте задачу.
Exec=$exec
Icon=talvor
Terminal=false
Categories=Office;Calendar;
Actions=tasks;

[Desktop Action tasks]
Name=Tasks in Talvor
Name[ru]=Задачи в Talvor
Exec=$exec --kind TalvorTasksWidget
DESKTOP
}
