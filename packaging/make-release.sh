#!/usr/bin/env bash
# Builds the release packages from the sources this script stands in:
#   OUT/dist/qandor-<version>.html            the web page (OUT/web), one file
#   OUT/dist/qandor_<version>_amd64.deb       the command line for Debian, with the page
#                                             in /usr/share/qandor/ (from OUT/linux)
#   OUT/dist/Qandor-<version>-win32.zip       i686 Qandor.exe and qandor-extract.exe, and
#                                             the page as Qandor.html (OUT/win32)
#   OUT/dist/Qandor-<version>-win64.zip       the same for x86_64 (OUT/win64)
#   OUT/dist/qandor-<version>.tar.gz          the source archive: `git archive` of HEAD in a
#                                             git checkout, else the tree itself
# Only the release targets are built (no tests). SOURCE_DATE_EPOCH is the time of the
# commit unless set; two runs of the same sources give the same bytes.
# Usage: packaging/make-release.sh [OUT]   (OUT defaults to build-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source tools/lib/packages.sh
# A checkout (.git is a folder, or a file in a worktree) is archived with git.
in_git=""
[ -e "$root/.git" ] && in_git=1
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" dpkg-dev file \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
    "${PAGE_BUILD_PACKAGES[@]}" libzip-dev pkg-config ${in_git:+git}
command -v npm >/dev/null || ensure_packages npm

out=${1:-build-release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=2  # the build machines' cores are shared

version=$(sed -n 's/^ *project(Qandor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt | head -n 1)
archive="$out/dist/qandor-${version}.tar.gz"

# One commit for everything, even if HEAD moves meanwhile: its archive is made first,
# and its time is every build's SOURCE_DATE_EPOCH unless that is set.
rm -rf "$out/dist"
mkdir -p "$out/dist"
if [ -n "$in_git" ]; then
    commit=$(git -C "$root" rev-parse HEAD)
    echo "== Qandor $version: source archive of $commit"
    git -C "$root" archive --format=tar.gz --prefix="qandor-${version}/" -o "$archive" "$commit"
    : "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct "$commit")}"
else
    # No git: the tree as it stands, without build*/, out/, OUT and web/node_modules/.
    # Its time is the one that `git archive` wrote into packaging/source-date-epoch, else
    # its newest file's; every entry gets that time, owner 0 and sorted names, so an
    # archive made from this archive's unpacked tree is the same again.
    own_out=./build
    case $out in "$root"/*) own_out="./${out#"$root"/}" ;; esac
    files=$(find . -path ./.git -prune -o -path './build*' -prune -o -path ./out -prune \
        -o -path ./web/node_modules -prune -o -path "$own_out" -prune -o -type f -print |
        sed 's|^\./||' | LC_ALL=C sort)
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(grep -xE '[0-9]+' packaging/source-date-epoch || true)
        [ -n "$SOURCE_DATE_EPOCH" ] ||
            SOURCE_DATE_EPOCH=$(xargs -d '\n' stat -c %Y <<<"$files" | sort -n | tail -n 1)
    fi
    echo "== Qandor $version: source archive of the tree $root (no git checkout)"
    printf '%s\n' "$files" |
        tar --create --format=gnu --no-recursion --verbatim-files-from --files-from=- \
            --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
            --mode=u+rw,go+r,go-w --transform="s|^|qandor-${version}/|S" |
        gzip -9n >"$archive"
fi
export SOURCE_DATE_EPOCH

echo "== Qandor $version: web page"
# The page's build script takes fflate, pako and the Mongolian font from web/node_modules
# (pinned by package-lock.json).
[ -f web/node_modules/fflate/package.json ] && [ -f web/node_modules/pako/package.json ] &&
    [ -f web/node_modules/@fontsource/noto-sans-mongolian/package.json ] ||
    (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
QANDOR_WEB_BUILD="$out/web" QANDOR_JOBS=$jobs web/build.sh >/dev/null
page="$out/web/qandor.html"
cp "$page" "$out/dist/qandor-${version}.html"

release_build() {  # FOLDER [CMAKE ARGUMENTS...]
    local folder=$1
    shift
    cmake -S "$root" -B "$out/$folder" -DCMAKE_BUILD_TYPE=Release -DQANDOR_PAGE="$page" "$@" >/dev/null
    cmake --build "$out/$folder" -j "$jobs" >/dev/null
    (cd "$out/$folder" && cpack -B "$out/$folder/packages" >/dev/null)
}

echo "== Qandor $version: Debian package"
release_build linux
echo "== Qandor $version: Windows zips (i686, x86_64)"
release_build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
release_build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"

cp "$out/linux/packages/qandor_${version}_amd64.deb" \
   "$out/win32/packages/Qandor-${version}-win32.zip" \
   "$out/win64/packages/Qandor-${version}-win64.zip" "$out/dist/"
ls -l "$out/dist"
