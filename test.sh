#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite (CTest).
# Exits non-zero on any failure.
#
# ZELKO_SANITIZE=1 ./test.sh builds the same tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (build-asan; no
# benchmarks) and runs them there. Leak reports of third-party libraries are
# suppressed by tools/sanitizers/lsan.supp; everything else fails its test.
set -euo pipefail
if [ "${ZELKO_SANITIZE:-0}" = 1 ]; then
  export ZELKO_BUILD="${ZELKO_BUILD:-$(cd "$(dirname "$0")" && pwd)/build-asan}"
fi
source "$(dirname "$0")/tools/setup.sh"

zelko_install_packages
if [ "${ZELKO_SANITIZE:-0}" = 1 ]; then
  # Also for the generators that run during the build.
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$ZELKO_ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
  # Debug keeps Qt's and our assertions on; -O1 keeps both the build and the
  # instrumented run short on the 2-core CI.
  zelko_build -DZELKO_BUILD_TESTS=ON -DZELKO_BUILD_BENCH=OFF -DZELKO_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
else
  zelko_build -DZELKO_BUILD_TESTS=ON
fi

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
