# Shell functions shared by windows-tests.sh and windows-screenshot.sh (sourced,
# not run): a Wine session of our own under Xvfb that ends with the calling script.
# The packages come from ensure_packages (packages.sh, sourced here too).

# shellcheck source=tools/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# start_wine_session PREFIX_FOLDER: an X server and one warm wineserver for the
# Wine prefix in PREFIX_FOLDER (created and set up on first use). Exports DISPLAY
# and the WINE* variables; stop_wine_session ends both again.
start_wine_session() {
    mkdir -p "$1"
    WINEPREFIX=$(cd "$1" && pwd)  # Wine wants an absolute path
    export WINEPREFIX
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    QANDOR_XVFB_PID=$!
    local waited=0
    while [ ! -s "$display_file" ] && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$display_file"
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"

    if [ ! -f "$WINEPREFIX/.qandor-prefix-ready" ]; then
        echo "Setting up the Wine prefix in $WINEPREFIX"
        "$WINE64" wineboot -i >/dev/null 2>&1 || true
        # Installing a CJK font is not enough: the dialog font falls back to it
        # only through this link.
        "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
        # Without a window manager Wine otherwise waits about 2 s whenever a window hides.
        "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        "$WINESERVER" -w
        touch "$WINEPREFIX/.qandor-prefix-ready"
    fi
    # One wineserver for the whole session: a cold start costs seconds per program.
    "$WINESERVER" -p
    "$WINE64" cmd /c exit >/dev/null 2>&1 || true
}

stop_wine_session() {
    if [ -n "${WINEPREFIX:-}" ]; then
        "$WINESERVER" -k >/dev/null 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    if [ -n "${QANDOR_XVFB_PID:-}" ]; then
        kill "$QANDOR_XVFB_PID" 2>/dev/null || true
        wait "$QANDOR_XVFB_PID" 2>/dev/null || true
        QANDOR_XVFB_PID=
    fi
}
