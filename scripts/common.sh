# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TOP/build}
PACKAGES=(cmake g++ make qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libgl-dev
  # the file engine itself, beneath Qt's driver, for the upgrade's reads and writes
  libsqlite3-dev
  # reading Access files to import
  pkg-config mdbtools-dev mdbtools
  # a throwaway database server for the tests labelled postgres, and its Qt SQL driver
  postgresql libqt6sql6-psql
  # the desktop journeys: X server, window manager, input, the accessibility tree
  xvfb openbox xdotool wmctrl x11-utils dbus-daemon dbus-session-bus-common at-spi2-core python3 python3-pyatspi)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

build() {
  cmake -S "$TOP" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}
