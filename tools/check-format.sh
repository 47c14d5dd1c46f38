#!/usr/bin/env bash
# Checks that every C++ source of the tree is laid out as .clang-format says (with
# clang-format 14, the one Debian 12 has) and names each one that is not.
#   tools/check-format.sh         check
#   tools/check-format.sh --fix   lay them out
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh
ensure_packages clang-format-14

mapfile -t sources < <(find bench cli engine fuzz job packaging res samples tests ui web \
    -path web/node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if [ "${1:-}" = "--fix" ]; then
    clang-format-14 -i "${sources[@]}"
    exit 0
fi
drifting=()
for source in "${sources[@]}"; do
    clang-format-14 --dry-run --Werror "$source" >/dev/null 2>&1 || drifting+=("$source")
done
if [ ${#drifting[@]} -gt 0 ]; then
    echo "Not laid out as .clang-format says (tools/check-format.sh --fix lays them out):" >&2
    printf '  %s\n' "${drifting[@]}" >&2
    exit 1
fi
echo "${#sources[@]} C++ sources, all laid out as .clang-format says"
