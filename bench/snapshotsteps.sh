#!/bin/sh
# Instructions of each step of the parameter host benchmark's snapshot
# rounds (callgrind): a snapshot of 1,000 parameters taken, restored and
# freed, against the JSON writer, reader and the read dictionary freed, and
# the ratio of the rounds. Each step is a function of its own in
# bench/parameterhost.cpp; a profile is dumped before each, so a dump holds
# one step. A figure is the median over the rounds; the first restore after
# a load, which sets every box (their values not yet marked modified), is
# left out of the rounds and printed apart.
#
#   bench/snapshotsteps.sh [BENCH_PARAMETERHOST] [MIN_TIME]
#   (default build/bench/bench_parameterhost, 1 second a run)
set -e
bin=${1:-build/bench/bench_parameterhost}
min=${2:-1}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
steps="snapshot_take snapshot_restore dictionary_release json_write json_read"
set --
for s in $steps; do set -- "$@" "--dump-before=*$s*"; done
valgrind --tool=callgrind --dump-instr=no "$@" --callgrind-out-file="$dir/cg" "$bin" \
    --benchmark_filter='Snapshot|Json' --benchmark_min_time="$min" >"$dir/log" 2>&1
python3 - "$dir" <<'PY'
import glob, re, statistics, sys
files = sorted(glob.glob(sys.argv[1] + '/cg.*'), key=lambda f: int(f.rsplit('.', 1)[1]))
seq = []   # (the step a dump was taken before, the dump's instructions)
for f in files:
    step = total = None
    for line in open(f):
        if line.startswith('desc: Trigger'):
            m = re.search(r'::(\w+)\(', line)
            step = m.group(1) if m else None
        elif line.startswith('totals:'):
            total = int(line.split()[1])
            break
    seq.append((step, total))
# a dump holds the step named by the dump before it; a release is the
# snapshot's after a restore, the read dictionary's after a read; a restore
# is the first after a load when the dump before its take holds the load
cost, first = {}, []
for k in range(1, len(seq)):
    step = seq[k - 1][0]
    if step == 'dictionary_release':
        step = 'snapshot_release' if k >= 2 and seq[k - 2][0] == 'snapshot_restore' else 'json_release'
    if step == 'snapshot_restore' and k >= 2 and seq[k - 2][1] > 100 * seq[k - 1][1]:
        first.append(seq[k][1])
        continue
    cost.setdefault(step, []).append(seq[k][1])
if 'snapshot_restore' not in cost or 'json_read' not in cost or not first:
    sys.exit('no snapshot rounds profiled')
med = {k: statistics.median(v) for k, v in cost.items()}
snap = med['snapshot_take'] + med['snapshot_restore'] + med['snapshot_release']
json = med['json_write'] + med['json_read'] + med['json_release']
print('instructions a round (median of %d and %d rounds)' % (len(cost['snapshot_restore']), len(cost['json_read'])))
print('  snapshot: take %d, restore %d, free %d: %d' % (med['snapshot_take'], med['snapshot_restore'],
                                                         med['snapshot_release'], snap))
print('  JSON:     write %d, read %d, free %d: %d' % (med['json_write'], med['json_read'], med['json_release'], json))
print('  ratio %.3f (take %.3f, restore %.3f, free %.3f of the JSON round)' % (
    snap / json, med['snapshot_take'] / json, med['snapshot_restore'] / json, med['snapshot_release'] / json))
print('  first restore after a load: %d (median of %d)' % (statistics.median(first), len(first)))
PY
