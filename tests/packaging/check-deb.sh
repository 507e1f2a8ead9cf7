#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what Keyweave installs, twice: `cmake --install` into a scratch prefix, and the Debian
# package that CPack builds, unpacked into a scratch root. Both must hold exactly the expected
# files, with a valid desktop entry that opens preset files and a preset file type for it, and
# the manual page, copyright and changelog as Debian wants them. lintian must find no error in
# the package. Then the README's routes side by side in a scratch root standing for /: an install
# below /usr/local beside the package's files below /usr, and the uninstall, which must change
# nothing but /usr/local. Everything is written below a temporary folder; the build tree's
# install_manifest.txt (the user's own install) is neither read nor written.
#
# usage: check-deb.sh <build dir> <source dir> <version> <udev rules dir> <cmake> <cpack>
#   <udev rules dir> as configured (KEYWEAVE_UDEV_RULES_DIR): relative to the prefix, or absolute.
set -euo pipefail

if [ $# -ne 6 ]; then
    echo "usage: $0 <build dir> <source dir> <version> <udev rules dir> <cmake> <cpack>" >&2
    exit 2
fi
build=$1 src=$2 version=$3 udev_dir=$4 cmake=$5 cpack=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A DESTDIR from the caller's environment would move every file of the scratch installs.
unset DESTDIR

# What the build tree's own list of installed files is now, to see that nothing here changes it.
manifest_state() { stat -c '%s %y %i' "$build/install_manifest.txt" 2>/dev/null || echo absent; }
manifest_before=$(manifest_state)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

icon_sizes=(16 32 48 64 128 256)
preset_type=application/x-keyweave-preset

# expected_files <prefix>: every file an install below <prefix> must hold, one absolute path a line.
expected_files() {
    local prefix=$1 rules=$udev_dir
    [ "${rules#/}" = "$rules" ] && rules=$prefix/$rules
    echo "$prefix/bin/keyweave"
    for plugin in "$src"/data/plugins/*.xml; do
        echo "$prefix/share/keyweave/plugins/$(basename "$plugin")"
    done
    echo "$prefix/share/applications/keyweave.desktop"
    echo "$prefix/share/mime/packages/keyweave.xml"
    echo "$prefix/share/metainfo/io.github.keyweave.Keyweave.metainfo.xml"
    for size in "${icon_sizes[@]}"; do
        echo "$prefix/share/icons/hicolor/${size}x$size/apps/keyweave.png"
    done
    echo "$prefix/share/icons/hicolor/scalable/apps/keyweave.svg"
    echo "$rules/60-keyweave-console.rules"
    echo "$rules/61-keyweave-uinput.rules"
    echo "$prefix/share/man/man1/keyweave.1.gz"
    echo "$prefix/share/doc/keyweave/copyright"
    echo "$prefix/share/doc/keyweave/changelog.gz"
    echo "$prefix/share/lintian/overrides/keyweave"
}

# check_gzip <root> <path> <source> <what>: <root><path> holds <source> compressed as `gzip -9n`
# does: best compression, and no file name or time stamp in the header, so that a rebuild gives the
# same bytes.
check_gzip() {
    local file=$1$2 path=$2 source=$3 what=$4 header
    [ -f "$file" ] || return 0
    read -r -a header <<<"$(od -An -tu1 -N10 "$file")"
    if [ "${header[*]:0:3}" != "31 139 8" ]; then
        fail "$what: $path is not gzip data"
        return 0
    fi
    (((header[3] & 8) == 0)) || fail "$what: $path keeps the original file name (gzip without -n)"
    [ "${header[*]:4:4}" = "0 0 0 0" ] || fail "$what: $path keeps a time stamp (gzip without -n)"
    [ "${header[8]}" = 2 ] || fail "$what: $path is not compressed with -9"
    cmp -s <(gzip -dc "$file") "$source" || fail "$what: $path does not unpack to $source"
}

# png_size <file>: "<width>x<height>" from the PNG header, or nothing for a file that is not a PNG.
png_size() {
    local bytes
    read -r -a bytes <<<"$(od -An -tu1 -N24 -w24 "$1")"
    [ "${#bytes[@]}" -eq 24 ] || return 0
    [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return 0
    local width=$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))
    local height=$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))
    echo "${width}x$height"
}

# check_tree <root> <prefix> <what>: the files below <root> of an install with <prefix>; <what>
# names the install in the messages.
check_tree() {
    local root=$1 prefix=$2 what=$3
    local listed expected
    if [ ! -d "$root$prefix" ]; then
        fail "$what: nothing installed below $prefix"
        return 0
    fi
    listed=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
    expected=$(expected_files "$prefix" | LC_ALL=C sort)
    if [ "$listed" != "$expected" ]; then
        fail "$what: file list differs (- expected, + installed)"
        diff <(echo "$expected") <(echo "$listed") >&2 || true
    fi

    local bin=$root$prefix/bin/keyweave
    if [ ! -f "$bin" ] || [ ! -x "$bin" ]; then
        fail "$what: $prefix/bin/keyweave is not an executable file"
    elif [ "$(head -c 4 "$bin" | od -An -c | tr -d ' ')" != "177ELF" ]; then
        fail "$what: $prefix/bin/keyweave is not an ELF program"
    fi

    local data_mode
    while read -r path; do
        [ "$path" = "$prefix/bin/keyweave" ] && continue
        [ -f "$root$path" ] || continue
        data_mode=$(stat -c %a "$root$path")
        [ "$data_mode" = 644 ] || fail "$what: $path has mode $data_mode, not 644"
    done < <(expected_files "$prefix")

    for plugin in "$src"/data/plugins/*.xml; do
        cmp -s "$plugin" "$root$prefix/share/keyweave/plugins/$(basename "$plugin")" ||
            fail "$what: plugin $(basename "$plugin") differs from data/plugins"
    done
    local rules=$udev_dir
    [ "${rules#/}" = "$rules" ] && rules=$prefix/$rules
    for rule in 60-keyweave-console.rules 61-keyweave-uinput.rules; do
        cmp -s "$src/packaging/$rule" "$root$rules/$rule" || fail "$what: $rules/$rule differs from packaging/$rule"
    done
    cmp -s "$src/resources/svg/app_icon.svg" "$root$prefix/share/icons/hicolor/scalable/apps/keyweave.svg" ||
        fail "$what: the scalable icon is not resources/svg/app_icon.svg"
    check_gzip "$root" "$prefix/share/man/man1/keyweave.1.gz" "$src/packaging/keyweave.1" "$what"
    check_gzip "$root" "$prefix/share/doc/keyweave/changelog.gz" "$src/packaging/changelog" "$what"
    cmp -s "$src/packaging/copyright" "$root$prefix/share/doc/keyweave/copyright" ||
        fail "$what: share/doc/keyweave/copyright is not packaging/copyright"
    local actual
    for size in "${icon_sizes[@]}"; do
        actual=$(png_size "$root$prefix/share/icons/hicolor/${size}x$size/apps/keyweave.png" 2>/dev/null || true)
        [ "$actual" = "${size}x$size" ] || fail "$what: the ${size}x$size icon is '${actual:-not a PNG}'"
    done

    local desktop=$root$prefix/share/applications/keyweave.desktop
    [ -f "$desktop" ] || return 0
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$desktop" >&2 || fail "$what: desktop-file-validate rejects keyweave.desktop"
    else
        echo "note: desktop-file-validate not found (desktop-file-utils); only the keys are checked" >&2
    fi
    local key value
    for key in Type=Application "Exec=keyweave %f" Icon=keyweave "MimeType=$preset_type;"; do
        value=$(sed -n "s/^${key%%=*}=//p" "$desktop")
        [ "${key%%=*}=$value" = "$key" ] || fail "$what: desktop entry has ${key%%=*}=$value, expected $key"
    done
    # Keyweave finds its installed plugins itself: the entry must not tie it to a working directory.
    ! grep -q '^Path=' "$desktop" || fail "$what: desktop entry sets Path="

    # The AppStream entry, as a software centre and the archive's catalogue read it.
    local metainfo=$root$prefix/share/metainfo/io.github.keyweave.Keyweave.metainfo.xml
    if ! command -v appstreamcli >/dev/null 2>&1; then
        fail "appstreamcli not found (Debian package appstream): the metainfo file was not checked"
    elif [ -f "$metainfo" ]; then
        appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 || {
            cat "$work/appstream.log" >&2
            fail "$what: appstreamcli rejects the metainfo file"
        }
        grep -q '<launchable type="desktop-id">keyweave.desktop</launchable>' "$metainfo" ||
            fail "$what: the metainfo file does not launch keyweave.desktop"
        grep -q "<mediatype>$preset_type</mediatype>" "$metainfo" ||
            fail "$what: the metainfo file does not provide $preset_type"
    fi

    # The preset file type: well-formed shared-mime-info XML naming *.kwp, the type of MimeType=.
    local mime=$root$prefix/share/mime/packages/keyweave.xml
    [ -f "$mime" ] || return 0
    python3 - "$mime" "$preset_type" <<'PY' || fail "$what: share/mime/packages/keyweave.xml is not the preset type"
import sys
import xml.etree.ElementTree as ET
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == ns + "mime-info", root.tag
types = root.findall(ns + "mime-type")
assert [t.get("type") for t in types] == [sys.argv[2]], [t.get("type") for t in types]
assert [g.get("pattern") for g in types[0].findall(ns + "glob")] == ["*.kwp"]
PY
}

# install_into <destdir> <prefix> <manifest>: what `cmake --install <build> --prefix <prefix>` does
# with DESTDIR=<destdir>, through the install scripts that CPack runs, its list of installed files
# written to <manifest> instead of the build tree's install_manifest.txt.
install_into() {
    DESTDIR=$1 "$cmake" -DCMAKE_INSTALL_PREFIX="$2" -DKEYWEAVE_CPACK_CONFIG="$build/CPackConfig.cmake" \
        -DKEYWEAVE_MANIFEST="$3" -P "$src/tests/packaging/install-into.cmake" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "installing below $2 failed"
    }
}

# 1. An install with a prefix of its own and a DESTDIR, as when a distribution stages an install.
stage=$work/stage
prefix=/opt/keyweave-check
install_into "$stage" "$prefix" "$work/stage.manifest"
check_tree "$stage" "$prefix" "cmake --install"

# The README's uninstall: every file goes, and every folder the install made with it; the
# prefix's standard folders stay.
DESTDIR=$stage bash "$src/scripts/uninstall.sh" "$work/stage.manifest" "$prefix" >"$work/uninstall.log" 2>&1 || {
    cat "$work/uninstall.log" >&2
    fail "scripts/uninstall.sh failed"
}
left=$(cd "$stage" && find . -mindepth 1 | sed 's|^\.||' | sort | tr '\n' ' ')
expected_left=$(for d in /opt /opt/keyweave-check /opt/keyweave-check/bin /opt/keyweave-check/lib \
    /opt/keyweave-check/share /opt/keyweave-check/share/man; do echo "$d"; done | sort | tr '\n' ' ')
if [ "${udev_dir#/}" != "$udev_dir" ]; then
    # Rules installed outside the prefix keep the folders above them.
    expected_left=$left
fi
[ "$left" = "$expected_left" ] || fail "after uninstalling, left below the staging root: $left (expected: $expected_left)"

# 2. The Debian package, built by CPack into the scratch folder (the build tree stays as it is).
# With Ninja, CPack installs what is built and builds nothing itself.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
}
arch=$(dpkg --print-architecture)
deb=$work/out/keyweave_${version}_$arch.deb
if [ ! -f "$deb" ]; then
    fail "no package keyweave_${version}_$arch.deb; CPack wrote: $(cd "$work/out" 2>/dev/null && ls -- *.deb 2>/dev/null)"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = keyweave ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', expected $arch"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "Maintainer is empty"
[ "$(field Recommends)" = qttranslations5-l10n ] || fail "Recommends is '$(field Recommends)'"
depends=$(field Depends)
# Package names only: alternatives split, version constraints dropped.
depends_names=$(echo "$depends" | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g')
for lib in libhidapi-hidraw0 libqt5widgets5 libqt5svg5 libqt5xml5 libxtst6 libwayland-client0 libxkbcommon0 libxkbregistry0; do
    grep -qx "$lib" <<<"$depends_names" || fail "Depends lacks $lib: '$depends'"
done

dpkg-deb -e "$deb" "$work/control"
# postinst applies the udev rules, postrm reloads them once they are gone.
for script in postinst postrm; do
    if [ ! -x "$work/control/$script" ]; then
        fail "the package has no executable $script"
    else
        sh -n "$work/control/$script" || fail "$script is not a valid shell script"
        grep -q 'udevadm control --reload-rules' "$work/control/$script" || fail "$script does not reload the udev rules"
    fi
done

# Every path in the package belongs to root, whoever built it.
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "package paths owned by: $owners"

root=$work/root
dpkg -x "$deb" "$root"
check_tree "$root" /usr "package"
changelog_version=$(gzip -dc "$root/usr/share/doc/keyweave/changelog.gz" 2>/dev/null | sed -n '1s/^keyweave (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is for version '$changelog_version', the package's is $version"

# lintian, Debian's own package checker: errors fail, warnings and the rest (down to its pedantic
# remarks) are shown.
if ! command -v lintian >/dev/null 2>&1; then
    fail "lintian not found (Debian package lintian): the package was not checked"
else
    lintian_status=0
    lintian --fail-on error --display-info --pedantic --info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
    # Said whenever lintian runs as root, as it does in containers.
    grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" >&2 || true
    [ "$lintian_status" -eq 0 ] || fail "lintian finds errors in the package (exit status $lintian_status)"
    # Built as Debian builds packages: fortified functions, and relocations read-only from the start.
    # Only where the build has the flags (KEYWEAVE_HARDENED=1): a sanitizer build leaves them out.
    if [ "${KEYWEAVE_HARDENED:-1}" = 1 ]; then
        for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro; do
            ! grep -qE "^[A-Z]: keyweave: $tag( |\$)" "$work/lintian.log" || fail "lintian: $tag (configured with KEYWEAVE_HARDENING=OFF?)"
        done
    fi
fi

# 3. The README's routes side by side in a scratch root: `sudo cmake --install build` below
# /usr/local, another program's file type and menu entry there with the databases built as the
# README says, the package installed below /usr; then `sudo scripts/uninstall.sh build /usr/local`.
scratch=$work/scratch
user_build=$work/user-build
mkdir -p "$user_build"
install_into "$scratch" /usr/local "$user_build/install_manifest.txt"
local_share=$scratch/usr/local/share
mkdir -p "$local_share/mime/packages" "$local_share/applications"
cat >"$local_share/mime/packages/other.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-document">
    <comment>Other document</comment>
    <glob pattern="*.othr"/>
  </mime-type>
</mime-info>
EOF
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%f\nMimeType=application/x-other-document;\n' \
    >"$local_share/applications/other.desktop"
update-mime-database "$local_share/mime" >/dev/null 2>&1 || fail "update-mime-database failed in the scratch root"
update-desktop-database "$local_share/applications" || fail "update-desktop-database failed in the scratch root"
grep -q 'kwp' "$local_share/mime/globs2" || fail "the scratch install's MIME database does not know *.kwp"
dpkg -x "$deb" "$scratch"

# snapshot <folder> [excluded subfolder]: every path below <folder>, its type, size, mode and contents.
snapshot() {
    local prune=()
    [ -z "${2:-}" ] || prune=(-path "./$2" -prune -o)
    (
        cd "$1"
        find . "${prune[@]}" -printf '%p %y %s %m\n' | LC_ALL=C sort
        find . "${prune[@]}" -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum
    )
}

# A list naming anything but files below the prefix is refused whole: nothing goes.
before=$(snapshot "$scratch")
for stray in "$scratch/usr/bin/keyweave" "$scratch/usr/local/../share/keyweave/plugins/zetta.xml" /etc/passwd; do
    { cat "$user_build/install_manifest.txt" && echo "$stray"; } >"$work/stray.manifest"
    status=0
    DESTDIR=$scratch bash "$src/scripts/uninstall.sh" "$work/stray.manifest" /usr/local >/dev/null 2>"$work/stray.log" ||
        status=$?
    [ "$status" -ne 0 ] || fail "scripts/uninstall.sh accepted a list naming $stray"
    grep -qF "lists files that are not below $scratch/usr/local" "$work/stray.log" ||
        fail "scripts/uninstall.sh refused $stray without saying why: $(cat "$work/stray.log")"
done
[ "$(snapshot "$scratch")" = "$before" ] || fail "a refused uninstall changed the scratch root"

outside_before=$(snapshot "$scratch" usr/local)
DESTDIR=$scratch bash "$src/scripts/uninstall.sh" "$user_build" /usr/local >"$work/uninstall.log" 2>&1 || {
    cat "$work/uninstall.log" >&2
    fail "scripts/uninstall.sh failed beside the package"
}
[ "$(snapshot "$scratch" usr/local)" = "$outside_before" ] ||
    fail "scripts/uninstall.sh for /usr/local changed files outside /usr/local (the package's files below /usr)"
left=$(find "$scratch/usr/local" ! -type d | grep -i keyweave || true)
[ -z "$left" ] || fail "scripts/uninstall.sh left below /usr/local: $left"
! grep -q 'kwp' "$local_share/mime/globs2" 2>/dev/null || fail "*.kwp is still in the MIME database of /usr/local"
grep -q 'othr' "$local_share/mime/globs2" 2>/dev/null || fail "the other program's file type left the MIME database"
grep -q 'x-other-document=other.desktop' "$local_share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "the other program's menu entry left the desktop database"
! grep -q keyweave "$local_share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "the desktop database of /usr/local still names keyweave.desktop"

# Alone in the prefix, the databases go with Keyweave's files, and so do their folders.
alone=$work/alone
install_into "$alone" /usr/local "$work/alone.manifest"
update-mime-database "$alone/usr/local/share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
update-desktop-database "$alone/usr/local/share/applications" || fail "update-desktop-database failed"
DESTDIR=$alone bash "$src/scripts/uninstall.sh" "$work/alone.manifest" /usr/local >"$work/uninstall.log" 2>&1 || {
    cat "$work/uninstall.log" >&2
    fail "scripts/uninstall.sh failed after the databases were built"
}
if [ "${udev_dir#/}" = "$udev_dir" ]; then
    left=$(cd "$alone/usr/local" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    [ "$left" = "./bin ./lib ./share ./share/man " ] || fail "left below /usr/local, no other program there: $left"
fi

[ "$(manifest_state)" = "$manifest_before" ] || fail "the build tree's install_manifest.txt was written"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $(basename "$deb"): $(dpkg-deb -c "$deb" | grep -vc '/$') files, Depends: $depends"
