#!/usr/bin/env bash
# Starts the real Qandor.exe (the x86_64 build) under Wine on a virtual display and
# saves a picture of its main dialog. Builds it first when build-win64 lacks it.
# Usage: tools/windows-screenshot.sh [OUTPUT.png]   (default: docs/dialog.png)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=tools/lib/wine-session.sh
source "$root/tools/lib/wine-session.sh"

output=${1:-docs/dialog.png}
ensure_packages cmake make g++-mingw-w64-x86-64-posix \
    wine64 fonts-wine xvfb fonts-wqy-microhei xdotool imagemagick

if [ ! -f build-win64/ui/Qandor.exe ]; then
    cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build build-win64 --target Qandor -j 2
fi

trap stop_wine_session EXIT
start_wine_session "$root/build-win64/wine-prefix"

(cd build-win64/ui && exec "$WINE64" Qandor.exe) &
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qandor$' | head -n 1)
sleep 1  # let the dialog finish painting
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "Saved $output"
