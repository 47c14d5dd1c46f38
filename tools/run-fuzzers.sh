#!/usr/bin/env bash
# Runs each fuzz target of build-fuzz for the given number of seconds (default 600),
# starting from the committed seed corpus. Findings are written to build-fuzz/findings.
#   tools/run-fuzzers.sh [SECONDS [TARGET...]]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
targets=("${@:2}")
[ ${#targets[@]} -gt 0 ] || targets=(format_mode_fuzzer char_range_fuzzer differential_fuzzer)
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    cp -n fuzz/corpus/format/* "$corpus"/
    echo "$target: ${seconds} s"
    build-fuzz/fuzz/$target -max_total_time="$seconds" -dict=fuzz/wps.dict -max_len=8192 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "$corpus" 2>&1 |
        grep -E "^(Done|stat::number_of_executed_units|==|SUMMARY|.*ERROR)" || true
    # libFuzzer exits non-zero and leaves a crash- or leak- file on a finding.
    if compgen -G "build-fuzz/findings/*-*" >/dev/null; then
        echo "$target found a fault: $(ls build-fuzz/findings)" >&2
        exit 1
    fi
done
