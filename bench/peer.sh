#!/usr/bin/env bash
# The message path and start-up of vekrun beside the peer program, and
# beside another vekrun when one is given: every row of the comparison in
# one run, so the figures share the machine's load.
#
#   bash bench/peer.sh [vekrun] [other-vekrun]
#
# vekrun defaults to the first one under build-rel/ or build/. The
# comparison's tools are ../shared/peer-bench beside the checkout. Rows: the
# message ratio (its ratio.sh, which checks both programs did the work), ns
# a message for chains of 10, 100 and 990 "+ 1", ns a message and the ratio
# for each kind of bench/mixedtree.py (floats, lists, symbols, trigger,
# route, select, pack and unpack, send and receive, gate, and all of them
# mixed; each run checked by its count), start-up of a one-box patch
# (CPU and wall medians; then CPU in a fresh home for each run and in a
# used one, bench/firststart.py), peak memory a box of a loaded chain of 10,000
# "+ 1", and, where valgrind is installed, instructions a message
# (callgrind, the difference of a 10^5- and a 10^4-bang tree, which takes
# loading and start-up off). RUNS=N sets the timed pairs (default 5).
# The peer's Debian package: apt-get install puredata-core. PEER_BENCH=DIR
# takes the comparison's tools from DIR instead.
#
# PEER=none, or no pd on the path, prints Vek's rows alone: the same
# figures, each vekrun's runs taken in turn, the peer neither run nor
# installed (compare with its figures on record).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
peer="$(realpath -m "${PEER_BENCH:-$root/../shared/peer-bench}")"
[ -f "$peer/gen.py" ] && [ -f "$peer/pairtime.py" ] && [ -f "$peer/ratio.sh" ] || {
    echo "peer-bench: not found at $peer (the folder shared/peer-bench beside this checkout)"
    exit 1
}
runs="${RUNS:-5}"

find_vekrun() {
    for d in build-rel build; do
        [ -x "$root/$d/app/vekrun" ] && { echo "$root/$d/app/vekrun"; return; }
    done
}
a="$(realpath "${1:-$(find_vekrun)}" 2>/dev/null)"
b="${2:+$(realpath "$2")}"
[ -x "$a" ] || { echo "vekrun: not built (give its path)"; exit 1; }
solo=0
if [ "${PEER:-}" = none ]; then
    solo=1
elif ! command -v pd >/dev/null; then
    echo "pd: not installed; Vek's rows alone (PEER=none)"
    solo=1
fi
pdrun="pd -nogui -nosound -batch -nrt -noprefs"
work="$(mktemp -d -t vek-peer.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
gen() { python3 "$peer/gen.py" "$@" >/dev/null; }
pair() { python3 "$peer/pairtime.py" --timeout 100 "$@" 2>&1; }
median() { sed -n "s/^$1 $2 s  *[^ ]*  *\([^ ]*\).*/\1/p" "$3"; }

vekruns=("$a")
[ -n "$b" ] && vekruns+=("$b")

# Vek alone: "vekrun cpu wall" medians of N runs of each vekrun on FILE,
# the vekruns in turn, less the median CPU of BASE (a start-up patch) when
# one is given.
solo_times() {
    python3 - "$peer" "$1" "$2" "${3:-}" "${vekruns[@]}" <<'PY'
import statistics, sys
sys.path.insert(0, sys.argv[1])
from pairtime import run
n, doc, base, vs = int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
def runs(file, count):
    out = {v: [] for v in vs}
    for _ in range(count):
        for v in vs:
            out[v].append(run([v, file], 100)[:2])
    return out
base0 = {v: 0.0 for v in vs}
if base:
    runs(base, 1)
    base0 = {v: statistics.median(r[0] for r in t) for v, t in runs(base, 9).items()}
runs(doc, 1)
for v, t in runs(doc, n).items():
    print(v, statistics.median(r[0] for r in t) - base0[v], statistics.median(r[1] for r in t))
PY
}
# ns a message of FILE for each vekrun, less tiny.vekpat's start-up.
solo_ns() {
    solo_times "$runs" "$1" tiny.vekpat | while read -r v cpu _; do
        printf '%s: %.2f ns\n' "$(basename "$(dirname "$(dirname "$v")")")" "$(python3 -c "print($cpu / $2 * 1e9)")"
    done
}

