#!/usr/bin/env bash
# Installs what is missing, builds, then starts zelko-devserver with demo data
# on loopback and the client against it. Stops the server when the client exits.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

zelko_install_packages
zelko_build

PORT="${ZELKO_PORT:-8090}"
DATA="${ZELKO_DATA:-$ZELKO_ROOT/build/devserver-data}"
"$ZELKO_BUILD/devserver/zelko-devserver" --port="$PORT" --data="$DATA" --seed=demo &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$PORT/health" >/dev/null 2>&1 && break
  sleep 0.1
done

export ZELKO_BACKEND_URL="http://127.0.0.1:$PORT"
export ZELKO_IM_URL="ws://127.0.0.1:$PORT/im"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start one (for example: Xvfb :99 & export DISPLAY=:99) and run ./run.sh again,"
  echo "or set QT_QPA_PLATFORM=offscreen to run the client without a window."
  echo "The stand-in keeps running on http://127.0.0.1:$PORT until you press Ctrl+C."
  wait $SERVER
  exit 0
fi
"$ZELKO_BUILD/src/app/zelko" "$@"
