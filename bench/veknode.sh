#!/bin/sh
# The node bridge: the round trip box -> child -> box against a bare node
# echo over a local socket, outlet messages per second with defer 0 and 1,
# both again with the vek object's overdrive on (vekrun on
# bench/veknode/roundtrip.vekpat), and the manager's launch to
# "connected" against `node -e 0`, in one run.
#   sh bench/veknode.sh BUILD
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/home"
cp "$here/veknode/roundtrip.js" "$here/veknode/roundtrip.vekpat" "$work/"
cd "$work" || exit 1
HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config \
    "$build/app/vekrun" --for 120 roundtrip.vekpat | grep "bench:"
node "$here/veknode/launch.js" "$build/app/packages/Node for Vek/source/index.js"
