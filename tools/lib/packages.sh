# Installs the Debian packages named, those that are missing, with apt-get.
# Sourced by the project's scripts; works as root or through sudo.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq </dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
        "${missing[@]}" </dev/null >/dev/null
}

# What a native build of the command line needs.
NATIVE_BUILD_PACKAGES=(g++ cmake make)

# What the page's build needs (web/build.sh): emscripten and node for the module and the
# bundle, fontTools and the Noto fonts for the fonts it embeds (the marks font is cut from
# Noto Sans CJK).
PAGE_BUILD_PACKAGES=(emscripten nodejs fonts-noto-core fonts-noto-cjk python3-fonttools)
