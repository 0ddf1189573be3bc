#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds what Gravelmoor installs (the LV2 and
# VST3 plug-ins, the Standalone app and the renderer; no tests, no
# benchmarks), installs them and renders the demo riff through every preset.
#
#   bash scripts/install.sh [--skip-setup] [--use-build DIR] [--print-paths]
#
#   --skip-setup     do not install Debian packages (they are there already)
#   --use-build DIR  install from an existing build folder instead of building
#   --print-paths    print where everything would go, change nothing
#
# Where things go: run as root, the programs go to /usr/local/bin and the
# plug-ins to /usr/local/lib/lv2 and /usr/local/lib/vst3, for every user of
# the machine; otherwise to ~/.local/bin, ~/.lv2 and ~/.vst3. The environment
# variables GRAVELMOOR_BIN_DIR, GRAVELMOOR_LV2_DIR, GRAVELMOOR_VST3_DIR,
# GRAVELMOOR_DEMO_DIR (default out/demo) and GRAVELMOOR_INSTALL_LOG (default
# out/install.log) override them.
#
# The compiler's output goes to the log; the terminal gets a few progress
# lines, and the end of the log when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

SETUP=1
USE_BUILD=""
PRINT_ONLY=0
while [ $# -gt 0 ]; do
    case "$1" in
        --skip-setup) SETUP=0 ;;
        --use-build) USE_BUILD="${2:?--use-build needs a folder}"; shift ;;
        --print-paths) PRINT_ONLY=1 ;;
        -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "install.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    esac
    shift
done

if [ "$(id -u)" -eq 0 ]; then
    BIN_DIR="${GRAVELMOOR_BIN_DIR:-/usr/local/bin}"
    LV2_DIR="${GRAVELMOOR_LV2_DIR:-/usr/local/lib/lv2}"
    VST3_DIR="${GRAVELMOOR_VST3_DIR:-/usr/local/lib/vst3}"
else
    BIN_DIR="${GRAVELMOOR_BIN_DIR:-$HOME/.local/bin}"
    LV2_DIR="${GRAVELMOOR_LV2_DIR:-$HOME/.lv2}"
    VST3_DIR="${GRAVELMOOR_VST3_DIR:-$HOME/.vst3}"
fi
DEMO_DIR="${GRAVELMOOR_DEMO_DIR:-$ROOT/out/demo}"
LOG="${GRAVELMOOR_INSTALL_LOG:-$ROOT/out/install.log}"
BUILD_DIR="${USE_BUILD:-${BUILD_DIR:-build}}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
ARTEFACTS="$BUILD_DIR/Gravelmoor_artefacts/Release"
TARGETS=(Gravelmoor_LV2 Gravelmoor_VST3 Gravelmoor_Standalone gravelmoor-render)

on_path() { case ":$PATH:" in *":$1:"*) return 0 ;; *) return 1 ;; esac; }

if [ "$PRINT_ONLY" -eq 1 ]; then
    printf 'bin %s\nlv2 %s\nvst3 %s\ndemo %s\nlog %s\nbuild %s\n' \
        "$BIN_DIR" "$LV2_DIR" "$VST3_DIR" "$DEMO_DIR" "$LOG" "$BUILD_DIR"
    on_path "$BIN_DIR" || echo "note: $BIN_DIR is not on PATH"
    exit 0
fi

mkdir -p "$(dirname "$LOG")"
: >"$LOG"
STEP=0
STEPS=4
STARTED=$SECONDS

elapsed() {
    local s=$(( SECONDS - $1 ))
    if [ "$s" -ge 60 ]; then printf '%d min %02d s' $(( s / 60 )) $(( s % 60 )); else printf '%d s' "$s"; fi
}

# step TITLE COMMAND...: runs the command with its output in the log.
step() {
    local title="$1"; shift
    STEP=$(( STEP + 1 ))
    local t0=$SECONDS
    printf '[%d/%d] %s ...' "$STEP" "$STEPS" "$title"
    echo "=== [$STEP/$STEPS] $title" >>"$LOG"
    if "$@" >>"$LOG" 2>&1; then
        printf ' done (%s)\n' "$(elapsed "$t0")"
    else
        printf ' FAILED\n\n'
        echo "The last lines of the log:" >&2
        tail -n 25 "$LOG" | sed 's/^/    /' >&2
        echo >&2
        echo "Full log: $LOG" >&2
        exit 1
    fi
}

