#!/usr/bin/env bash
# Checks the release packages that packaging/make-release.sh left in OUT/dist:
# - the web page qandor-<version>.html, which each package carries the same bytes of;
# - the .deb: installed with dpkg into an empty root of its own, the command line runs
#   from there (--version, a rescue of a generated sample), its man page renders
#   without warnings, shows the project's version and names every option of --help,
#   the bash completion completes, the page is /usr/share/qandor/qandor.html, the
#   desktop's menu entry is valid and opens that page, its icon is there, lintian
#   reports no error;
# - `cmake --install` puts each file in its place;
# - the zips: the expected files, i686 and x86_64 executables importing system DLLs
#   only, version resources and manifests of the project's version, the page as
#   Qandor.html, README.txt (of the project's version) and THIRD_PARTY_NOTICES.txt with
#   a byte-order mark and CR LF line ends, and the x86_64 qandor-extract.exe --version
#   under Wine.
# Usage: packaging/test-release.sh [OUT]   (OUT defaults to build-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source tools/lib/wine-session.sh
ensure_packages dpkg-dev lintian man-db groff-base bash-completion unzip file desktop-file-utils \
    binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 xvfb

out=$(cd "${1:-build-release}" && pwd)
version=$(sed -n 's/^ *project(Qandor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt | head -n 1)
work="$out/test"
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# ---- the web page
page="$out/dist/qandor-${version}.html"
if [ -s "$page" ] && head -c 100 "$page" | grep -qi '^<!doctype html>' && grep -q '</html>' "$page"; then
    pass "qandor-${version}.html ($(($(stat -c %s "$page") / 1024)) KiB)"
else
    fail "no page $page, or not a whole HTML file"
fi
# The same page where a package put it.
check_page() {  # FILE WHERE
    if cmp -s "$page" "$1"; then
        pass "the page is $2"
    else
        fail "$2 is not the page qandor-${version}.html"
    fi
}

# ---- the Debian package
deb="$out/dist/qandor_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $deb: run packaging/make-release.sh first" >&2; exit 1; }

# An empty root with a dpkg database of its own; the package's dependencies (libc6,
# libstdc++6, ...) are the host's, so they are not installed there.
dpkg_root="$work/root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
touch "$dpkg_root/var/lib/dpkg/status"
if dpkg --root="$dpkg_root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 &&
    [ "$(dpkg-query --admindir="$dpkg_root/var/lib/dpkg" -W -f='${Status} ${Version}' qandor)" = \
        "install ok installed $version" ]; then
    pass "dpkg -i into an empty root"
else
    cat "$work/dpkg.log" >&2
    fail "dpkg -i of $deb"
fi
extract="$dpkg_root/usr/bin/qandor-extract"
check_page "$dpkg_root/usr/share/qandor/qandor.html" "/usr/share/qandor/qandor.html in the .deb"

# The menu entry: valid, and opening the installed page with xdg-open; its icon.
desktop="$dpkg_root/usr/share/applications/qandor.desktop"
if [ ! -f "$desktop" ]; then
    fail "no /usr/share/applications/qandor.desktop in the .deb"
elif ! validation=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$validation" ]; then
    fail "desktop-file-validate: $validation"
elif [ "$(grep -E '^(Exec|Icon|Type)=' "$desktop" | sort | tr '\n' ' ')" != \
    'Exec=xdg-open "/usr/share/qandor/qandor.html" Icon=qandor Type=Application ' ]; then
    fail "the menu entry does not open the installed page: $(grep -E '^(Exec|Icon)=' "$desktop" | tr '\n' ' ')"
else
    pass "the menu entry is valid and opens /usr/share/qandor/qandor.html"
fi
for size in 32 128; do
    icon="$dpkg_root/usr/share/icons/hicolor/${size}x${size}/apps/qandor.png"
    case $(file -b "$icon" 2>/dev/null) in
        "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced") pass "the ${size}-pixel icon" ;;
        *) fail "no ${size}x${size} PNG icon at ${icon#"$dpkg_root"}" ;;
    esac
