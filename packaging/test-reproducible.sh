#!/usr/bin/env bash
# Builds the release a second time, from the source archive that the first build
# made, unpacked into another folder (no git checkout: its make-release.sh archives
# the tree itself), and checks that the packages, the web page and the executables in
# them are the same bytes as the first build's: no build path, no build time in any of
# them. Also looks for the two build folders' paths in the executables and the page.
# Usage: packaging/test-reproducible.sh [OUT]   (OUT: the first build, made by
#        packaging/make-release.sh; build-release by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source tools/lib/packages.sh
ensure_packages unzip

first=$(cd "${1:-build-release}" && pwd)
version=$(sed -n 's/^ *project(Qandor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt | head -n 1)
archive="$first/dist/qandor-${version}.tar.gz"
[ -f "$archive" ] || { echo "no $archive: run packaging/make-release.sh $first first" >&2; exit 1; }

# The second build: from the unpacked source archive, in a folder of another name
# and depth, at another time of day. Without SOURCE_DATE_EPOCH in the environment the
# first build took the commit's time from git (or from the tree), the second takes it
# from the archive.
second_sources="$first/again/src/qandor-${version}"
rm -rf "$first/again"
mkdir -p "$first/again/src"
tar -xzf "$archive" -C "$first/again/src"
"$second_sources/packaging/make-release.sh" "$first/again/out"
second="$first/again/out"

failures=0
for package in "qandor-${version}.html" "qandor_${version}_amd64.deb" "Qandor-${version}-win32.zip" \
    "Qandor-${version}-win64.zip"; do
    if cmp "$first/dist/$package" "$second/dist/$package"; then
        echo "ok: $package is the same in both builds"
    else
        echo "FAIL: $package differs between the builds" >&2
        failures=$((failures + 1))
    fi
done

# The executables as built (before packaging strips the Linux one).
built() {  # BUILD FOLDER/NAME
    find "$1/${2%%/*}" -name "${2#*/}" -type f -not -path '*/packages/*' | head -n 1
}
for exe in linux/qandor-extract win32/qandor-extract.exe win64/qandor-extract.exe \
    win32/Qandor.exe win64/Qandor.exe; do
    a=$(built "$first" "$exe")
    b=$(built "$second" "$exe")
    if [ -z "$a" ] || [ -z "$b" ]; then
        echo "FAIL: $exe missing from a build" >&2
        failures=$((failures + 1))
    elif ! cmp -s "$a" "$b"; then
        echo "FAIL: $exe differs between the builds" >&2
        failures=$((failures + 1))
    elif grep -qaF -e "$first" -e "$root" -e "$second_sources" "$a"; then
        echo "FAIL: $exe holds a build or source path" >&2
        failures=$((failures + 1))
    else
        echo "ok: $exe is the same in both builds and holds no build path"
    fi
done

page="$first/dist/qandor-${version}.html"
if [ -f "$page" ] && grep -qaF -e "$first" -e "$root" -e "$second_sources" "$page"; then
    echo "FAIL: qandor-${version}.html holds a build or source path" >&2
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures reproducibility checks failed." >&2
    exit 1
fi
echo "Both builds gave the same bytes."