# The build prints one line per compiled file: all of them go to the log,
# every quarter of the way to the terminal (file descriptor 3).
build_with_progress() {
    local quarter=0 line finished total percent
    while IFS= read -r line; do
        echo "$line" >>"$LOG"
        if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            finished=${BASH_REMATCH[1]}; total=${BASH_REMATCH[2]}
            percent=$(( finished * 100 / total ))
        elif [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
            percent=${BASH_REMATCH[1]}
        else
            continue
        fi
        while [ "$quarter" -lt 4 ] && [ "$percent" -ge $(( (quarter + 1) * 25 )) ]; do
            quarter=$(( quarter + 1 ))
            printf ' %d%%' $(( quarter * 25 )) >&3
        done
    done
}

build() {
    BUILD_DIR="$BUILD_DIR" bash scripts/build.sh "${TARGETS[@]}" 2>&1 | build_with_progress
}

# These run inside "if" (see step), where set -e does not apply: every
# command checks for itself.
install_files() {
    local missing=0 f
    for f in "$ARTEFACTS/LV2/Gravelmoor.lv2" "$ARTEFACTS/VST3/Gravelmoor.vst3" \
             "$ARTEFACTS/Standalone/Gravelmoor" "$BUILD_DIR/bin/gravelmoor-render"; do
        if [ ! -e "$f" ]; then echo "not built: $f"; missing=1; fi
    done
    [ "$missing" -eq 0 ] || return 1
    mkdir -p "$LV2_DIR" "$VST3_DIR" "$BIN_DIR" || return 1
    rm -rf "$LV2_DIR/Gravelmoor.lv2" "$VST3_DIR/Gravelmoor.vst3" || return 1
    cp -r "$ARTEFACTS/LV2/Gravelmoor.lv2" "$LV2_DIR/" || return 1
    cp -r "$ARTEFACTS/VST3/Gravelmoor.vst3" "$VST3_DIR/" || return 1
    install -m 755 "$ARTEFACTS/Standalone/Gravelmoor" "$BIN_DIR/Gravelmoor" || return 1
    install -m 755 "$BUILD_DIR/bin/gravelmoor-render" "$BIN_DIR/gravelmoor-render" || return 1
}

# The installed renderer itself renders the demo: proof that it runs.
render_demo() {
    local render="$BIN_DIR/gravelmoor-render" presets name
    mkdir -p "$DEMO_DIR" || return 1
    /usr/bin/python3 tools/make_demo_riff.py "$DEMO_DIR/demo-di.wav" || return 1
    presets=$("$render" --list-presets | cut -d' ' -f1) || return 1
    [ -n "$presets" ] || { echo "the renderer lists no presets"; return 1; }
    for name in $presets; do
        "$render" "$DEMO_DIR/demo-di.wav" "$DEMO_DIR/$name.wav" --preset "$name" || return 1
    done
}

echo "Installing Gravelmoor (full log: $LOG)"
if [ "$SETUP" -eq 1 ]; then
    step "installing Debian packages" bash scripts/setup-debian.sh
else
    STEPS=$(( STEPS - 1 ))
fi
if [ -z "$USE_BUILD" ]; then
    if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
        title="building the plug-ins, the Standalone app and the renderer"
    else
        title="building the plug-ins, the Standalone app and the renderer (the first build takes about 5 minutes on two cores)"
    fi
    exec 3>&1
    step "$title" build
    exec 3>&-
else
    STEPS=$(( STEPS - 1 ))
fi
step "installing into $BIN_DIR, $LV2_DIR and $VST3_DIR" install_files
step "rendering the demo riff through every preset into $DEMO_DIR" render_demo

cat <<MSG

Gravelmoor is installed ($(elapsed "$STARTED") in all):
  LV2         $LV2_DIR/Gravelmoor.lv2
  VST3        $VST3_DIR/Gravelmoor.vst3
  Standalone  $BIN_DIR/Gravelmoor
  Renderer    $BIN_DIR/gravelmoor-render
Demo renders (48 kHz WAV), the DI riff and one file per preset, are in $DEMO_DIR.
MSG
if ! on_path "$BIN_DIR"; then
    cat <<MSG

Note: $BIN_DIR is not on your PATH, so the shell will not find
gravelmoor-render and Gravelmoor by name. Add it with
  echo 'export PATH="$BIN_DIR:\$PATH"' >> ~/.bashrc
and open a new terminal (or call them with their full paths).
MSG
fi
