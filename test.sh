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
. scripts/lib/xvfb.sh
trap stop_xvfb EXIT
start_xvfb || { echo "test.sh: Xvfb did not start" >&2; exit 1; }

status=0
ctest --test-dir "$build" --output-on-failure -j2 || status=1

# Engine libraries and their tests again under the sanitizers.
if [ -x scripts/test-sanitized ]; then
  scripts/test-sanitized || status=1
fi
# Every fuzz target for a short while (clang, ASan + UBSan; build-fuzz), so a
# parser that crashes on its own seeds or near them fails the run.
if [ -x scripts/fuzz ]; then
  scripts/fuzz --time 10 || status=1
fi
exit $status
