#!/usr/bin/env bash
# Idle cost of the Standalone with its window open: wake-ups per second (the
# voluntary context switches of all its threads) and CPU use, over a few seconds with
# no input, under a private Xvfb server.
#
#   bench/idle/standalone_idle.sh [STANDALONE] [SECONDS]
set -euo pipefail
APP="${1:-build/Gravelmoor_artefacts/Release/Standalone/Gravelmoor}"
SECONDS_TO_MEASURE="${2:-5}"
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$APP" "$SECONDS_TO_MEASURE"; fi

HOME_DIR="$(mktemp -d)"
trap 'kill "$PID" 2>/dev/null || true; rm -rf "$HOME_DIR"' EXIT
HOME="$HOME_DIR" "$APP" >/dev/null 2>&1 &
PID=$!
sleep 4 # start-up, window shown

counts() {
    local switches=0
    for status in /proc/"$PID"/task/*/status; do
        switches=$((switches + $(awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }' "$status" 2>/dev/null || echo 0)))
    done
    local ticks
    ticks=$(awk '{ print $14 + $15 }' /proc/"$PID"/stat)
    echo "$switches $ticks"
}
read -r s0 t0 < <(counts)
sleep "$SECONDS_TO_MEASURE"
read -r s1 t1 < <(counts)
HZ=$(getconf CLK_TCK)
THREADS=$(ls /proc/"$PID"/task | wc -l)
awk -v s="$((s1 - s0))" -v t="$((t1 - t0))" -v n="$SECONDS_TO_MEASURE" -v hz="$HZ" -v th="$THREADS" \
    'BEGIN { printf "threads %d, wake-ups per second %.0f, CPU %.2f %%\n", th, s / n, 100 * t / hz / n }'
