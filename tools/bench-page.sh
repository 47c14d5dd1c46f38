#!/usr/bin/env bash
# The page in the benchmark: a generated document (64 MiB unless QANDOR_BENCH_SIZE says
# otherwise) rescued in headless chromium, timed inside the page from the file chosen
# to its text shown, beside the native command line's whole-process time in the same
# run, and the longest block of the page's thread. Run tools/web-tests.sh (or the test
# command) once first: it builds the command line, the page and web/node_modules.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${QANDOR_NATIVE_BUILD:-build}
build=${QANDOR_WEB_BUILD:-build-web}
size=${QANDOR_BENCH_SIZE:-64M}
mkdir -p "$build/bench"
source="$build/bench/sample-$size.wps"
[ -f "$source" ] || "$native/samples/qandor-make-sample" --quiet --seed 1 --size "$size" "$source"
QANDOR_CLI=$PWD/$native/cli/qandor-extract QANDOR_PAGE=$PWD/$build/qandor.html \
    node web/bench/page-bench.mjs "$PWD/$source"