if [ "$solo" = 1 ]; then
    gen vek tiny.vekpat --levels 0 --chain 1
    gen vek tree.vekpat
    gen vek check.vekpat --tail count
    for v in "${vekruns[@]}"; do
        got="$(timeout -k 5 60 "$v" check.vekpat 2>&1 | tr '\n' ' ' | sed 's/\. / /g; s/ *$//')"
        [ "$got" = "count: 1000000 last: 105" ] || { echo "$v did not do the work: got \"$got\""; exit 1; }
    done
    echo "== ns a message, the 10^6-bang tree (median CPU less tiny's)"
    solo_ns tree.vekpat "$(python3 "$peer/gen.py" pd - --messages)"
    echo "== ns a message by chain length (median CPU less tiny's, per outlet send)"
    for lc in "7 10" "6 100" "5 990"; do
        set -- $lc
        gen vek "chain$2.vekpat" --levels "$1" --chain "$2"
        echo "chain $2: $(solo_ns "chain$2.vekpat" "$(python3 "$peer/gen.py" pd - --levels "$1" --chain "$2" --messages)" | tr '\n' ' ')"
    done
    echo "== start-up of a one-box patch (median of 21)"
    solo_times 21 tiny.vekpat | while read -r v cpu wall; do
        printf '%s: cpu %.4f s, wall %.4f s\n' "$v" "$cpu" "$wall"
    done
    echo "== first start of a one-box patch, CPU in a fresh and in a used home (median of 21)"
    python3 "$root/bench/firststart.py" "$peer" 21 "${vekruns[@]}"
else
    for v in "${vekruns[@]}"; do
        echo "== $v"
        # ratio.sh finds vekrun under a build folder with its CMakeCache.txt
        VEKRUN_BUILD="$(dirname "$(dirname "$v")")" RUNS="$runs" bash "$peer/ratio.sh" | tail -2
    done

    gen vek tiny.vekpat --levels 0 --chain 1
    gen pd tiny.pd --levels 0 --chain 1

    echo "== ns a message by chain length (median CPU less tiny's, per outlet send)"
    for lc in "7 10" "6 100" "5 990"; do
        set -- $lc
        gen vek "chain$2.vekpat" --levels "$1" --chain "$2"
        gen pd "chain$2.pd" --levels "$1" --chain "$2"
        msgs="$(python3 "$peer/gen.py" pd - --levels "$1" --chain "$2" --messages)"
        line="chain $2:"
        for v in "${vekruns[@]}"; do
            pair -n "$runs" -a "$v chain$2.vekpat" -b "$pdrun chain$2.pd" --base-a "$v tiny.vekpat" \
                --base-b "$pdrun tiny.pd" >t.txt
            line="$line $(python3 -c "import sys; a,a0,b,b0=map(float,sys.argv[1:5]); n=float(sys.argv[5]); print('%s %.2f ns, pd %.2f ns' % (sys.argv[6], (a-a0)/n*1e9, (b-b0)/n*1e9))" \
                "$(median A cpu t.txt)" "$(median A0 cpu t.txt)" "$(median B cpu t.txt)" "$(median B0 cpu t.txt)" "$msgs" "$(basename "$(dirname "$(dirname "$v")")")");"
        done
        echo "$line"
    done

    echo "== start-up of a one-box patch (median of 21)"
    for v in "${vekruns[@]}"; do
        pair -n 21 -a "$v tiny.vekpat" -b "$pdrun tiny.pd" >t.txt
        echo "$v: cpu $(median A cpu t.txt) s, wall $(median A wall t.txt) s; pd: cpu $(median B cpu t.txt) s, wall $(median B wall t.txt) s"
    done
    echo "== first start of a one-box patch, CPU in a fresh and in a used home (median of 21)"
    python3 "$root/bench/firststart.py" "$peer" 21 "${vekruns[@]}" -- $pdrun
fi

