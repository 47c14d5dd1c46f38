#!/usr/bin/env bash
# Builds the engine as WebAssembly (build-web/web/qandor-engine.js) and the page that
# holds everything in one file (build-web/qandor.html). Installs what it needs with
# apt-get; expects web/node_modules from `npm ci` (tools/web-tests.sh and
# packaging/make-release.sh run it), which holds the page's Mongolian font.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" "${PAGE_BUILD_PACKAGES[@]}"
build=${QANDOR_WEB_BUILD:-build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# Debian's emscripten ships its system libraries prebuilt, in a read-only ("frozen")
# cache under /usr/share/emscripten: nothing is built into a cache at all.
# Its JS optimizer loads Debian's node modules, also under a node that is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Exceptions on for every file: format mode ends its regions by them.
if [ ! -f "$build/CMakeCache.txt" ]; then
    emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-fexceptions >/dev/null
fi
cmake --build "$build" -j"${QANDOR_JOBS:-2}" --target qandor_web
node web/build-page.mjs "$build/web/qandor-engine.js" "$build/qandor.html"
