#!/usr/bin/env bash
# The pictures of --unicode: rescues a generated sample document twice, as it is and
# with --unicode, and renders the same lines of both:
#   docs/unicode-sample.png   converted, with Noto Sans Mongolian, in vertical columns
#   docs/menksoft-sample.png  unconverted, with Noto Sans, as any ordinary font shows
#                             Menksoft glyph codes
# The lines are the first few of the sample whose converted text Noto Sans Mongolian
# draws whole (no .notdef glyph: no Latin, no vertical punctuation forms).
# hb-view lays this font out well only horizontally; the vertical picture is the
# horizontal one, its lines in reverse order, turned a quarter clockwise, which is how
# Mongolian stands: columns from left to right, each read from the top.
#
# Usage: tools/render-unicode-sample.sh [SEED]   (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" libharfbuzz-bin fonts-noto-core imagemagick

seed=${1:-4}
lines_wanted=3
fonts=/usr/share/fonts/truetype/noto
mongolian_font=$fonts/NotoSansMongolian-Regular.ttf
ordinary_font=$fonts/NotoSans-Regular.ttf

cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-sample -j2 --target qandor-extract qandor-make-sample >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-sample/samples/qandor-make-sample --quiet --seed "$seed" --size 8K "$work/sample.wps"
build-sample/cli/qandor-extract --encoding=utf-8 "$work/sample.wps" "$work/plain.txt" >/dev/null
build-sample/cli/qandor-extract --unicode --encoding=utf-8 "$work/sample.wps" "$work/unicode.txt" >/dev/null

# Line ends are the same in both targets: the conversion keeps CR LF as it is.
tr -d '\r' <"$work/plain.txt" >"$work/plain.lines"
tr -d '\r' <"$work/unicode.txt" >"$work/unicode.lines"
: >"$work/plain.pick"
: >"$work/unicode.pick"
picked=0
total=$(wc -l <"$work/unicode.lines")
for ((n = 1; n <= total && picked < lines_wanted; n++)); do
    line=$(sed -n "${n}p" "$work/unicode.lines")
    bytes=$(printf '%s' "$line" | wc -c)
    # Long enough to show words joined, short enough for a picture.
    ((bytes >= 40 && bytes <= 200)) || continue
    printf '%s' "$line" | hb-shape --no-positions --no-clusters "$mongolian_font" |
        grep -q '\.notdef' && continue
    printf '%s\n' "$line" >>"$work/unicode.pick"
    sed -n "${n}p" "$work/plain.lines" >>"$work/plain.pick"
    picked=$((picked + 1))
done
if ((picked == 0)); then
    echo "no line of the sample (seed $seed) that Noto Sans Mongolian draws whole; try another seed" >&2
    exit 1
fi

view() {  # FONT TEXT-FILE OUTPUT.png
    hb-view "$1" --text-file="$2" --font-size=44 --margin=28 --line-space=12 \
        --background=#ffffff --foreground=#000000 -O png -o "$3"
}
mkdir -p docs
tac "$work/unicode.pick" >"$work/unicode.reversed"
view "$mongolian_font" "$work/unicode.reversed" "$work/unicode-horizontal.png"
# -strip: no time stamps, the same picture from the same text.
convert "$work/unicode-horizontal.png" -rotate 90 -strip docs/unicode-sample.png
view "$ordinary_font" "$work/plain.pick" "$work/menksoft.png"
convert "$work/menksoft.png" -strip docs/menksoft-sample.png

echo "Rendered $picked line(s) of the sample (seed $seed):"
echo "  docs/unicode-sample.png   converted with --unicode, Noto Sans Mongolian, vertical"
echo "  docs/menksoft-sample.png  unconverted, Noto Sans"
cat "$work/unicode.pick"
