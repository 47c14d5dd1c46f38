#!/usr/bin/env bash
# Renders the first page of a rescued sample as each kind of editable document, as
# LibreOffice lays it out, into docs/: document-odt.png (vertical lines, the text boxes
# framed before the body) and document-docx.png (LibreOffice shows the .docx's lines
# horizontally: it does not apply tbLrV, which Word does).
#
#   tools/render-documents.sh [SEED]      (default 2: five text boxes, a table, the body)
# QANDOR_DOCUMENT_BUILD names the build folder (default build-documents).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" libzip-dev pkg-config libreoffice-writer-nogui poppler-utils \
    fonts-noto-core fonts-dejavu-core fonts-noto-cjk

seed=${1:-2}
build=${QANDOR_DOCUMENT_BUILD:-build-documents}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target qandor-extract qandor-make-sample >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qandor-render.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/samples/qandor-make-sample" --seed "$seed" --size 8K "$work/sample.wps"
for kind in odt docx; do
    "$build/cli/qandor-extract" --to="$kind" "$work/sample.wps" "$work/document-$kind.$kind" >/dev/null
done
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work" \
    "$work/document-odt.odt" "$work/document-docx.docx" >/dev/null 2>&1
mkdir -p docs
for kind in odt docx; do
    pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/document-$kind.pdf" "docs/document-$kind"
    echo "docs/document-$kind.png"
done
