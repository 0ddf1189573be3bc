#!/usr/bin/env bash
# Runs a test that needs an X display: on the display there is, else on a
# private Xvfb server of its own (xvfb-run), else it is skipped with exit
# code 77 and a message that says why. ctest runs the window and hosting
# tests through this, so a plain `ctest` works with or without a desktop.
#
#   scripts/with-display.sh PROGRAM [ARGS...]
set -u
for arg in "$@"; do
    # Listing a test binary's tests needs no display.
    if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
fi
echo "skipped: this test needs an X display; none is set and xvfb-run is not installed (Debian package xvfb)" >&2
exit 77
