#!/usr/bin/env bash
# Runs the README's two commands as a new user would, on a new machine: a bare Debian 12
# root made with debootstrap (--variant=minbase: root and apt; no compiler, git, cmake,
# python, node or fonts). The tree goes into it in the two ways people get it: as a clone
# of HEAD, and as the release's source archive (`git archive` of HEAD, exactly as
# packaging/make-release.sh makes it: no .git). Each command runs in a root of its own,
# copied from the same bare one, so that nothing an earlier run installed helps a later
# one. Prints each run's exit status and time; the logs stay in WORK/logs.
#
#   tools/fresh-machine.sh [--from clone|archive|both] [--run 'COMMAND']... [WORK]
#
# Without --run it runs `bash tools/run-sample.sh` and `bash tools/test-all.sh`; with it,
# the commands given (e.g. --run 'bash tools/web-tests.sh' to check that one step of the
# test command passes alone). WORK defaults to /var/tmp/qandor-fresh-machine; the bare
# root is kept there for the next run (delete WORK/bare to make it anew). Needs root.
# Takes long (the whole test command twice, from nothing): not part of the test command.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir"
source tools/lib/packages.sh

from=both
commands=()
while [ $# -gt 0 ]; do
    case "$1" in
        --from) from=$2; shift 2 ;;
        --run) commands+=("$2"); shift 2 ;;
        -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fresh-machine.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
work=${1:-/var/tmp/qandor-fresh-machine}
[ ${#commands[@]} -gt 0 ] || commands=("bash tools/run-sample.sh" "bash tools/test-all.sh")
case "$from" in clone) sources=(clone) ;; archive) sources=(archive) ;; both) sources=(clone archive) ;;
    *) echo "fresh-machine.sh: --from takes clone, archive or both" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine.sh: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
ensure_packages debootstrap git

mkdir -p "$work/logs"
bare=$work/bare
if [ ! -x "$bare/bin/bash" ]; then
    echo "== debootstrap --variant=minbase bookworm $bare"
    rm -rf "$bare.partial"
    debootstrap --variant=minbase bookworm "$bare.partial" http://deb.debian.org/debian >"$work/logs/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/logs/debootstrap.log" >&2; exit 1; }
    mv "$bare.partial" "$bare"
fi

# The tree as each source gives it, made once from HEAD.
version=$(sed -n 's/^project(Qandor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$work/trees"
mkdir -p "$work/trees"
git clone -q --no-local "$root_dir" "$work/trees/clone"
git -C "$root_dir" archive --format=tar.gz --prefix="qandor-${version}/" -o "$work/trees/archive.tar.gz" HEAD
mkdir -p "$work/trees/archive"
tar -xzf "$work/trees/archive.tar.gz" -C "$work/trees/archive" --strip-components=1

mounted=()
release_mounts() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
    mounted=()
}
trap release_mounts EXIT

# Runs one command in a new copy of the bare root; prints its status and time.
run_in_new_root() {
    local source=$1 command=$2 number=$3
    local machine=$work/machine-$number
    local log=$work/logs/$number-$source-$(echo "$command" | tr -c 'A-Za-z0-9' '-' | sed 's/-*$//').log
    rm -rf --one-file-system "$machine"
    cp -a "$bare" "$machine"
    # The package sources of this machine's own Debian mirror, and a name server.
    cp /etc/resolv.conf "$machine/etc/resolv.conf"
    cp -a /etc/apt/sources.list.d/. "$machine/etc/apt/sources.list.d/" 2>/dev/null || true
    find "$machine/etc/apt/sources.list.d" -name '*.disabled*' -delete
    [ -z "$(ls "$machine/etc/apt/sources.list.d")" ] || rm -f "$machine/etc/apt/sources.list"
    [ -f "$HOME/.npmrc" ] && cp "$HOME/.npmrc" "$machine/root/.npmrc"
    # This machine's trust in its network's certificates, which every machine of its kind
    # has: the CA bundle (where npm and git look, NODE_EXTRA_CA_CERTS and the like below)
    # and npm's system-wide settings. A bare root has neither.
    if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
        mkdir -p "$machine/etc/ssl/certs"
        cp /etc/ssl/certs/ca-certificates.crt "$machine/etc/ssl/certs/"
    fi
    # Kept when a package's install makes the bundle anew (update-ca-certificates).
    if [ -d /usr/local/share/ca-certificates ]; then
        mkdir -p "$machine/usr/local/share/ca-certificates"
        cp -a /usr/local/share/ca-certificates/. "$machine/usr/local/share/ca-certificates/"
    fi
    [ -f /etc/npmrc ] && cp /etc/npmrc "$machine/etc/npmrc"
    local trust=() name
    for name in NODE_EXTRA_CA_CERTS SSL_CERT_FILE GIT_SSL_CAINFO CURL_CA_BUNDLE; do
        [ -n "${!name:-}" ] && trust+=("$name=${!name}")
    done
    cp -a "$work/trees/$source" "$machine/root/qandor"
    local point
    for point in proc sys dev dev/pts dev/shm; do mkdir -p "$machine/$point"; done
    mount -t proc proc "$machine/proc" && mounted+=("$machine/proc")
    mount --rbind /sys "$machine/sys" && mounted+=("$machine/sys")
    mount --rbind /dev "$machine/dev" && mounted+=("$machine/dev")
    mount -t tmpfs -o mode=1777 tmpfs "$machine/dev/shm" && mounted+=("$machine/dev/shm")
    local start=$SECONDS status=0
    chroot "$machine" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 CI=true TERM=dumb "${trust[@]}" bash -c "cd /root/qandor && $command" </dev/null >"$log" 2>&1 || status=$?
    local seconds=$((SECONDS - start))
    release_mounts
    if grep -q " $machine/" /proc/mounts; then
        echo "fresh-machine.sh: $machine still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$machine"
    fi
    printf '%-8s %-32s exit %-3s %5d s   %s\n' "$source" "$command" "$status" "$seconds" "$log" | tee -a "$work/logs/summary.txt"
    [ "$status" -eq 0 ] || { echo "  last lines:"; tail -n 15 "$log" | sed 's/^/  /'; }
    return "$status"
}

failed=0
number=0
for source in "${sources[@]}"; do
    for command in "${commands[@]}"; do
        number=$((number + 1))
        run_in_new_root "$source" "$command" "$number" || failed=$((failed + 1))
    done
done
echo "fresh machine: $((number - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
