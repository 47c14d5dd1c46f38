#!/usr/bin/env bash
# Compares the speed of qandor-extract --batch with the one-file form run once per
# document, over the same folder of generated documents, per byte of source; then,
# on a disk (under build/) and on /dev/shm, with a per-file durable program
# (bench/durable_writes.cpp: write, fsync, rename, fsync the folder, file by file)
# writing the same targets, in the same run, as ratios, with each one's peak memory.
#   tools/bench-batch.sh [DOCUMENTS] [KIB_PER_DOCUMENT] [ROUNDS]   (default 1000, 64, 3)
# Builds build/ (Release) when its qandor-extract is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" time

documents=${1:-1000}
kib=${2:-64}
rounds=${3:-3}
program=build/cli/qandor-extract
if [ ! -x "$program" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j2 --target qandor-extract >/dev/null
fi
durable=build/qandor-durable-writes
if [ ! -x "$durable" ] || [ bench/durable_writes.cpp -nt "$durable" ]; then
    c++ -O2 -std=c++20 bench/durable_writes.cpp -o "$durable"
fi

work=$(mktemp -d)
disk=build/bench-batch-disk
trap 'rm -rf "$work" "$disk" /dev/shm/qandor-bench-batch.$$' EXIT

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

# The batch (grouped flushes) against the per-file durable program, writing the same
# targets on the same file system: the least time of each over the rounds, and the
# peak resident memory of each.
compare_durable() {
    local label=$1 root=$2
    rm -rf "$root" && mkdir -p "$root"
    cp -r "$work/archive" "$root/archive"
    local best_batch="" best_durable="" memory_batch=0 memory_durable=0 round start elapsed
    for round in $(seq 1 "$rounds"); do
        find "$root/archive" -name '*.txt*' -delete
        sync
        start=$(seconds)
        /usr/bin/time -f %M -o "$root/memory" "$program" --batch "$root/archive" >/dev/null
        elapsed=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
        best_batch=$(awk -v a="${best_batch:-$elapsed}" -v b="$elapsed" 'BEGIN { print (b < a ? b : a) }')
        memory_batch=$(cat "$root/memory")
        find "$root/archive" -name '*.txt' > "$root/list"
        sync
        start=$(seconds)
        /usr/bin/time -f %M -o "$root/memory" "$durable" "$root/list"
        elapsed=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
        best_durable=$(awk -v a="${best_durable:-$elapsed}" -v b="$elapsed" 'BEGIN { print (b < a ? b : a) }')
        memory_durable=$(cat "$root/memory")
        cmp -s "$root/archive/1/1.txt" "$root/archive/1/1.txt.durable" || { echo "durable copy differs" >&2; exit 1; }
        [ "$(md5sum < "$root/archive/1/1.txt")" = "$expected" ] || { echo "targets differ" >&2; exit 1; }
    done
    printf '%-9s --batch %.3f s (%d KiB peak), per-file durable program %.3f s (%d KiB peak): %.2f x\n' \
        "$label" "$best_batch" "$memory_batch" "$best_durable" "$memory_durable" \
        "$(awk -v a="$best_batch" -v b="$best_durable" 'BEGIN { print a / b }')"
    rm -rf "$root"
}
compare_durable "disk:" "$disk"
compare_durable "/dev/shm:" "/dev/shm/qandor-bench-batch.$$"
