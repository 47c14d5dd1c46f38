#!/usr/bin/env bash
# Refreshes the pictures in docs/ of the page and the documents: the page in every
# language at desktop and phone sizes (page-*.png, which the page's tests take into
# build-web/screenshots: a test run changes no tracked file) and the first page of a
# sample as each kind of document (tools/render-documents.sh). The dialog's pictures
# come from tools/windows-screenshot.sh, the Unicode sample's from
# tools/render-unicode-sample.sh.
#
#   tools/refresh-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
web=${QANDOR_WEB_BUILD:-build-web}

tools/render-documents.sh
rm -f "$web"/screenshots/page-*.png
QANDOR_WEB_BUILD=$web tools/web-tests.sh
cp "$web"/screenshots/page-*.png docs/
git status --short -- docs
