#!/usr/bin/env bash
# Compares the speed of qandor-extract --batch with the one-file form run once per
# document, over the same folder of generated documents, per byte of source.
#   tools/bench-batch.sh [DOCUMENTS] [KIB_PER_DOCUMENT]    (default 1000 and 64)
# Builds build/ (Release) when its qandor-extract is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

documents=${1:-1000}
kib=${2:-64}
program=build/cli/qandor-extract
if [ ! -x "$program" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j2 --target qandor-extract >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One document: a body-text region of runs of 20 Menksoft character cells, each run
# behind its length and followed by a paragraph mark.
cell() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x00\\x00"; }
run="$work/run"
{
    cell 20
    for i in $(seq 0 19); do cell $((0xE234 + i * 7)); done
    printf '\x0d\x00\x00\x00\x00\x00\x00\x00'
} > "$run"
runs=$((kib * 1024 / 92))
# Doubles the run until there are enough of them.
cp "$run" "$work/runs"
while [ "$(stat -c %s "$work/runs")" -lt $((runs * 92)) ]; do
    cat "$work/runs" "$work/runs" > "$work/runs2" && mv "$work/runs2" "$work/runs"
done
document="$work/document"
{
    head -c 16 /dev/zero
    printf '[WPSText]'
    cell 1; head -c 8 /dev/zero; cell "$runs"; printf '\xff\xff\xff\xff'
    head -c $((runs * 92)) "$work/runs"
    printf 'PageInfo'
    head -c 64 /dev/zero
} > "$document"

mkdir -p "$work/archive"
for i in $(seq 1 "$documents"); do
    mkdir -p "$work/archive/$((i % 10))"
    cp "$document" "$work/archive/$((i % 10))/$i.wps"
done
bytes=$(du -cb "$work"/archive/*/*.wps | tail -1 | cut -f1)

seconds() { date +%s.%N; }
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.3f s, %.1f MiB/s", s, b / 1048576 / s }'; }

start=$(seconds)
for source in "$work"/archive/*/*.wps; do
    "$program" "$source" "${source%.wps}.txt" >/dev/null
done
one=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
expected=$(cat "$work/archive/1/1.txt" | md5sum)

start=$(seconds)
"$program" --force --batch "$work/archive" >/dev/null
batch=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
[ "$(md5sum < "$work/archive/1/1.txt")" = "$expected" ] || { echo "targets differ" >&2; exit 1; }

printf '%d documents, %.1f MiB in all\n' "$documents" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"
printf 'one-file form, once per document: %s\n' "$(rate "$one")"
printf -- '--batch:                          %s\n' "$(rate "$batch")"
