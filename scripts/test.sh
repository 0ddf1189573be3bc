#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"

echo "== data tool checks"
/usr/bin/python3 -m unittest discover -s tests/tools

echo "== unit and integration tests"
# The editor and plug-in hosting tests want an X display; Xvfb provides one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600
else
    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600
fi
