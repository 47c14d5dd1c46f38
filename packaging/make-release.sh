#!/usr/bin/env bash
# Builds the release packages from the sources this script stands in:
#   OUT/dist/qandor_<version>_amd64.deb       the command line for Debian (from OUT/linux)
#   OUT/dist/Qandor-<version>-win32.zip       i686 Qandor.exe and qandor-extract.exe (OUT/win32)
#   OUT/dist/Qandor-<version>-win64.zip       the same for x86_64 (OUT/win64)
#   OUT/dist/qandor-<version>.tar.gz          the source archive (git archive of HEAD;
#                                             only in a git checkout)
# Only the release targets are built (no tests). SOURCE_DATE_EPOCH is the time of the
# commit unless set; two runs of the same commit give the same bytes.
# Usage: packaging/make-release.sh [OUT]   (OUT defaults to build-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source tools/lib/packages.sh
ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" dpkg-dev file \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix

out=${1:-build-release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=2  # the build machines' cores are shared

version=$(sed -n 's/^ *project(Qandor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt | head -n 1)
in_git=""
git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1 &&
    [ "$(git -C "$root" rev-parse --show-toplevel)" = "$root" ] && in_git=1

# One commit for everything, even if HEAD moves meanwhile: its archive is made first,
# and its time is every build's SOURCE_DATE_EPOCH unless that is set. (Outside git,
# CMake reads the time that `git archive` wrote into packaging/source-date-epoch.)
rm -rf "$out/dist"
mkdir -p "$out/dist"
if [ -n "$in_git" ]; then
    commit=$(git -C "$root" rev-parse HEAD)
    echo "== Qandor $version: source archive of $commit"
    git -C "$root" archive --format=tar.gz --prefix="qandor-${version}/" \
        -o "$out/dist/qandor-${version}.tar.gz" "$commit"
    : "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct "$commit")}"
    export SOURCE_DATE_EPOCH
fi

release_build() {  # FOLDER [CMAKE ARGUMENTS...]
    local folder=$1
    shift
    cmake -S "$root" -B "$out/$folder" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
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
