#!/usr/bin/env bash
# Installs Tranzio from the unpacked installer this script sits in.
#   install.sh                      for the current user
#   install.sh --system             for every user (as root)
# Options:
#   --prefix DIR    the install folder (default ~/.local/share/tranzio-app, or /opt/tranzio
#                   with --system); each version gets a folder in it, `current` names the
#                   one in use, and uninstall.sh there removes the whole installation
#   --destdir DIR   put every file under DIR (for packagers); links and the desktop entry
#                   still name the final places
# The user's workspace (~/.local/share/Tranzio: jobs, logs, settings) is never touched.
# Exit codes: 0 installed, 1 nothing or not all installed (the message says why).
set -euo pipefail
# The unpacker runs this under umask 077; installed files must be readable by every user.
umask 022

readonly kMarker=.tranzio-install
readonly kIconName=tranzio
# Launcher name and the program it starts, in the same order.
readonly kLaunchers=(tranzio tranzio-cli)
readonly kPrograms=(Tranzio tranzio-cli)

say() { printf 'tranzio-install: %s\n' "$*"; }
fail() {
    printf 'tranzio-install: %s\n' "$*" >&2
    exit 1
}

usage() {
    sed -n '2,13s/^# \{0,1\}//p' "$0"
}

payload=$(cd "$(dirname "$0")" && pwd)
# Relative folders on the installer's command line are meant from where the user ran it,
# not from the unpacked folder this script runs in.
from_dir=${USER_PWD:-$PWD}

