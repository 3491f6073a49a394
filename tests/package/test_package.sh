#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: built with CPack from the build folder, unpacked into
# a temporary root with dpkg -x, and its installed programs and files
# checked there: the program loads the pack it carries and finds its help,
# the pack it carries is the build's and verifies, the desktop entry and
# AppStream entry validate, the icons, manual pages and completion are
# where the desktop looks for them, and the copyright file is where Debian
# keeps it, in its machine-readable format.
# usage: test_package.sh BUILD_DIR PACK_FILE VERSION
set -euo pipefail
build=$1
pack=$2
version=$3
id=org.ruzedo.Ruzedo

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
    cat "$tmp/cpack.log"
    exit 1
}
deb=$(echo "$tmp"/out/ruzedo_*.deb)
[[ -f "$deb" ]] || { echo "FAIL: no package in $tmp/out"; exit 1; }
echo "built $(basename "$deb")"

# The libraries come from dpkg-shlibdeps; the help's SQLite driver and the
# pictures' font are named.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6help6 libqt6svg6 libc6 libqt6sql6-sqlite fonts-dejavu-core; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package version is not $version"

root=$tmp/root
dpkg -x "$deb" "$root"
usr=$root/usr

for f in bin/ruzedo bin/tubepack lib/ruzedo/ruzedo lib/ruzedo/tubedata.pack lib/ruzedo/help/ruzedo.qhc lib/ruzedo/help/ruzedo.qch \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/bash-completion/completions/tubepack share/man/man1/ruzedo.1.gz share/man/man1/tubepack.1.gz \
    share/doc/ruzedo/copyright; do
    [[ -e "$usr/$f" ]] || fail "missing /usr/$f"
done
for size in 16 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [[ "$(file -b "$icon" 2>&1)" == "PNG image data, $size x $size,"* ]] || fail "icon $size: $(file -b "$icon" 2>&1)"
done
for page in ruzedo tubepack; do
    gzip -t "$usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzip"
    zcat "$usr/share/man/man1/$page.1.gz" | grep -q "^\.Dt ${page^^} 1" || fail "$page.1 names another page"
done

# The installed program, through its link, offscreen: the pack it carries
# loads and the help beside the real executable opens.
if check=$(QT_QPA_PLATFORM=offscreen "$usr/bin/ruzedo" --check 2>&1); then
    [[ "$check" == *"help: $usr/lib/ruzedo/help/ruzedo.qhc"* ]] || fail "ruzedo --check: $check"
else
    fail "ruzedo --check: $check"
fi
[[ $("$usr/bin/ruzedo" --version) == "ruzedo $version" ]] || fail "ruzedo --version"
[[ $("$usr/bin/tubepack" --version) == "tubepack $version" ]] || fail "tubepack --version"

# The pack the program carries is the build's, and the installed tool
# verifies it.
"$usr/bin/ruzedo" --write-pack "$tmp/embedded.pack" || fail "ruzedo --write-pack"
cmp -s "$tmp/embedded.pack" "$pack" || fail "the embedded pack differs from $pack"
verify=$("$usr/bin/tubepack" verify "$tmp/embedded.pack" 2>&1) || fail "tubepack verify: $verify"
[[ "$verify" == OK* ]] || fail "tubepack verify: $verify"
echo "$verify" | head -2
# The tool without a pack path reads the installed program's database, from
# any folder; the file beside the program is the pack the program carries.
cmp -s "$usr/lib/ruzedo/tubedata.pack" "$pack" || fail "the installed pack file differs from $pack"
shown=$(cd "$tmp" && env -u RUZEDO_PACK "$usr/bin/tubepack" show 12AX7 --format text 2>&1) || fail "tubepack show 12AX7: $shown"
[[ "$shown" == "12AX7"$'\n'* ]] || fail "tubepack show 12AX7: $shown"

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" || fail "metainfo names another release"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "metainfo names another licence"

# The copyright file: the format's header first; the program's own files
# under GPL-3.0+; every Files paragraph with its Copyright and License; and
# every licence it names given as a License paragraph of its own, with text.
copyright=$usr/share/doc/ruzedo/copyright
if [[ -f "$copyright" ]]; then
    [[ $(head -n1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "the copyright file does not start with its Format line"
    problems=$(awk '
        function done_paragraph() {
            if (files != "" && (!copyright || license == "")) print "Files: " files " lacks Copyright or License"
            if (files == "" && license != "" && !text) print "License: " license " has no text"
            if (files == "" && license != "" && text) given[license] = 1
            if (files == "*" && license != "GPL-3.0+") print "Files: * is under " license
            if (files != "") {
                n = split(license, names, / and | or |, /)
                for (i = 1; i <= n; i++) used[names[i]] = 1
            }
            files = ""; license = ""; copyright = 0; text = 0; field = ""
        }
        /^[ \t]*$/ { done_paragraph(); next }
        /^Files:/ { files = substr($0, 8); field = "Files"; next }
        /^Copyright:/ { copyright = 1; field = "Copyright"; next }
        /^License:/ { license = substr($0, 10); field = "License"; next }
        /^[A-Za-z-]+:/ { field = ""; next }
        /^ / { if (field == "License") text = 1; next }
        END {
            done_paragraph()
            for (name in used) if (!(name in given)) print "the licence " name " is used but not given"
        }' "$copyright")
    [[ -z "$problems" ]] || fail "copyright file: $problems"
fi

# The completion loads in a shell of its own and completes the verbs.
offered=$(bash -c 'source "$1"; COMP_WORDS=(tubepack com); COMP_CWORD=1; _tubepack; echo "${COMPREPLY[*]}"' \
    _ "$usr/share/bash-completion/completions/tubepack")
[[ "$offered" == "compare" ]] || fail "the installed completion offers \"$offered\""

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "OK"