done
case $(dpkg-deb -f "$deb" Recommends) in
    *xdg-utils*) pass "recommends xdg-utils, whose xdg-open the menu entry runs" ;;
    *) fail "the .deb does not recommend xdg-utils" ;;
esac

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
    *libc6*libstdc++6* | *libstdc++6*libc6*) pass "dependencies: $depends" ;;
    *) fail "dependencies not computed: '$depends'" ;;
esac

version_text=$("$extract" --version 2>&1) && status=0 || status=$?
if [ "$status" -eq 0 ] && [ "$version_text" = "qandor-extract $version" ]; then
    pass "--version: $version_text"
else
    fail "--version gave '$(head -n 1 <<<"$version_text")' (exit $status), wanted 'qandor-extract $version'"
fi

make_sample=$(find -H "$out/linux" -type f -name qandor-make-sample -perm -u+x | head -n 1)
if [ -z "$make_sample" ]; then
    fail "no qandor-make-sample in $out/linux"
else
    "$make_sample" --quiet --seed 7 --size 24K --expected "$work/expected.txt" "$work/sample.wps"
    if "$extract" "$work/sample.wps" "$work/sample.txt" >"$work/extract.out" &&
        cmp -s "$work/expected.txt" "$work/sample.txt"; then
        pass "the installed qandor-extract rescues a sample"
    else
        fail "the installed qandor-extract did not rescue the sample as expected"
    fi
    # The package is built with libzip: its command line writes the editable documents.
    if "$extract" --to=docx "$work/sample.wps" "$work/sample.docx" >/dev/null &&
        [ "$(head -c 2 "$work/sample.docx")" = PK ]; then
        pass "the installed qandor-extract writes a .docx"
    else
        fail "the installed qandor-extract writes no .docx (built without libzip?)"
    fi
fi

man_page="$dpkg_root/usr/share/man/man1/qandor-extract.1.gz"
if [ -f "$man_page" ]; then
    warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >"$work/man.txt") || true
    if [ -z "$warnings" ] && grep -q '^NAME' "$work/man.txt"; then
        pass "man -l renders the page without warnings"
    else
        fail "man -l: ${warnings:-no NAME section}"
    fi
    # The footer and --version's description show the project's version, nothing else.
    if [ "$(tr -s ' \n' '  ' <"$work/man.txt" | grep -oE '(Qandor|qandor-extract) [0-9][0-9.]*[0-9]' | sort -u)" = \
        "$(printf 'Qandor %s\nqandor-extract %s' "$version" "$version")" ] &&
        ! grep -qE '@[A-Za-z_]+@' "$work/man.txt"; then
        pass "the man page shows version $version"
    else
        fail "the man page does not show version $version: $(grep -E '@[A-Za-z_]+@|Qandor [0-9]' "$work/man.txt" | head -n 3)"
    fi
    # Every option that --help lists (the words that begin with - on its option
    # lines, the usage lines included) appears in the rendered page.
    help_options=$("$extract" --help | grep -E '^ *(Usage:|qandor-extract|\[|-)' |
        grep -oE '(^|[][ ])--?[a-z][a-z0-9-]*(=[a-z0-9-]+)?' | tr -d '[] ' | sort -u)
    help_options+=$'\n--'
    absent=""
    while IFS= read -r option; do
        grep -qF -e "$option" "$work/man.txt" || absent+=" $option"
    done <<<"$help_options"
    if [ "$(wc -l <<<"$help_options")" -lt 10 ]; then
        fail "too few options read from --help: $(tr '\n' ' ' <<<"$help_options")"
    elif [ -n "$absent" ]; then
        fail "the man page lacks options of --help:$absent"
    else
        pass "the man page has every option of --help ($(tr '\n' ' ' <<<"$help_options"))"
    fi