# An absolute, tidy form of a path, without resolving links (the target may not exist yet).
absolute() {
    local path=$1
    case $path in
    /*) ;;
    *) path=$from_dir/$path ;;
    esac
    realpath -m -s -- "$path"
}

system=0
prefix=
destdir=
while [ $# -gt 0 ]; do
    case $1 in
    --system) system=1 ;;
    --prefix | --destdir)
        { [ $# -ge 2 ] && [ -n "$2" ]; } || fail "$1 needs a folder"
        if [ "$1" = --prefix ]; then prefix=$2; else destdir=$2; fi
        shift
        ;;
    --prefix=?*) prefix=${1#--prefix=} ;;
    --destdir=?*) destdir=${1#--destdir=} ;;
    -h | --help)
        usage
        exit 0
        ;;
    *) fail "unknown option '$1' (try --help)" ;;
    esac
    shift
done

version=$(cat "$payload/VERSION" 2>/dev/null) || fail "the installer has no VERSION file"
[[ $version =~ ^[0-9]+(\.[0-9]+){1,2}$ ]] || fail "the installer's version '$version' is not valid"

# The current user's workspace, even for a system install run by that user.
user_data=
if [ -n "${HOME:-}" ]; then
    case ${XDG_DATA_HOME:-} in
    /*) user_data=$XDG_DATA_HOME ;;
    *) user_data=$HOME/.local/share ;;
    esac
    user_data=$(realpath -m -s -- "$user_data")
fi

if [ "$system" = 1 ]; then
    root=/opt/tranzio
    bin_dir=/usr/local/bin
    share_dir=/usr/share
    if [ -z "$destdir" ] && [ "$(id -u)" -ne 0 ]; then
        fail "a system-wide install needs root: sudo sh INSTALLER.run -- --system"
    fi
else
    [ -n "$user_data" ] || fail "HOME is not set"
    root=$user_data/tranzio-app
    bin_dir=$(realpath -m -s -- "$HOME/.local/bin")
    share_dir=$user_data
fi
[ -z "$prefix" ] || root=$(absolute "$prefix")
dest=
[ -z "$destdir" ] || dest=$(absolute "$destdir")
[ "$dest" != / ] || dest=
apps_dir=$share_dir/applications
icons_dir=$share_dir/icons/hicolor

# ---- checks: nothing is written before all of them pass ----

[ "$root" != / ] || fail "the install folder cannot be /"
if [ -n "$user_data" ]; then
    workspace=$user_data/Tranzio
    case "$workspace/" in "$root/"*) fail "the install folder $root would hold the workspace $workspace" ;; esac
    case "$root/" in "$workspace/"*) fail "the install folder $root lies in the workspace $workspace" ;; esac
fi
# uninstall.sh removes the install folder whole, so only a new, empty or earlier Tranzio
# folder will do.
if [ -e "$dest$root" ] || [ -L "$dest$root" ]; then
    { [ -d "$dest$root" ] && [ ! -L "$dest$root" ]; } || fail "$dest$root exists and is not a folder"
    if [ ! -f "$dest$root/$kMarker" ] && [ -n "$(ls -A -- "$dest$root")" ]; then
        fail "$dest$root holds other files; choose an empty or new folder with --prefix"
    fi
fi
for i in "${!kLaunchers[@]}"; do
    link=$dest$bin_dir/${kLaunchers[$i]}
    if [ -e "$link" ] || [ -L "$link" ]; then
        case $(readlink -- "$link" || true) in
        "$root"/*) ;;
        *) fail "$link exists and is not a Tranzio launcher; move it away first" ;;
        esac
    fi
done

ffmpeg=$(command -v ffmpeg || true)
ffprobe=$(command -v ffprobe || true)
{ [ -n "$ffmpeg" ] && [ -n "$ffprobe" ]; } || fail "ffmpeg/ffprobe not found: sudo apt-get install ffmpeg"
ffmpeg=$(realpath -s -- "$ffmpeg")
ffprobe=$(realpath -s -- "$ffprobe")

if command -v ldd >/dev/null; then
    mapfile -t missing < <(for program in "${kPrograms[@]}"; do
        ldd "$payload/app/$program" 2>/dev/null || true
    done | awk '/not found/ { print $1 }' | sort -u)
    if [ ${#missing[@]} -gt 0 ]; then
        printf 'tranzio-install: these libraries are missing:\n' >&2
        printf '    %s\n' "${missing[@]}" >&2
        fail "install them and try again; on Debian 12 Tranzio needs: sudo apt-get install libqt5widgets5 libqt5network5 libqt5dbus5 libgoogle-glog0v6 libcurl4"
    fi
else
    say "ldd not found: not checking the libraries"
fi

# ---- install ----

staging=
replaced=
finish() {
    local status=$?
    [ -z "$staging" ] || rm -rf -- "$staging"
    [ -z "$replaced" ] || rm -rf -- "$replaced"
    if [ "$status" -ne 0 ]; then
        printf 'tranzio-install: failed\n' >&2
        exit 1
    fi
}
trap finish EXIT

# Folders this install makes outside the install folder, each before its parent, for the
# uninstaller to remove again when empty.
made_folders=()
make_folder() {
    local folder=$1
    local missing=()
    while [ "$folder" != / ] && [ ! -d "$dest$folder" ]; do
        missing+=("$folder")
        folder=$(dirname -- "$folder")
    done
    mkdir -p -- "$dest$1"
    # Under --destdir the package manager owns the folders.
    [ -n "$dest" ] || made_folders=("${missing[@]}" "${made_folders[@]}")
}

make_folder "$root"
touch -- "$dest$root/$kMarker"

# The version is built in a hidden folder and moved in whole, so that no one ever starts a
# half-copied program.
staging=$(mktemp -d -- "$dest$root/.incoming.XXXXXX")
cp -R -- "$payload/app/." "$staging/"
cp -- "$payload/VERSION" "$staging/VERSION"
mkdir -- "$staging/bin"
ln -s -- "$ffmpeg" "$staging/bin/encoder"
ln -s -- "$ffprobe" "$staging/bin/mediainfo"
chmod -R u+rwX,go+rX,go-w -- "$staging"

version_dir=$dest$root/$version
if [ -e "$version_dir" ] || [ -L "$version_dir" ]; then
    # The same version again: the old copy goes aside and away, a running one keeps its files
    # open meanwhile.
    replaced=$(mktemp -d -- "$dest$root/.replaced.XXXXXX")
    mv -- "$version_dir" "$replaced/"
fi
mv -T -- "$staging" "$version_dir"
staging=
say "installed Tranzio $version in $version_dir"

# A relative link, so that the folder still works when moved as a whole (packagers).
ln -s -- "$version" "$dest$root/.current.$$"
mv -T -f -- "$dest$root/.current.$$" "$dest$root/current"
say "current -> $version"

make_folder "$bin_dir"
for i in "${!kLaunchers[@]}"; do
    link=$bin_dir/${kLaunchers[$i]}
    ln -s -- "$root/current/${kPrograms[$i]}" "$dest$link.$$"
    mv -T -f -- "$dest$link.$$" "$dest$link"
    say "launcher $dest$link"
done

# Exec takes a quoted string when the path has blanks or other reserved characters; inside,
# \ " ` $ are escaped, and the file format doubles every backslash once more.
exec_value() {
    local path=$1
    if [[ $path =~ ^[A-Za-z0-9/._+,@-]+$ ]]; then
        printf '%s' "$path"
        return
    fi
    path=${path//\\/\\\\}
    path=${path//\"/\\\"}
    path=${path//\`/\\\`}
    path=${path//\$/\\\$}
    path=${path//%/%%}
    path=${path//\\/\\\\}
    printf '"%s"' "$path"
}

make_folder "$apps_dir"
desktop=$dest$apps_dir/tranzio.desktop
exec_line="Exec=$(exec_value "$bin_dir/${kLaunchers[0]}")"
while IFS= read -r line || [ -n "$line" ]; do
    case $line in
    Exec=*) printf '%s\n' "$exec_line" ;;
    *) printf '%s\n' "$line" ;;
    esac
done <"$payload/tranzio.desktop" >"$desktop.$$"
chmod 644 -- "$desktop.$$"
mv -f -- "$desktop.$$" "$desktop"
say "desktop entry $desktop"

icon_files=()
for picture in "$payload"/icons/hicolor/*/apps/"$kIconName".*; do
    relative=${picture#"$payload/icons/hicolor/"}
    make_folder "$(dirname -- "$icons_dir/$relative")"
    cp -- "$picture" "$dest$icons_dir/$relative"
    chmod 644 -- "$dest$icons_dir/$relative"
    icon_files+=("$relative")
done
say "icons in $dest$icons_dir (${#icon_files[@]} files)"

# Kept in the install folder across versions: a later install finds the folders made.
folders_file=$dest$root/.made-folders
{
    [ ${#made_folders[@]} -eq 0 ] || printf '%s\0' "${made_folders[@]}"
    [ ! -f "$folders_file" ] || cat -- "$folders_file"
} >"$folders_file.$$"
mv -f -- "$folders_file.$$" "$folders_file"

# The uninstaller names every path it removes, fixed now, so that it needs no environment.
uninstaller=$dest$root/uninstall.sh
{
    printf '#!/usr/bin/env bash\n'
    printf '# Removes Tranzio as installed here: the program folders, launchers, desktop entry and\n'
    printf '# icons. The workspace (jobs, logs, settings) stays.\n'
    printf 'set -euo pipefail\n'
    printf 'root=%q\n' "$root"
    printf 'bin_dir=%q\n' "$bin_dir"
    printf 'apps_dir=%q\n' "$apps_dir"
    printf 'icons_dir=%q\n' "$icons_dir"
    printf 'launchers=(%s)\n' "$(printf '%q ' "${kLaunchers[@]}")"
    printf 'icons=(%s)\n' "$(printf '%q ' "${icon_files[@]}")"
    printf 'marker=%q\n' "$kMarker"
    printf 'folders_file=%q\n' "${folders_file#"$dest"}"
    cat <<'UNINSTALL'
say() { printf 'tranzio-uninstall: %s\n' "$*"; }

# The whole script is read before it runs, since it removes its own folder.
main() {
    if [ "$root" = / ] || [ ! -f "$root/$marker" ]; then
        printf 'tranzio-uninstall: %s is not a Tranzio install folder\n' "$root" >&2
        exit 1
    fi
    local name link
    for name in "${launchers[@]}"; do
        link=$bin_dir/$name
        if [ -L "$link" ]; then
            case $(readlink -- "$link") in
            "$root"/*) rm -f -- "$link" && say "removed $link" ;;
            esac
        fi
    done
    if [ -f "$apps_dir/tranzio.desktop" ]; then
        rm -f -- "$apps_dir/tranzio.desktop"
        say "removed $apps_dir/tranzio.desktop"
    fi
    for name in "${icons[@]}"; do
        rm -f -- "$icons_dir/$name"
    done
    say "removed the icons from $icons_dir"
    local folders=()
    [ ! -f "$folders_file" ] || mapfile -d '' -t folders <"$folders_file"
    rm -rf -- "$root"
    say "removed $root"
    # Only the folders the installs made, and only when nothing else has moved in.
    for name in "${folders[@]}"; do
        rmdir -- "$name" 2>/dev/null || true
    done
    if command -v update-desktop-database >/dev/null && [ -f "$apps_dir/mimeinfo.cache" ]; then
        update-desktop-database -q "$apps_dir" 2>/dev/null || true
    fi
    if command -v gtk-update-icon-cache >/dev/null && [ -f "$icons_dir/icon-theme.cache" ]; then
        gtk-update-icon-cache -q -t -f "$icons_dir" 2>/dev/null || true
    fi
}

main "$@"
exit
UNINSTALL
} >"$uninstaller.$$"
chmod 755 -- "$uninstaller.$$"
mv -f -- "$uninstaller.$$" "$uninstaller"
say "uninstaller $uninstaller"

# Desktops read these caches; a missing tool only means a later refresh. For one user only
# caches that are already there are refreshed, so that uninstalling leaves nothing behind.
# A package build (--destdir) leaves them to the package's own scripts.
refresh_cache() {
    local tool=$1 cache=$2 folder=$3
    shift 3
    command -v "$tool" >/dev/null || return 0
    [ "$system" = 1 ] || [ -f "$folder/$cache" ] || return 0
    "$tool" "$@" "$folder" 2>/dev/null || true
}
if [ -z "$dest" ]; then
    refresh_cache update-desktop-database mimeinfo.cache "$apps_dir" -q
    refresh_cache gtk-update-icon-cache icon-theme.cache "$icons_dir" -q -t -f
fi

case ":${PATH:-}:" in
*":$bin_dir:"*) ;;
*) say "note: $bin_dir is not in PATH; start Tranzio from the applications menu or as $bin_dir/tranzio" ;;
esac
say "done; to remove Tranzio run: $root/uninstall.sh"
