#!/usr/bin/env bash
# How faithfully --unicode draws real words: every word of the word bank
# (tests/menksoft/wordbank/wordbank-dev.txt) converted by qandor-extract, shaped by
# hb-shape with Noto Sans Mongolian 3.002 (the page's font: web/node_modules, pinned in
# web/package-lock.json, turned into TrueType with fontTools in the build folder) and
# compared glyph outline by glyph outline with the spelling that
# tests/menksoft/wordbank/menksoft-noto3.tsv gives for each code and position.
# Fails unless at least 99.9 % of the words are drawn exactly and no word shows a
# variation selector drawn as a box; lists every miss. Then checks that 40,000 random
# glyph sequences show no box either, and that --unicode=legacy
# gives, word for word, the older spelling recorded in wordbank-dev.legacy.txt, and
# prints (for information) how many words Debian's Noto Sans Mongolian 2.001 draws the
# same in both spellings.
#
#   tools/unicode-fidelity.sh     (QANDOR_NATIVE_BUILD names the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" python3-fonttools libharfbuzz-bin fonts-noto-core
command -v npm >/dev/null || ensure_packages npm

native=${QANDOR_NATIVE_BUILD:-build}
if [ ! -x "$native/cli/qandor-extract" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j4 --target qandor-extract >/dev/null
woff=web/node_modules/@fontsource/noto-sans-mongolian/files/noto-sans-mongolian-mongolian-400-normal.woff
if [ ! -f "$woff" ]; then
    (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

work=$native/unicode-fidelity
mkdir -p "$work"
# Debian's python3, which has python3-fonttools, before any other on the PATH.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" -c 'import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1]); font.flavor = None; font.save(sys.argv[2])
version = font["head"].fontRevision
assert round(version, 3) == 3.002, f"{sys.argv[1]}: version {version}, not 3.002"' "$woff" "$work/NotoSansMongolian-3.002.ttf"

bank=tests/menksoft/wordbank
fidelity=("$python" tools/lib/unicode_fidelity.py --cli "$native/cli/qandor-extract" --words "$bank/wordbank-dev.txt"
          --table "$bank/menksoft-noto3.tsv" --glyph-table engine/core/text/menksoft/menksoft.tsv)
"${fidelity[@]}" --font "$work/NotoSansMongolian-3.002.ttf" --work "$work/current" --min 99.9 --no-boxes \
    --label "--unicode, Noto Sans Mongolian 3.002"
# Random sequences of glyphs, which no word bank holds (a T with FVS1 before MVS, say):
# still no selector drawn as a box.
"${fidelity[@]}" --font "$work/NotoSansMongolian-3.002.ttf" --work "$work/random" --random 40000 --no-boxes \
    --quiet-misses --label "--unicode, random glyph sequences, Noto Sans Mongolian 3.002"
"${fidelity[@]}" --font "$work/NotoSansMongolian-3.002.ttf" --work "$work/legacy" --option=--unicode=legacy \
    --expect "$bank/wordbank-dev.legacy.txt" --quiet-misses --label "--unicode=legacy, Noto Sans Mongolian 3.002"
# The older font draws the older spelling as it was made for: how many words look the
# same there in both spellings.
"${fidelity[@]}" --font /usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf --work "$work/old-font" \
    --against-option=--unicode=legacy --quiet-misses \
    --label "--unicode against --unicode=legacy, Debian's Noto Sans Mongolian 2.001"
