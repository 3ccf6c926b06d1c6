#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and the tests need
# and this machine does not have yet. Safe to run again: present packages are skipped.
# With --fuzz, also what scripts/fuzz.sh needs.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev libqt5svg5-dev qttranslations5-l10n libxcb1-dev qtwebengine5-dev
    libgoogle-glog-dev libcurl4-openssl-dev rapidjson-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ffmpeg
    fonts-noto-cjk
    xvfb xauth imagemagick
    procps
    libcpp-httplib-dev libssl-dev libsqlite3-dev sqlite3 openssl makeself
    desktop-file-utils librsvg2-bin
)
# clang with libFuzzer and the sanitizer runtimes, and llvm-symbolizer for readable stacks.
fuzz_packages=(clang libclang-rt-dev llvm)
if [ "${1:-}" = --fuzz ]; then
    packages+=("${fuzz_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