else
    fail "no man page at usr/share/man/man1/qandor-extract.1.gz"
fi

completion="$dpkg_root/usr/share/bash-completion/completions/qandor-extract"
if [ -f "$completion" ] && bash "$root/packaging/test-completion.sh" "$completion" "$work/completion"; then
    pass "bash completion"
else
    fail "bash completion"
fi

if lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1; then
    pass "lintian: no error$(grep -c '^[WI]:' "$work/lintian.txt" | sed 's/^/, warnings and notes: /')"
else
    cat "$work/lintian.txt" >&2
    fail "lintian reports errors"
fi

# ---- cmake --install
cmake --install "$out/linux" --prefix "$work/prefix" >/dev/null
for file in bin/qandor-extract share/man/man1/qandor-extract.1 share/doc/qandor/README.md \
    share/doc/qandor/THIRD_PARTY_NOTICES.md share/bash-completion/completions/qandor-extract \
    share/qandor/qandor.html share/applications/qandor.desktop share/icons/hicolor/32x32/apps/qandor.png \
    share/icons/hicolor/128x128/apps/qandor.png; do
    [ -f "$work/prefix/$file" ] || fail "cmake --install put no $file"
done
# The entry opens the page where this install put it.
grep -qxF "Exec=xdg-open \"$work/prefix/share/qandor/qandor.html\"" "$work/prefix/share/applications/qandor.desktop" ||
    fail "cmake --install: the menu entry does not open $work/prefix/share/qandor/qandor.html"
sed "s/@PROJECT_VERSION@/$version/g" packaging/qandor-extract.1 |
    cmp -s - "$work/prefix/share/man/man1/qandor-extract.1" ||
    fail "cmake --install: the man page is not packaging/qandor-extract.1 of version $version"
[ -x "$work/prefix/bin/qandor-extract" ] && pass "cmake --install layout"

# ---- the Windows zips
# A text for Notepad: byte-order mark, valid UTF-8, CR LF and no other line end.
check_windows_text() {
    local file=$1
    if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" != efbbbf ]; then
        fail "$file has no UTF-8 byte-order mark"
    elif ! iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1; then
        fail "$file is not UTF-8"
    elif [ "$(tr -cd '\n' <"$file" | wc -c)" -lt 5 ] ||
        [ "$(tr -cd '\n' <"$file" | wc -c)" -ne "$(grep -c $'\r$' "$file")" ] ||
        [ "$(tr -cd '\r' <"$file" | wc -c)" -ne "$(tr -cd '\n' <"$file" | wc -c)" ]; then
        fail "$file: lines do not all end in CR LF"
    else
        pass "$(basename "$file"): BOM, UTF-8, CR LF"
    fi
}

