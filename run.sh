#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts Orvex.
#   ./run.sh [options]            starts Orvex (options as in the README)
#   ./run.sh padwright            starts Padwright, the key switch tool
# Without an endoscope camera connected, Orvex starts with the simulated
# camera and microphone.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
build=${ORVEX_RELEASE_DIR:-$PWD/build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
program=orvex
[ "${1:-}" = padwright ] && program=padwright
cmake --build "$build" --target "$program"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; start it from a desktop session (or set DISPLAY)" >&2
  exit 1
fi

if [ "${1:-}" = padwright ]; then
  shift
  exec "$build/bin/padwright" "$@"
fi

args=("$@")
camera=no
for dev in /sys/class/video4linux/video*; do
  [ -e "$dev" ] || continue
  ids=$(cat "$dev"/device/../idVendor "$dev"/device/../idProduct 2>/dev/null | tr -d '\n' || true)
  [ "$ids" = 4e455501 ] && camera=yes
done
if [ $camera = no ]; then
  echo "run.sh: no endoscope camera connected, starting with the simulated camera and microphone"
  args+=(-simulate)
fi
exec "$build/bin/orvex" "${args[@]}"
