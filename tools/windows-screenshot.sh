#!/usr/bin/env bash
# Starts the real Qandor.exe (the x86_64 build) under Wine on a virtual display and
# saves a picture of its main dialog. Builds it first when build-win64 lacks it.
# Usage: tools/windows-screenshot.sh [--scale PERCENT] [OUTPUT.png]
#   (default: 100 %, docs/dialog.png; --scale 150 draws it as on a display scaled to
#   150 %, docs/dialog-150.png unless OUTPUT is given)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=tools/lib/wine-session.sh
source "$root/tools/lib/wine-session.sh"

scale=100
if [ "${1:-}" = "--scale" ]; then
    scale=${2:?"--scale needs a percentage"}
    shift 2
fi
case "$scale" in
    '' | *[!0-9]* | 0*) echo "--scale takes a whole percentage, such as 150" >&2; exit 2 ;;
esac
if [ "$scale" -eq 100 ]; then
    output=${1:-docs/dialog.png}
    prefix=$root/build-win64/wine-prefix
else
    output=${1:-docs/dialog-$scale.png}
    # A prefix of its own: the tests' prefix keeps 96 DPI.
    prefix=$root/build-win64/wine-prefix-$scale
fi

ensure_packages cmake make g++-mingw-w64-x86-64-posix \
    wine64 fonts-wine xvfb fonts-wqy-microhei xdotool imagemagick

if [ ! -f build-win64/ui/Qandor.exe ]; then
    cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build build-win64 --target Qandor -j 2
fi

trap stop_wine_session EXIT
start_wine_session "$prefix"
# Wine's display scaling is its DPI: 96 for 100 %, 144 for 150 %.
if [ "$scale" -ne 100 ]; then
    "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * scale / 100)) /f \
        >/dev/null 2>&1
fi

(cd build-win64/ui && exec "$WINE64" Qandor.exe) &
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Qandor$' | head -n 1)
sleep 1  # let the dialog finish painting
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "Saved $output"
