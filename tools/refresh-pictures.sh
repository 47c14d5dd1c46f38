#!/usr/bin/env bash
# Refreshes the pictures in docs/ that the test runs make: the page in every language at
# desktop and phone sizes (page-*.png, from the page's tests) and the first pages of the
# sample documents (document-*.png, from the documents' checks). The test command writes
# them into its build folders only, so that a test run changes no tracked file; this
# command runs those two steps and copies their pictures here. The dialog's picture comes
# from tools/windows-screenshot.sh, the Unicode sample's from tools/render-unicode-sample.sh.
#
#   tools/refresh-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
documents=${QANDOR_DOCUMENT_BUILD:-build-documents}
web=${QANDOR_WEB_BUILD:-build-web}

rm -f "$documents"/document-*.png "$web"/screenshots/page-*.png
QANDOR_DOCUMENT_BUILD=$documents tools/document-tests.sh
QANDOR_WEB_BUILD=$web tools/web-tests.sh
cp "$documents"/document-*.png "$web"/screenshots/page-*.png docs/
git status --short -- docs
