#!/bin/bash
# Installs the Debian packages that are missing: "play" for building and
# running the game, "play-virtual" for that and a virtual display to run it
# in, "test" for all of it and everything the tests use.
set -euo pipefail

play_packages=(
    g++ cmake ninja-build pkg-config
    liballegro4-dev liballeggl4-dev libloadpng4-dev libfreetype-dev libpng-dev zlib1g-dev
    libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libopenal-dev libvorbis-dev libogg-dev
    libgtest-dev libbenchmark-dev libenet-dev
)
virtual_display_packages=(xvfb)
test_packages=(
    xauth xdotool fonts-dejavu-core iproute2
    clang libclang-rt-14-dev
)

wanted=("${play_packages[@]}")
case "${1:-play}" in
    play) ;;
    play-virtual) wanted+=("${virtual_display_packages[@]}") ;;
    test) wanted+=("${virtual_display_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [play|play-virtual|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        # Without sudo we cannot install: say what root must run, and stop.
        echo "These packages are missing and this user cannot install them (no sudo)." >&2
        echo "Run as root:" >&2
        echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
