#!/usr/bin/env bash
# Makes the self-extracting Linux installer of Tranzio from a build.
#   scripts/make-installer.sh [--version V] [--build-dir DIR] [--output FILE]
#   --version V      2 or 3 numbers joined by dots (default: the program's own version)
#   --build-dir DIR  the CMake build folder with out/Tranzio and out/tranzio-cli (default build)
#   --output FILE    the installer to write (default DIR/out/installer_V.run)
# Users run it as `sh installer_V.run`; words after `--` go to dist/linux/install.sh.
set -euo pipefail

fail() {
    printf 'make-installer: %s\n' "$*" >&2
    exit 1
}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=
version_given=0
build_dir=build
output=
while [ $# -gt 0 ]; do
    case $1 in
    --version | --build-dir | --output)
        [ $# -ge 2 ] || fail "$1 needs a value"
        case $1 in
        --version)
            version=$2
            version_given=1
            ;;
        --build-dir) build_dir=$2 ;;
        --output) output=$2 ;;
        esac
        shift
        ;;
    -h | --help)
        sed -n '2,7s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *) fail "unknown argument '$1' (try --help)" ;;
    esac
    shift
done

if [ "$version_given" = 0 ]; then
    # The version the program shows in its title.
    version=$(sed -n 's/.*std::string Version() { return "\([^"]*\)"; }.*/\1/p' \
        "$source_dir/Util/AppInfo.cpp")
fi
[[ $version =~ ^[0-9]+(\.[0-9]+){1,2}$ ]] ||
    fail "version '$version' is not 2 or 3 numbers joined by dots (like 1.1 or 1.2.3)"

build_dir=$(realpath -m -- "$build_dir")
out_dir=$build_dir/out
for program in Tranzio tranzio-cli; do
    [ -x "$out_dir/$program" ] ||
        fail "$out_dir/$program not found: cmake --build $build_dir --target Tranzio tranzio-cli"
done
output=$(realpath -m -- "${output:-$out_dir/installer_$version.run}")
command -v makeself >/dev/null || fail "makeself not found: sudo apt-get install makeself"

work=$(mktemp -d "${TMPDIR:-/tmp}/tranzio-installer.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
# Named after the version: `--keep` and `--target` of the installer show this name.
stage=$work/tranzio-$version

# The program folder as installed: the executables with the pictures they load from icon/.
# Debug sections stay in the build; the symbols stay for readable stack traces.
mkdir -p "$stage/app/icon"
for program in Tranzio tranzio-cli; do
    if command -v strip >/dev/null; then
        strip --strip-debug -o "$stage/app/$program" "$out_dir/$program"
    else
        cp "$out_dir/$program" "$stage/app/$program"
    fi
done
find "$source_dir/app/icon" -maxdepth 1 -type f -exec cp -t "$stage/app/icon" {} +

# What the desktop shows: the entry and the icon in every size.
cp "$source_dir/dist/linux/tranzio.desktop" "$stage/"
mkdir -p "$stage/icons/hicolor/scalable/apps"
cp -R "$source_dir/app/icon/hicolor/." "$stage/icons/hicolor/"
cp "$source_dir/app/icon/tranzio.svg" "$stage/icons/hicolor/scalable/apps/"

cp "$source_dir/dist/linux/install.sh" "$stage/install.sh"
chmod 755 "$stage/install.sh"
printf '%s\n' "$version" >"$stage/VERSION"

mkdir -p "$(dirname -- "$output")"
makeself --nox11 --sha256 --tar-quietly --quiet "$stage" "$output" "Tranzio $version" ./install.sh
printf 'make-installer: %s\n' "$output"
