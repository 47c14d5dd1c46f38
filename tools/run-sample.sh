#!/usr/bin/env bash
# What Qandor is for, on a sample: builds qandor-extract and the sample generator, makes
# a Menk WPS2002 document and a copy of it cut short (as a broken save or disk leaves
# one), rescues the copy in format mode and in rescue mode, and shows what each got
# back and the first lines of the rescued text as Unicode Mongolian. The files go to
# out/sample/; with a qandor-extract that writes documents (--to=docx), the .docx and
# .odt too.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" libzip-dev pkg-config

cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-sample -j"$(nproc)" --target qandor-extract qandor-make-sample >/dev/null
extract=build-sample/cli/qandor-extract
make_sample=build-sample/samples/qandor-make-sample

dir=out/sample
rm -rf "$dir"
mkdir -p "$dir"
"$make_sample" --quiet --seed 1 --size 64K "$dir/intact.wps"
"$make_sample" --quiet --seed 1 --size 64K --damage truncate "$dir/damaged.wps"

# The units (UTF-16 code units of text) of one rescue, from the --json report.
json_field() {  # NAME JSON-LINE
    sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p" <<<"$2"
}
rescue() {  # MODE SOURCE: writes $dir/MODE/SOURCE-NAME.txt, prints the JSON line
    "$extract" --mode="$1" --json --force --out "$dir/$1" --batch "$2"
}
intact=$(rescue format "$dir/intact.wps")
format=$(rescue format "$dir/damaged.wps")
rescued=$(rescue rescue "$dir/damaged.wps")
"$extract" --mode=rescue --unicode --encoding=utf-8 "$dir/damaged.wps" "$dir/damaged-unicode.txt" >/dev/null

echo "A Mongolian WPS2002 document of $(stat -c %s "$dir/intact.wps") bytes, cut to $(stat -c %s "$dir/damaged.wps"):"
echo "  the intact document, format mode:  $(json_field units "$intact") units of text"
echo "  the damaged copy, format mode:     $(json_field units "$format") units ($dir/format/damaged.txt)"
echo "  the damaged copy, rescue mode:     $(json_field units "$rescued") units," \
    "$(json_field recovered "$rescued") of them recovered outside the regions ($dir/rescue/damaged.txt)"
echo
echo "Its first lines, rescued, as Unicode Mongolian (--mode=rescue --unicode --encoding=utf-8):"
# awk reads to the end: a head that stopped early would fail the pipeline (SIGPIPE).
tr -d '\r' <"$dir/damaged-unicode.txt" | grep -v -e '^$' -e '^===' | awk 'NR <= 6' |
    LC_ALL=C.UTF-8 sed -E 's/^(.{72}).+/\1 …/; s/^/  /'

# Documents, where this build of qandor-extract writes them (libzip).
usage=$("$extract" --help)
if grep -q -- --to=docx <<<"$usage" && ! grep -q "not in this build" <<<"$usage"; then
    for format in docx odt; do
        "$extract" --mode=rescue --to="$format" "$dir/damaged.wps" "$dir/damaged.$format" >/dev/null
    done
    echo
    echo "As documents: $dir/damaged.docx, $dir/damaged.odt"
fi