# One row a kind of bench/mixedtree.py: ns a message of 10^5 bangs through
# 20 cells, less tiny's start-up, each program checked by its count first;
# then instructions a message (callgrind, 10^4 less 10^3 bangs).
echo "== ns a message by kind (10^5 bangs through 20 cells, median CPU less tiny's)"
mt="$root/bench/mixedtree.py"
for k in float list symbol trigger route select pack send gate mixed; do
    python3 "$mt" vek "$k" "mt-$k.vekpat" --levels 5
    python3 "$mt" vek "$k" "mc-$k.vekpat" --levels 2
    want="count: 100"
    line="$k:"
    for v in "${vekruns[@]}"; do
        got="$(timeout -k 5 60 "$v" "mc-$k.vekpat" 2>&1 | tr '\n' ' ' | sed 's/\. / /g; s/ *$//')"
        [ "$got" = "$want" ] || { echo "$v did not do the work of $k: got \"$got\""; exit 1; }
    done
    msgs="$(python3 "$mt" vek "$k" - --levels 5 --messages)"
    if [ "$solo" = 1 ]; then
        line="$line $(solo_ns "mt-$k.vekpat" "$msgs" | tr '\n' ' ')"
    else
        python3 "$mt" pd "$k" "mt-$k.pd" --levels 5
        python3 "$mt" pd "$k" "mc-$k.pd" --levels 2
        got="$($pdrun -stderr "mc-$k.pd" 2>&1 | tr '\n' ' ' | sed 's/ *$//')"
        [ "$got" = "$want" ] || { echo "pd did not do the work of $k: got \"$got\""; exit 1; }
        for v in "${vekruns[@]}"; do
            pair -n "$runs" -a "$v mt-$k.vekpat" -b "$pdrun mt-$k.pd" --base-a "$v tiny.vekpat" \
                --base-b "$pdrun tiny.pd" >t.txt
            line="$line $(python3 -c "import sys; a,a0,b,b0=map(float,sys.argv[1:5]); n=float(sys.argv[5]); print('%s %.2f ns, pd %.2f ns, ratio %.2f' % (sys.argv[6], (a-a0)/n*1e9, (b-b0)/n*1e9, (a-a0)/(b-b0)))" \
                "$(median A cpu t.txt)" "$(median A0 cpu t.txt)" "$(median B cpu t.txt)" "$(median B0 cpu t.txt)" "$msgs" "$(basename "$(dirname "$(dirname "$v")")")");"
        done
    fi
    if command -v valgrind >/dev/null; then
        python3 "$mt" vek "$k" "m3-$k.vekpat" --levels 3
        python3 "$mt" vek "$k" "m4-$k.vekpat" --levels 4
        d=$(( $(python3 "$mt" vek "$k" - --levels 4 --messages) - $(python3 "$mt" vek "$k" - --levels 3 --messages) ))
        ir() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | sed -n 's/.*Collected : //p'; }
        line="$line instructions a message:"
        for v in "${vekruns[@]}"; do
            line="$line $(basename "$(dirname "$(dirname "$v")")") $(( ($(ir "$v" "m4-$k.vekpat") - $(ir "$v" "m3-$k.vekpat")) / d ))"
        done
        if [ "$solo" = 0 ]; then
            python3 "$mt" pd "$k" "m3-$k.pd" --levels 3
            python3 "$mt" pd "$k" "m4-$k.pd" --levels 4
            line="$line pd $(( ($(ir $pdrun "m4-$k.pd") - $(ir $pdrun "m3-$k.pd")) / d ))"
        fi
    fi
    echo "$line"
done

echo "== peak memory a box, 10,000 chained \"+ 1\" less none (median max RSS)"
gen vek load0.vekpat --load 0
gen vek load10000.vekpat --load 10000
[ "$solo" = 0 ] && gen pd load0.pd --load 0 && gen pd load10000.pd --load 10000
# The median of RUNS runs: the 0-box figure alone varies by a few hundred KB.
rss() {
    for _ in $(seq "$runs"); do env time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
for v in "${vekruns[@]}"; do
    echo "$v: $(( ($(rss "$v" load10000.vekpat) - $(rss "$v" load0.vekpat)) * 1024 / 10000 )) bytes a box"
done
[ "$solo" = 1 ] || echo "pd: $(( ($(rss $pdrun load10000.pd) - $(rss $pdrun load0.pd)) * 1024 / 10000 )) bytes a box"

if command -v valgrind >/dev/null; then
    echo "== instructions a message (callgrind, 10^5 less 10^4 bangs)"
    gen vek t4.vekpat --levels 4
    gen vek t5.vekpat --levels 5
    m4="$(python3 "$peer/gen.py" pd - --levels 4 --messages)"
    m5="$(python3 "$peer/gen.py" pd - --levels 5 --messages)"
    ir() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | sed -n 's/.*Collected : //p'; }
    for v in "${vekruns[@]}"; do
        echo "$v: $(( ($(ir "$v" t5.vekpat) - $(ir "$v" t4.vekpat)) / (m5 - m4) ))"
    done
    if [ "$solo" = 0 ]; then
        gen pd t4.pd --levels 4
        gen pd t5.pd --levels 5
        echo "pd: $(( ($(ir $pdrun t5.pd) - $(ir $pdrun t4.pd)) / (m5 - m4) ))"
    fi
fi
