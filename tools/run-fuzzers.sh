#!/usr/bin/env bash
# Runs each fuzz target of build-fuzz for the given number of seconds (default 600),
# starting from the committed seed corpus. Findings are written to build-fuzz/findings
# (emptied first), each target's output to build-fuzz/logs. Exits non-zero when any
# target fails or cannot start.
#   tools/run-fuzzers.sh [SECONDS [TARGET...]]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
targets=("${@:2}")
[ ${#targets[@]} -gt 0 ] || targets=(format_mode_fuzzer char_range_fuzzer differential_fuzzer document_parts_fuzzer)
# Findings of an earlier run would be taken for this run's.
rm -rf build-fuzz/findings build-fuzz/logs
mkdir -p build-fuzz/findings build-fuzz/logs
failed=()
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$corpus"
    cp -n fuzz/corpus/format/* "$corpus"/
    echo "$target: ${seconds} s"
    # libFuzzer exits non-zero on a finding (leaving a crash- or leak- file) and when it
    # cannot start; a target that is missing cannot start either.
    status=0
    build-fuzz/fuzz/$target -max_total_time="$seconds" -dict=fuzz/wps.dict -max_len=8192 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "$corpus" >"$log" 2>&1 || status=$?
    grep -E "^(Done|stat::number_of_executed_units|==|SUMMARY|.*ERROR)" "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed with exit status $status (log: $log)" >&2
        failed+=("$target")
    fi
done
if compgen -G "build-fuzz/findings/*" >/dev/null; then
    echo "findings: $(ls build-fuzz/findings)" >&2
fi
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
