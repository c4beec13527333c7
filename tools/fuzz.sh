#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer) in build-fuzz and
# runs each for a while on a copy of its seed corpus (fuzz/corpus/<target>).
#   tools/fuzz.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_JOBS] [TARGET...]
# Defaults: 600 seconds a target, the targets one after another, a build
# job a core, every target of fuzz/CMakeLists.txt. Inputs that make a target fail are kept
# under build-fuzz/findings/<target>/ and listed at the end; add each to its
# corpus (and the fault's unit test) once it is fixed. The run's log of a
# target is build-fuzz/findings/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
parallel=1
jobs=$(nproc)
while getopts "t:j:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) jobs=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  read -r -a targets <<< "$(sed -n '/^set(VEK_FUZZ_TARGETS/,/)/p' fuzz/CMakeLists.txt |
    tr -d '()' | sed 's/^set//; s/VEK_FUZZ_TARGETS//' | tr '\n' ' ')"
fi

cc=clang-14
cxx=clang++-14
command -v "$cxx" > /dev/null || { echo "fuzz.sh: $cxx is not installed (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 2; }
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$cc \
  -DCMAKE_CXX_COMPILER=$cxx -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DVEK_SANITIZE=ON \
  -DVEK_DEV_STUBS=OFF -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF "${launcher[@]}" > /dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

# Leaks are looked for after every input; what the kernel made for the
# whole process is not freed at exit, and is no finding.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}leak_check_at_exit=0"
findings=build-fuzz/findings
mkdir -p "$findings"
run_one() {
  local target=$1 binary work
  binary=$(find build-fuzz -name "$target" -type f -perm -u+x | head -n 1)
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$target/." "$work/"
  mkdir -p "$findings/$target"
  echo "fuzz.sh: $target for $seconds s"
  # A failing input ends a run; the loop starts another until the time is
  # up, unless the failure came at once (a seed of the corpus fails).
  local end=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$end" ]; do
    local start left
    start=$(date +%s)
    left=$(( end - start ))
    if "$binary" "$work" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/$target/" -print_final_stats=1 >> "$findings/$target.log" 2>&1; then
      break
    fi
    [ $(( $(date +%s) - start )) -ge 10 ] || break
  done
  rm -rf "$work"
}
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for target in "${targets[@]}"; do
  runs=$(grep -c "^Done " "$findings/$target.log" 2>/dev/null || true)
  execs=$(grep -o "stat::number_of_executed_units: *[0-9]*" "$findings/$target.log" | awk '{s += $2} END {print s + 0}')
  found=$(find "$findings/$target" -type f | wc -l)
  echo "$target: $execs inputs run, $found failing input(s)${runs:+, $runs run(s) ended by time}"
  if [ "$found" -gt 0 ]; then
    find "$findings/$target" -type f | sed 's/^/  /'
    status=1
  fi
done
exit $status
