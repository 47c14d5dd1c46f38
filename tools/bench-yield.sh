#!/usr/bin/env bash
# The yield benchmark of the three modes on damaged documents: builds Release with the
# benchmarks, then
#   - qandor-yield-bench: recall and precision of format, charset and rescue mode on
#     generated documents (sizes 8, 32 and 64 KiB, 12 seeds each) under each kind of
#     damage (spans, flips and cuts; clusters lost, cross-linked or saved by chkdsk,
#     sectors filled; line ends converted, re-encoded, 7-bit; several documents in one
#     file), each against its limit (the recall of the text cells that still stand whole
#     in the file), as a table of medians and worst cases, with the files on which
#     rescue mode's recall falls below 0.98 x the better other mode's, the check that
#     intact documents give rescue mode exactly format mode's units, and the time of
#     the two modes' calls over one 64 MiB document;
#   - the whole-process time of qandor-extract --mode=format and --mode=rescue on the
#     64 MiB sample, intact and cut short, medians of runs taken in turns.
# The machine is shared: other load shows in the times, so run it on a quiet one.
#
#   tools/bench-yield.sh [--smoke] [--seeds N] [--runs N]
#
# --smoke: 2 seeds, a 4 MiB document to time and two runs: seconds, to show that it works.
# QANDOR_BENCH_BUILD names the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" libbenchmark-dev coreutils

seeds=12
runs=5
size=64M
while [ $# -gt 0 ]; do
    case "$1" in
        --smoke) seeds=2; runs=2; size=4M ;;
        --seeds) seeds=$2; shift ;;
        --runs) runs=$2; shift ;;
        *) echo "usage: tools/bench-yield.sh [--smoke] [--seeds N] [--runs N]" >&2; exit 2 ;;
    esac
    shift
done

build=${QANDOR_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQANDOR_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target qandor-yield-bench qandor-extract qandor-make-sample >/dev/null

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
"$build/bench/qandor-yield-bench" --seeds "$seeds" --sizes 8K,32K,64K --time-size "$size" --runs "$runs"

scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
folder=$(mktemp -d "$scratch_parent/qandor-yield.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build/samples/qandor-make-sample" --quiet --seed 64 --size "$size" "$folder/intact.wps"
"$build/samples/qandor-make-sample" --quiet --seed 64 --size "$size" --damage truncate "$folder/cut.wps"

milliseconds() {
    local start end
    start=$(date +%s%N)
    "$build/cli/qandor-extract" --mode="$1" "$2" "$folder/target.txt" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo
echo "Whole-process time of qandor-extract over the $size sample (medians of $runs runs taken in turns):"
echo
echo "| document | --mode=format | --mode=rescue | rescue / format |"
echo "|---|---|---|---|"
for document in intact cut; do
    format_times=()
    rescue_times=()
    for _ in $(seq "$runs"); do
        format_times+=("$(milliseconds format "$folder/$document.wps")")
        rescue_times+=("$(milliseconds rescue "$folder/$document.wps")")
    done
    format=$(printf '%s\n' "${format_times[@]}" | median)
    rescue=$(printf '%s\n' "${rescue_times[@]}" | median)
    name=$([ "$document" = intact ] && echo intact || echo "truncated past half")
    echo "| $name | $format ms | $rescue ms | $(awk -v r="$rescue" -v f="$format" 'BEGIN { printf "%.2f", r / f }') |"
done
