#!/usr/bin/env bash
# Installs the Debian 12 packages Vek builds and tests with (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev \
  libspdlog-dev libfmt-dev libicu-dev libssl-dev zlib1g-dev libboost-thread-dev \
  libpcre3-dev libexpat1-dev libyaml-cpp-dev \
  juce-modules-source libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev \
  libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libasound2-dev \
  libcurl4-openssl-dev libgl-dev libflac-dev libvorbis-dev libogg-dev \
  xvfb xauth >/dev/null
