#!/usr/bin/env bash
# The benchmark: builds Release with the benchmarks, writes the three sources (a
# structured WPS2002 document, random bytes, UTF-16LE text dense in Menksoft units)
# into a scratch folder and prints every figure:
#   - qandor-extract's whole-process wall time and peak memory in both modes, as
#     medians of runs taken in turns, and their ratios against the floor program
#     (read the whole file into fresh memory, write it all out), cp, and
#     strings -a -el SOURCE > /dev/null;
#   - with Google Benchmark, the throughput of each mode through the engine's one call,
#     each locator and each decoder beside memcpy and memmem on the same buffers;
#   - writing the structured document as .docx and .odt beside its UTF-8 text.
# The machine is shared: other load shows in the figures, so run it on a quiet one.
#
#   tools/benchmark.sh [--smoke] [--runs N] [--size BYTES] [--folder DIR]
#
# --smoke: 1 MiB sources, two runs, short measurements: seconds, to show that it works.
# --folder: where the sources and targets go. By default a scratch folder in /dev/shm
#   (tmpfs), so that the writeback of one run's 64 MiB target to the disk does not
#   fall into the next run's time; give a folder on a disk to measure with it.
# QANDOR_BENCH_BUILD names the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" libbenchmark-dev binutils coreutils libzip-dev pkg-config

size=$((64 << 20))
runs=15
document_runs=5
folder=""
engine_flags=()
while [ $# -gt 0 ]; do
    case "$1" in
        --smoke) size=$((1 << 20)); runs=2; document_runs=2
                 engine_flags=(--benchmark_min_time=0.01 --benchmark_repetitions=1) ;;
        --runs) runs=$2; shift ;;
        --size) size=$2; shift ;;
        --folder) folder=$2; shift ;;
        *) echo "usage: tools/benchmark.sh [--smoke] [--runs N] [--size BYTES] [--folder DIR]" >&2; exit 2 ;;
    esac
    shift
done

build=${QANDOR_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQANDOR_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target qandor-extract qandor-floor qandor-bench-files \
    qandor-process-bench qandor-engine-bench qandor-document-bench >/dev/null

if [ -z "$folder" ]; then
    scratch_parent=/dev/shm
    [ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
    folder=$(mktemp -d "$scratch_parent/qandor-bench.XXXXXX")
    trap 'rm -rf "$folder"' EXIT
fi
mkdir -p "$folder"

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Files in $folder ($(df --output=fstype "$folder" | tail -1))"
"$build/bench/qandor-bench-files" --size "$size" "$folder"
"$build/bench/qandor-process-bench" --folder "$folder" --extract "$build/cli/qandor-extract" \
    --floor "$build/bench/qandor-floor" --runs "$runs"
echo
"$build/bench/qandor-engine-bench" --size="$size" "${engine_flags[@]}"
echo
"$build/bench/qandor-document-bench" --size "$size" --runs "$document_runs" --folder "$folder" \
    --extract "$build/cli/qandor-extract"
