#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian 12 packages the project
# needs (only when one is missing), then configures and builds with Ninja.
set -euo pipefail

ZELKO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZELKO_BUILD="${ZELKO_BUILD:-$ZELKO_ROOT/build}"

ZELKO_PACKAGES=(
  cmake ninja-build ccache g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  qt6-websockets-dev qt6-multimedia-dev libqt6multimedia6 qt6-svg-dev qt6-httpserver-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libyaml-cpp-dev nlohmann-json3-dev libqrencode-dev libssl-dev qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  unicode-data fonts-noto-cjk fonts-wqy-microhei fonts-noto-color-emoji python3
  dbus gnome-keyring xvfb xauth curl
)

zelko_install_packages() {
  local missing=()
  for p in "${ZELKO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

zelko_build() {
  cmake -S "$ZELKO_ROOT" -B "$ZELKO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$ZELKO_BUILD" --parallel "$(nproc)"
}
