#!/usr/bin/env bash
# Installs everything Gravelmoor needs on a Debian 12 machine (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build ccache pkg-config git \
    juce-modules-source juce-tools \
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev \
    libgl-dev libgl1-mesa-dev libcurl4-openssl-dev \
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    xvfb xauth x11-utils python3 python3-numpy python3-scipy python3-soundfile python3-cairo python3-fonttools \
    hydrogen-data liblilv-dev jackd2 >/dev/null
