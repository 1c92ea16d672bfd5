#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under Xvfb.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

./scripts/install-deps

build=${ORVEX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# GUI tests and the SDL live view need a real X server: start our own Xvfb on a
# free display and stop it whatever happens.
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "${displayfile:-}"
}
trap cleanup EXIT
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  sleep 0.1
done
[ -s "$displayfile" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$displayfile")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

status=0
ctest --test-dir "$build" --output-on-failure -j2 || status=1

# Engine libraries and their tests again under the sanitizers.
if [ -x scripts/test-sanitized ]; then
  scripts/test-sanitized || status=1
fi
exit $status
