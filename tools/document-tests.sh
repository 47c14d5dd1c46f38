#!/usr/bin/env bash
# The editable documents in the programs people open them with: makes a handful of
# samples (intact and damaged), writes each one's .docx and .odt, converts them all to
# PDF with LibreOffice (one soffice call, a private profile) and to pandoc's document
# tree, and checks against `qandor-extract --unicode --encoding=utf-8` of the same mode
# (the documents are `qandor-extract --to=docx|odt` of it):
#   - every document opens: LibreOffice makes its PDF, pandoc reads it;
#   - pandoc's blocks are the document's, in its order: each text box a frame before the
#     body, the table, the body's paragraphs, the recovered text last under its one
#     heading, no banner or heading of the tool's (document_check.py paragraphs: white
#     space normalised); one frame per text box (document_check.py frames);
#   - the PDF's text (pdftotext) holds the text's letters in order (document_check.py
#     pdftext: white space and invisible controls dropped, punctuation counted);
#   - a Mongolian font is embedded in each PDF (pdffonts);
#   - the .odt's lines run top to bottom, the first at the left, no Latin word over
#     another (pdftotext -bbox); the .docx says the same to Word in its XML
#     (w:textDirection tbLrV), which LibreOffice does not lay out vertically;
#   - each table entry is a row of the document's table (document_check.py rows);
#   - the same input gives the same bytes.
# tools/render-documents.sh renders a first page of each kind into docs/.
#
#   tools/document-tests.sh
# QANDOR_DOCUMENT_BUILD names the build folder (default build-documents).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" googletest libgtest-dev libzip-dev libexpat1-dev pkg-config \
    libreoffice-writer-nogui pandoc poppler-utils python3 unzip fonts-noto-core fonts-dejavu-core \
    fonts-noto-cjk fonts-wqy-microhei
# The CJK fonts hold the vertical presentation forms (U+FE10..U+FE4F) that the documents'
# punctuation uses: without them LibreOffice draws a fallback glyph that pdftotext reads
# back as another character.

build=${QANDOR_DOCUMENT_BUILD:-build-documents}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target qandor-extract qandor-make-sample >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qandor-documents.XXXXXX")
trap 'rm -rf "$work"' EXIT
check="python3 tools/lib/document_check.py"
failures=0
passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passed=$((passed + 1)); }

# name  seed  size  damage  mode
samples=(
    "intact-1 1 8K - format"
    "intact-2 2 8K - format"
    "intact-3 3 4K - format"
    "intact-7 7 8K - format"
    "intact-21 21 24K - format"
    "truncated-8 8 16K truncate rescue"
    "flipped-13 13 16K flip:0.002 rescue"
)
documents=()
for sample in "${samples[@]}"; do
    read -r name seed size damage mode <<<"$sample"
    damage_flags=()
    [ "$damage" != - ] && damage_flags=(--damage "$damage")
    made=$("$build/samples/qandor-make-sample" --seed "$seed" --size "$size" "${damage_flags[@]}" "$work/$name.wps")
    # An intact sample's table region holds every entry it was made with.
    # An intact sample's regions hold every text box and table entry it was made with.
    if [ "$damage" = - ]; then
        sed -n 's/.* \([0-9]*\) table entries.*/\1/p' <<<"$made" >"$work/$name.entries"
        sed -n 's/.* \([0-9]*\) text box.*/\1/p' <<<"$made" >"$work/$name.boxes"
    fi
    "$build/cli/qandor-extract" --mode="$mode" --unicode --encoding=utf-8 "$work/$name.wps" "$work/$name.txt" \
        >/dev/null
    for kind in docx odt; do
        "$build/cli/qandor-extract" --mode="$mode" --to="$kind" "$work/$name.wps" "$work/$name-$kind.$kind" \
            >/dev/null
        "$build/cli/qandor-extract" --mode="$mode" --to="$kind" "$work/$name.wps" "$work/$name-$kind-again.$kind" \
            >/dev/null
        if cmp -s "$work/$name-$kind.$kind" "$work/$name-$kind-again.$kind"; then pass; else
            fail "$name.$kind: not the same bytes twice"
        fi
        rm "$work/$name-$kind-again.$kind"
        documents+=("$work/$name-$kind.$kind")
    done
done

echo "LibreOffice: ${#documents[@]} documents to PDF"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work/pdf" \
    "${documents[@]}" >"$work/soffice.log" 2>&1 || { cat "$work/soffice.log"; fail "soffice exited $?"; }

for document in "${documents[@]}"; do
    file=$(basename "$document")
    stem=${file%.*}
    name=${stem%-*}
    kind=${stem##*-}
    pdf="$work/pdf/$stem.pdf"
    echo "--- $file"
    if [ ! -s "$pdf" ]; then
        fail "$file: LibreOffice made no PDF"
        continue
    fi
    pass
    if pdffonts "$pdf" | grep -q 'Mongolian'; then pass; else fail "$file: no Mongolian font embedded"; fi
    if pandoc -f "$kind" -t json "$document" -o "$work/$stem.json" &&
        $check paragraphs "$work/$name.txt" "$work/$stem.json" "$document"; then pass; else
        fail "$file: pandoc's blocks"
    fi
    if [ -f "$work/$name.entries" ]; then
        if $check rows "$work/$stem.json" "$document" "$(cat "$work/$name.entries")"; then pass; else
            fail "$file: table entries as rows"
        fi
        if $check frames "$document" "$work/$stem.json" "$(cat "$work/$name.boxes")"; then pass; else
            fail "$file: a frame per text box"
        fi
    fi
    if [ "$kind" = odt ]; then
        # Vertical lines: the content's order is the reading order; -bbox gives the boxes.
        pdftotext -raw -enc UTF-8 "$pdf" "$work/$stem.pdf.txt"
        pdftotext -bbox -f 1 -l 1 "$pdf" "$work/$stem.bbox.html"
        if $check vertical "$work/$stem.bbox.html" "$work/$name.txt"; then pass; else fail "$file: lines not vertical"; fi
    else
        pdftotext -enc UTF-8 "$pdf" "$work/$stem.pdf.txt"
        if unzip -p "$document" word/document.xml | grep -q '<w:sectPr>.*<w:textDirection w:val="tbLrV"/>'; then
            pass
        else
            fail "$file: no tbLrV text direction on the section"
        fi
    fi
    layout=horizontal
    [ "$kind" = odt ] && layout=vertical
    if $check pdftext "$work/$name.txt" "$work/$stem.pdf.txt" "$layout"; then pass; else fail "$file: the PDF's text"; fi
done

echo "documents: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
