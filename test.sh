#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite (CTest).
# Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zelko_install_packages
zelko_build -DZELKO_BUILD_TESTS=ON

cd "$ZELKO_BUILD"
export QT_QPA_PLATFORM=offscreen
# Secrets for the keychain tests live in a private session bus of their own.
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
