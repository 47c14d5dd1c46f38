#!/usr/bin/env bash
# The main job on a sample: builds qandor-extract and the sample generator, makes a
# Menk WPS2002 sample document, and rescues its text in both modes.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}"

cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-sample -j"$(nproc)" --target qandor-extract qandor-make-sample >/dev/null

mkdir -p out
build-sample/samples/qandor-make-sample --seed 1 --size 64K out/sample.wps
build-sample/cli/qandor-extract out/sample.wps out/sample.txt
build-sample/cli/qandor-extract --mode=charset out/sample.wps out/sample-charset.txt

echo
echo "The rescued text (UTF-16LE with byte-order mark) went to:"
echo "  $(pwd)/out/sample.txt          (format mode)"
echo "  $(pwd)/out/sample-charset.txt  (character-range mode)"
echo "Its first lines, in UTF-8 (Menksoft glyph codes need a Menksoft font to show):"
iconv -f UTF-16 -t UTF-8 out/sample.txt | sed -n 1,8p