for arch in win32 win64; do
    zip="$out/dist/Qandor-${version}-${arch}.zip"
    folder="Qandor-${version}-${arch}"
    if [ ! -f "$zip" ]; then
        fail "no $zip"
        continue
    fi
    unzip -q "$zip" -d "$work/$arch"
    expected=$(printf '%s\n' "$folder/Qandor.exe" "$folder/Qandor.html" "$folder/README.txt" \
        "$folder/THIRD_PARTY_NOTICES.txt" "$folder/qandor-extract.exe" | sort)
    listed=$(cd "$work/$arch" && find . -type f | sed 's|^\./||' | sort)
    [ "$listed" = "$expected" ] || fail "$arch zip holds: $(tr '\n' ' ' <<<"$listed")"

    if [ "$arch" = win32 ]; then
        prefix=i686-w64-mingw32 format=pei-i386
    else
        prefix=x86_64-w64-mingw32 format=pei-x86-64
    fi
    check_page "$work/$arch/$folder/Qandor.html" "Qandor.html in the $arch zip"
    readme_title=$(head -n 1 "$work/$arch/$folder/README.txt" | tr -d '\r' | sed 's/^\xef\xbb\xbf//')
    if [ "$readme_title" = "Qandor $version" ] && ! grep -qE '@[A-Za-z_]+@' "$work/$arch/$folder/README.txt"; then
        pass "$arch README.txt is of version $version"
    else
        fail "$arch README.txt begins '$readme_title', wanted 'Qandor $version'"
    fi
    if grep -qaF "<assemblyIdentity version=\"$version.0\" processorArchitecture=" \
        "$work/$arch/$folder/Qandor.exe"; then
        pass "$arch/Qandor.exe: manifest of version $version.0"
    else
        fail "$arch/Qandor.exe: no manifest of version $version.0"
    fi
    for exe in Qandor.exe qandor-extract.exe; do
        path="$work/$arch/$folder/$exe"
        [ -f "$path" ] || continue
        if "$prefix-objdump" -f "$path" | grep -q "file format $format"; then
            pass "$arch/$exe is $format"
        else
            fail "$arch/$exe is not $format"
        fi
        if cmake -DOBJDUMP="$prefix-objdump" -DEXECUTABLES="$path" \
            -P tests/ui/check_imports.cmake >"$work/$arch-$exe-imports.txt" 2>&1; then
            pass "$arch/$exe imports system DLLs only"
        else
            cat "$work/$arch-$exe-imports.txt" >&2
            fail "$arch/$exe imports"
        fi
        # The version resource, as Windows shows it.
        resources=$(x86_64-w64-mingw32-windres -i "$path" -O rc 2>/dev/null | tr -d '\r') || true
        IFS=. read -r major minor patch <<<"$version"
        numeric="$major, $minor, $patch, 0"
        if grep -q "FILEVERSION $numeric" <<<"$resources" &&
            grep -q "PRODUCTVERSION $numeric" <<<"$resources" &&
            grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$resources" &&
            grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" &&
            grep -qF "VALUE \"ProductName\", \"Qandor\"" <<<"$resources" &&
            grep -qF "VALUE \"OriginalFilename\", \"$exe\"" <<<"$resources" &&
            grep -qF "VALUE \"LegalCopyright\", \"Copyright (C) " <<<"$resources" &&
            grep -q 'VALUE "FileDescription", "..*"' <<<"$resources"; then
            pass "$arch/$exe carries version $version"
        else
            fail "$arch/$exe: no version resource of $version"
            grep -A30 VERSIONINFO <<<"$resources" >&2 || true
        fi
    done
    # The About box keeps its own text.
    about=$(x86_64-w64-mingw32-windres -i "$work/$arch/$folder/Qandor.exe" -O rc 2>/dev/null) || true
    grep -qF '"Qandor 3.0", ' <<<"$about" || fail "$arch/Qandor.exe: the About box lost \"Qandor 3.0\""
    for text in README.txt THIRD_PARTY_NOTICES.txt; do
        check_windows_text "$work/$arch/$folder/$text"
    done
done

exe64="$work/win64/Qandor-${version}-win64/qandor-extract.exe"
if [ -f "$exe64" ]; then
    trap stop_wine_session EXIT
    # The prefix that tools/windows-tests.sh set up, when there is one: no second wineboot.
    wine_prefix="$out/wine-prefix"
    [ -f "$root/build-win64/wine-prefix/.qandor-prefix-ready" ] && wine_prefix="$root/build-win64/wine-prefix"
    start_wine_session "$wine_prefix"
    wine_text=$("$WINE64" "$exe64" --version 2>/dev/null | tr -d '\r') && status=0 || status=$?
    if [ "$status" -eq 0 ] && [ "$wine_text" = "qandor-extract $version" ]; then
        pass "win64 qandor-extract.exe --version under Wine: $wine_text"
    else
        fail "win64 qandor-extract.exe --version under Wine gave '$wine_text' (exit $status)"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures release checks failed." >&2
    exit 1
fi
echo "All release checks passed."
