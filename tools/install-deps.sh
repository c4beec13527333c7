#!/usr/bin/env bash
# Installs the Debian 12 packages of tools/debian-packages.txt (as root, or
# through sudo).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  $(grep -v '^#' "$(dirname "$0")/debian-packages.txt") >/dev/null
# npm comes with some builds of nodejs and conflicts with Debian's npm there:
# Debian's is installed only where no npm came with node.
command -v npm > /dev/null || $SUDO apt-get install -y -qq --no-install-recommends npm > /dev/null
