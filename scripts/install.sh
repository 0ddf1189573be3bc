#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Gravelmoor, installs the plug-ins
# for the current user and renders the built-in demo through a few settings.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
bash scripts/setup-debian.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
ARTEFACTS="$BUILD_DIR/Gravelmoor_artefacts/Release"

LV2_DIR="$HOME/.lv2"
VST3_DIR="$HOME/.vst3"
BIN_DIR="$HOME/.local/bin"
mkdir -p "$LV2_DIR" "$VST3_DIR" "$BIN_DIR"
rm -rf "$LV2_DIR/Gravelmoor.lv2" "$VST3_DIR/Gravelmoor.vst3"
cp -r "$ARTEFACTS/LV2/Gravelmoor.lv2" "$LV2_DIR/"
cp -r "$ARTEFACTS/VST3/Gravelmoor.vst3" "$VST3_DIR/"
install -m 755 "$ARTEFACTS/Standalone/Gravelmoor" "$BIN_DIR/Gravelmoor"
install -m 755 "$BUILD_DIR/bin/gravelmoor-render" "$BIN_DIR/gravelmoor-render"

OUT="$ROOT/out/demo"
mkdir -p "$OUT"
/usr/bin/python3 tools/make_demo_riff.py "$OUT/demo-di.wav"
RENDER="$BUILD_DIR/bin/gravelmoor-render"
render() { local name="$1"; shift; "$RENDER" "$OUT/demo-di.wav" "$OUT/$name.wav" "$@"; }
render clean-channel1   --set chanelDrive=on --set cab=3 --set compressor1=0.3
render driven-channel2  --set chanelDrive=off --set boost2=on --set preGainDetail2=0.8 --set cab=2
render chorus-delay     --set chanelDrive=on --set cab=4 --set PEDAL_CHORUS199=on --set PEDAL_Delay499=on --set PEDAL_Delay402=0.2
render drive-reverb     --set chanelDrive=off --set cab=5 --set PEDAL_drive699=on --set PEDAL_REVERB299=on

cat <<MSG

Gravelmoor is installed:
  LV2         $LV2_DIR/Gravelmoor.lv2
  VST3        $VST3_DIR/Gravelmoor.vst3
  Standalone  $BIN_DIR/Gravelmoor
  Renderer    $BIN_DIR/gravelmoor-render
Demo renders (48 kHz WAV) are in $OUT:
$(ls -1 "$OUT" | sed 's/^/  /')
MSG
