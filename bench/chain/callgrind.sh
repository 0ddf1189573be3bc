#!/usr/bin/env bash
# Instructions per sample of the whole block processing at 48 kHz, counted by
# callgrind (processBlock alone: set-up and warm-up excluded), for defaults,
# everything on without the tuner, and everything on with the tuner and the
# drums, at blocks of 8, 32, 128, 512 and 2048; and the same three in "High"
# quality at blocks of 32 and 128.
#   bash bench/chain/callgrind.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${1:-${BUILD_DIR:-build}}"
tool="$BUILD_DIR/bench/gravelmoor_chain_instructions"
[ -x "$tool" ] || bash scripts/build.sh gravelmoor_chain_instructions
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.%p" "$tool" > /dev/null 2> "$out/valgrind.log"
printf "%-22s %8s %12s\n" "set-up" "block" "Ir/sample"
for f in "$out"/cg.*.*; do
    desc=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
    total=$(sed -n 's/^totals: //p' "$f" | awk '{print $1}')
    [ -n "$desc" ] && [ -n "$total" ] || continue
    set -- $desc   # NAME block N samples S
    awk -v n="$1" -v b="$3" -v t="$total" -v s="$5" 'BEGIN { printf "%-22s %8s %12.0f\n", n, b, t / s }'
done | sort -k1,1 -k2,2n
