#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite (CTest).
# Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zelko_install_packages
zelko_build -DZELKO_BUILD_TESTS=ON

cd "$ZELKO_BUILD"
export QT_QPA_PLATFORM=offscreen
# Secrets for the keychain tests live in a private session bus of their own,
# with a throwaway keyring (unlocked, under a temporary data folder) so the
# user's own keychain is never touched. Without dbus-run-session the keychain
# test skips and the rest runs as usual.
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  keyring_home="$(mktemp -d)"
  trap 'rm -rf "$keyring_home"' EXIT
  XDG_DATA_HOME="$keyring_home" dbus-run-session -- sh -c \
    'echo -n zelko-tests | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
     exec ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"' ctest "$@"
else
  ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
fi
