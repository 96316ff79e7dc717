# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

TALVOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TALVOR_BUILD=${TALVOR_BUILD:-$TALVOR_ROOT/build}

TALVOR_PACKAGES=(
  cmake ninja-build ccache g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins qcoro-qt6-dev
  libicu-dev libical-dev libsqlite3-dev libbenchmark-dev libgl-dev libxkbcommon-dev
  fonts-dejavu-core fonts-noto-cjk dbus xdg-utils
  radicale vdirsyncer
)

talvor_install_missing() {
  local missing=() p
  for p in "${TALVOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

talvor_build() {
  cmake -S "$TALVOR_ROOT" -B "$TALVOR_BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTALVOR_WERROR=ON "$@"
  cmake --build "$TALVOR_BUILD"
}
