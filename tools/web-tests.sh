#!/usr/bin/env bash
# Builds the engine as WebAssembly and the page qandor.html (build-web/qandor.html),
# then tests them: the messages between the page and its workers and the engine module
# under Node (the module against the native command line), and the page in headless
# chromium (which also writes the README's screenshots,
# page-*.png, to build-web/screenshots; tools/refresh-pictures.sh copies them to docs/). Installs what it needs; the npm packages come pinned from
# web/package-lock.json, and no browser is downloaded (Debian's chromium is used). The
# native command line is built with libzip, so that the documents compare too.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh

ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" "${PAGE_BUILD_PACKAGES[@]}" chromium \
    fonts-wqy-microhei libharfbuzz-bin libzip-dev pkg-config
# Debian's npm, unless a node that brings its own is installed.
command -v npm >/dev/null || ensure_packages npm

native=${QANDOR_NATIVE_BUILD:-build}
if [ ! -x "$native/cli/qandor-extract" ] || [ ! -x "$native/samples/qandor-make-sample" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j"$(nproc)" --target qandor-extract qandor-make-sample

(cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

# The page's font draws the converted words as the glyph codes meant them.
QANDOR_NATIVE_BUILD=$native tools/unicode-fidelity.sh

export QANDOR_JOBS=$(nproc)
web/build.sh
build=${QANDOR_WEB_BUILD:-build-web}
export QANDOR_CLI=$PWD/$native/cli/qandor-extract
export QANDOR_MAKE_SAMPLE=$PWD/$native/samples/qandor-make-sample
export QANDOR_ENGINE_JS=$PWD/$build/web/qandor-engine.js
export QANDOR_PAGE=$PWD/$build/qandor.html
export QANDOR_WEB_WORK=$PWD/$build/test-work
export QANDOR_SCREENSHOTS=$PWD/$build/screenshots
mkdir -p "$QANDOR_SCREENSHOTS"

node --test web/tests/protocol.test.mjs
node --test web/tests/engine-api.test.mjs
node --test web/tests/page.test.mjs
echo "The page: $QANDOR_PAGE"
