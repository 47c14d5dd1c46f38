#!/usr/bin/env bash
# Builds the Windows programs and tests them:
#   build-win32/  the 32-bit release (i686): ui/Qandor.exe and cli/qandor-extract.exe;
#                 checked without running (imports, resources), since nothing 32-bit
#                 runs on the build machines;
#   build-win64/  the x86_64 build, whose tests run under Wine on a virtual X display.
# Installs what it needs with apt-get when it is missing. Exits non-zero when a
# build or a test fails. Usage: tools/windows-tests.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=tools/lib/wine-session.sh
source "$root/tools/lib/wine-session.sh"

ensure_packages cmake make googletest \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
    wine64 fonts-wine xvfb fonts-wqy-microhei

jobs=2  # the build machines' cores are shared

echo "== x86_64 build (tested under Wine)"
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=ON
cmake --build build-win64 -j "$jobs"

echo "== i686 release build"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=ON \
    -DQANDOR_RESOURCE_REFERENCE="$root/build-win64/ui/Qandor.exe"
cmake --build build-win32 -j "$jobs"

trap stop_wine_session EXIT
start_wine_session "$root/build-win64/wine-prefix"

failed=0
echo "== tests of the x86_64 build"
ctest --test-dir build-win64 --output-on-failure || failed=1
echo "== checks of the i686 release build"
ctest --test-dir build-win32 --output-on-failure || failed=1

if [ "$failed" -ne 0 ]; then
    echo "Some Windows tests failed." >&2
    exit 1
fi
echo "All Windows tests passed. Release: build-win32/ui/Qandor.exe, build-win32/cli/qandor-extract.exe"
