#!/usr/bin/env bash
# Idle cost of the Standalone with its window open: wake-ups per second (the
# voluntary context switches of all its threads, and of each thread) and CPU
# use, over a few seconds with no input, under a private Xvfb server, for the
# window as it opens and with the pedal board and/or the tuner shown.
#
#   bench/idle/standalone_idle.sh [STANDALONE] [SECONDS]
set -euo pipefail
APP="${1:-build/Gravelmoor_artefacts/Release/Standalone/Gravelmoor}"
SECONDS_TO_MEASURE="${2:-5}"
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$APP" "$SECONDS_TO_MEASURE"; fi

# The Standalone's settings with the plug-in state given as attributes (a
# state restores only the attributes it has): the state's text in the
# framework's binary wrapping (magic, length, text, a zero byte), stored in
# its encoding of a memory block: the length, a dot, then six bits a
# character, least significant first.
write_settings() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import struct, sys, xml.sax.saxutils as x
path, attributes = sys.argv[1], sys.argv[2]
text = ('<?xml version="1.0" encoding="UTF-8"?>\n<GravelmoorSETTINGS %s/>\n' % attributes).encode()
state = struct.pack("<II", 0x21324356, len(text) + 1) + text + b"\0"
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(state, "little")
chars = (len(state) * 8 + 5) // 6
encoded = "%d.%s" % (len(state), "".join(table[(bits >> (6 * i)) & 63] for i in range(chars)))
with open(path, "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val=%s/>\n</PROPERTIES>\n'
            % x.quoteattr(encoded))
PY
}

measure() { # name, state attributes
    local home pid
    home="$(mktemp -d)"
    mkdir -p "$home/.config"
    write_settings "$home/.config/Gravelmoor.settings" "$2"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$APP" >/dev/null 2>&1 &
    pid=$!
    sleep 6 # start-up, window shown and its first paints flushed
    snapshot() {
        for task in /proc/"$pid"/task/*; do
            printf '%s %s\n' "$(tr ' ' _ < "$task/comm")" \
                "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)"
        done
        awk '{ print "cpu-ticks", $14 + $15 }' /proc/"$pid"/stat
    }
    local before after
    before="$(snapshot)"
    sleep "$SECONDS_TO_MEASURE"
    after="$(snapshot)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    paste <(echo "$before") <(echo "$after") | awk -v name="$1" -v n="$SECONDS_TO_MEASURE" -v hz="$(getconf CLK_TCK)" '
        $1 == "cpu-ticks" { cpu = 100 * ($4 - $2) / hz / n; next }
        { rate = ($4 - $2) / n; total += rate; threads = threads sprintf(" %s %.0f", $1, rate) }
        END { printf "%-24s wake-ups per second %4.0f, CPU %.2f %% (per thread:%s)\n", name, total, cpu, threads }'
}

measure "window"               ''
measure "pedal board"          'pedalboard="1"'
measure "tuner"                'tuner="1"'
measure "pedal board and tuner" 'pedalboard="1" tuner="1"'
