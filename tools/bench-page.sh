#!/usr/bin/env bash
# The page in the benchmark: generated documents (64 MiB and 1 MiB unless
# QANDOR_BENCH_SIZES says otherwise) rescued in headless chromium, timed inside the page
# from the file chosen to its text shown, to its .docx ready (against the native
# --to=docx) and to all its downloads ready, against the native command line's
# whole-process time in the same mode, measured alone (in rounds
# before the browser starts and after it closes, so that the browser's work does not
# slow it down), the longest block of the page's thread and the peak resident memory of
# the renderer that ran the page.
# Run tools/web-tests.sh (or the test command) once first: it builds the command line,
# the page and web/node_modules. QANDOR_BENCH_RUNS: runs of each (median; 5).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${QANDOR_NATIVE_BUILD:-build}
build=${QANDOR_WEB_BUILD:-build-web}
mkdir -p "$build/bench"
sources=()
for size in ${QANDOR_BENCH_SIZES:-64M 1M}; do
    source="$build/bench/sample-$size.wps"
    [ -f "$source" ] || "$native/samples/qandor-make-sample" --quiet --seed 1 --size "$size" "$source"
    sources+=("$PWD/$source")
done
QANDOR_CLI=$PWD/$native/cli/qandor-extract QANDOR_PAGE=$PWD/$build/qandor.html \
    node web/bench/page-bench.mjs "${sources[@]}"
