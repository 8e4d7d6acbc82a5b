#!/usr/bin/env bash
# Builds the two .deb files as a packager would (scripts/package.sh: release flags from
# dpkg-buildflags), checks them with lintian (no tag at any level) and the window's with
# desktop-file-validate, checks the hardening of both binaries and what the window's package
# installs: the licence, the changelog's version, the manual page's sections, the completions of
# bash, zsh and fish, and the Finnish of the package unpacked into a folder of its own. Then
# starts the installed binary in Xvfb up to the welcome screen (through the end-to-end welcome
# tests of BUILD_DIR). The package without the window (nopeustesti-nox) depends on and links
# no SDL, X11 or cairo, refuses the window and the chart with their messages, and runs the
# terminal modes without a display (tests/package/nox_test.sh).
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "$*"; exit 1; }

packages="$(NOPEUSTESTI_JOBS=4 "$here/scripts/package.sh" "$root/build" | tail -n 2)"
deb="$(head -n 1 <<< "$packages")"
nox_deb="$(tail -n 1 <<< "$packages")"
echo "packages: $(basename "$deb") $(basename "$nox_deb")"
[ "$(dpkg-deb -f "$deb" Package)" = nopeustesti ] || fail "the first package is not nopeustesti"
[ "$(dpkg-deb -f "$nox_deb" Package)" = nopeustesti-nox ] \
  || fail "the second package is not nopeustesti-nox"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libsdl2 libc6 libstdc++6; do
  grep -q "$library" <<< "$depends" || fail "missing dependency on $library"
done
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[ "$maintainer" = "nopeustesti developers <maintainers@nopeustesti.fi>" ] \
  || fail "maintainer: $maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"

# Any tag of lintian fails the test: errors and warnings, and also info, pedantic and
# experimental tags, with overrides ignored and no configuration of this machine or user that
# could hide one. Its stderr is read apart, so that its notice about root (which ends in no
# line end) cannot hide the start of a tag.
lintian_output="$(lintian --no-cfg --ignore-lintian-env --no-user-dirs --no-override \
  --display-level '>=pedantic' --display-experimental --tag-display-limit 0 \
  --fail-on error,warning,info,pedantic,experimental "$deb" "$nox_deb" 2> "$root/lintian.stderr")" \
  || fail "lintian fails (status $?):"$'\n'"$lintian_output"$'\n'"$(cat "$root/lintian.stderr")"
lintian_errors="$(sed 's/running with root privileges is not recommended!//g' "$root/lintian.stderr")"
echo "lintian: ${lintian_output:-no tags}"
[ -z "$lintian_output" ] || fail "lintian reports tags"
[ -z "${lintian_errors//[$'\n' ]/}" ] || fail "lintian: $lintian_errors"

dpkg-deb -x "$deb" "$root/installed"
for file in usr/bin/nopeustesti usr/share/applications/nopeustesti.desktop \
            usr/share/man/man1/nopeustesti.1.gz \
            usr/share/doc/nopeustesti/copyright usr/share/doc/nopeustesti/changelog.gz \
            usr/share/bash-completion/completions/nopeustesti \
            usr/share/zsh/vendor-completions/_nopeustesti \
            usr/share/fish/vendor_completions.d/nopeustesti.fish \
            usr/share/locale/fi/LC_MESSAGES/nopeustesti.mo \
            usr/share/icons/hicolor/16x16/apps/nopeustesti.png \
            usr/share/icons/hicolor/48x48/apps/nopeustesti.png \
            usr/share/icons/hicolor/256x256/apps/nopeustesti.png \
            usr/share/nopeustesti/schema/export-1.schema.json \
            usr/share/nopeustesti/schema/export-2.schema.json \
            usr/share/nopeustesti/schema/comparison-1.schema.json \
            usr/share/nopeustesti/schema/table-1.schema.json; do
  [ -e "$root/installed/$file" ] || fail "not installed: $file"
done
icon_bytes="$(stat -c %s "$root/installed/usr/share/icons/hicolor/256x256/apps/nopeustesti.png")"
[ "$icon_bytes" -lt 2000 ] || fail "the 256 px icon is not compressed ($icon_bytes bytes)"

# The distribution's hardening, and no sections a package does not ship.
check_hardening() {
  local binary="$1"
  # (Each tool's output is taken whole first: grep -q would end a pipe early, and pipefail would
  # count the writer's broken pipe as a failure.)
  local header segments dynamic symbols sections
  header="$(readelf -h "$binary")"
  segments="$(readelf -lW "$binary")"
  dynamic="$(readelf -dW "$binary")"
  symbols="$(nm -D "$binary")"
  grep -q 'Type: *DYN' <<< "$header" || fail "$binary: not a position-independent executable"
  grep -q GNU_RELRO <<< "$segments" || fail "$binary: no relro"
  grep -q 'BIND_NOW' <<< "$dynamic" || fail "$binary: no bindnow"
  grep -q ' __stack_chk_fail' <<< "$symbols" || fail "$binary: no stack protector"
  grep -qE ' __[a-z]+_chk' <<< "$symbols" || fail "$binary: no fortified functions"
  sections="$(readelf -SW "$binary")"
  if grep -qE ' \.(comment|note|symtab|debug_[a-z]+) ' <<< "$sections"; then
    fail "$binary is not stripped: $(grep -oE ' \.(comment|note|symtab|debug_[a-z]+) ' <<< "$sections" | tr '\n' ' ')"
  fi
}
binary="$root/installed/usr/bin/nopeustesti"
check_hardening "$binary"

desktop="$root/installed/usr/share/applications/nopeustesti.desktop"
grep -qx 'Type=Application' "$desktop" && grep -qx 'Terminal=false' "$desktop" \
  && grep -qx 'Exec=nopeustesti --data-home' "$desktop" \
  && grep -qx 'Categories=System;Monitor;' "$desktop" || fail "bad desktop entry"
# It prints hints and warnings but exits 0 on them: any output fails.
validation="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop entry: $validation"
[ -z "$validation" ] || fail "desktop entry: $validation"
# The manual page formats without a warning of man or groff, and has the sections a user looks
# for, in the version of the package.
version="$(dpkg-deb -f "$deb" Version)"
manual="$root/installed/usr/share/man/man1/nopeustesti.1.gz"
man_warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 > /dev/null)" \
  || fail "manual page does not format: $man_warnings"
[ -z "$man_warnings" ] || fail "man warns of the manual page: $man_warnings"
groff_warnings="$(zcat "$manual" | groff -man -Tutf8 -ww -z 2>&1)"
[ -z "$groff_warnings" ] || fail "groff warns of the manual page: $groff_warnings"
formatted="$(MANWIDTH=80 man -l "$manual" 2> /dev/null)"
for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES \
               'SEE ALSO'; do
  grep -qx "$section" <<< "$formatted" || fail "the manual page has no section $section"
done
examples="$(sed -n '/^EXAMPLES$/,/^SEE ALSO$/p' <<< "$formatted")"
for example in '^ +nopeustesti$' '^ +nopeustesti -C ' '^ +nopeustesti --measure' \
               '^ +nopeustesti --measure --save=.* -C ' '^ +nopeustesti --table' \
               '^ +nopeustesti --measure .*--export-json=' '^ +nopeustesti --compare .*mittaukset$' \
               '^ +nopeustesti --compare .*--plot=' '--runs=10$'; do
  grep -qE -- "$example" <<< "$examples" || fail "no example in the manual page like '$example'"
done
zcat "$manual" | head -n 1 | grep -qF "\"nopeustesti $version\"" \
  || fail "the manual page's header does not name version $version: $(zcat "$manual" | head -n 1)"

# The changelog is Debian's, its latest entry the package's version, and the binary says so too.
changelog="$root/installed/usr/share/doc/nopeustesti/changelog.gz"
gzip -t "$changelog" || fail "changelog is no gzip"
changelog_version="$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)"
[ "$changelog_version" = "$version" ] \
  || fail "the changelog's latest version is $changelog_version, the package's $version"
installed_version="$("$root/installed/usr/bin/nopeustesti" --version)"
[ "$installed_version" = "nopeustesti $version" ] \
  || fail "the installed binary says '$installed_version', the package is $version"

# The copyright file gives the MIT licence (Debian's Expat) word for word as LICENSE does, and
# the copyright holder of LICENSE.
copyright="$root/installed/usr/share/doc/nopeustesti/copyright"
licence_in_package="$(awk '/^License: Expat$/ { inside = 1; next }
  inside && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
  { inside = 0 }' "$copyright")"
licence="$(sed -n '/^Permission/,$p' "$here/LICENSE")"
[ -n "$licence" ] && [ "$licence_in_package" = "$licence" ] \
  || fail "the copyright file's Expat licence is not the text of LICENSE: $(diff \
    <(echo "$licence") <(echo "$licence_in_package"))"
holder="$(sed -nE 's/^Copyright \(c\) //p' "$here/LICENSE")"
grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file does not name $holder"
grep -qx 'Files: \*' "$copyright" && grep -qx 'License: Expat' "$copyright" \
  || fail "the copyright file does not put every file under the Expat licence"
if grep -qi 'not chosen' "$copyright"; then fail "the copyright file still has no licence"; fi

# The completions are installed as they are in the source, and complete the installed binary's
# options.
mkdir "$root/completions"
for completion in bash-completion/completions/nopeustesti zsh/vendor-completions/_nopeustesti \
                  fish/vendor_completions.d/nopeustesti.fish; do
  name="$(basename "$completion")"
  cmp "$root/installed/usr/share/$completion" "$here/data/completion/$name" \
    || fail "the installed completion $completion differs"
  cp "$root/installed/usr/share/$completion" "$root/completions/"
done
"$here/tests/completion/completion_test.sh" "$root/installed/usr/bin/nopeustesti" \
  "$root/completions" \
  || fail "the installed completions do not complete the installed binary's options"

# The Finnish catalogue is in the package where the installed program looks for it
# (/usr/share/locale), and holds the command line's messages.
catalogue="$root/installed/usr/share/locale/fi/LC_MESSAGES/nopeustesti.mo"
msgunfmt "$catalogue" >"$root/fi.po" || fail "the Finnish catalogue cannot be read"
grep -q 'Koneen nimi' "$root/fi.po" || fail "the Finnish catalogue lacks its messages"

# Unpacked anywhere (dpkg -x, or an installation moved to another prefix), the program finds its
# catalogue under its own prefix and speaks Finnish.
unpacked="$root/muualla/purettu"
mkdir -p "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
finnish_help="$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=fi_FI.UTF-8 \
  "$unpacked/usr/bin/nopeustesti" --help)" || fail "the unpacked program's --help fails"
grep -q '^Käyttö: nopeustesti' <<< "$finnish_help" \
  || fail "the unpacked program's --help is not Finnish: $(head -n 1 <<< "$finnish_help")"
# Without that catalogue it is English, unless the package is installed on this machine too:
# the catalogue under the unpacked prefix is what made it Finnish.
if [ ! -e /usr/share/locale/fi/LC_MESSAGES/nopeustesti.mo ]; then
  rm "$unpacked/usr/share/locale/fi/LC_MESSAGES/nopeustesti.mo"
  english_help="$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=fi_FI.UTF-8 \
    "$unpacked/usr/bin/nopeustesti" --help)"
  grep -q '^Usage: nopeustesti' <<< "$english_help" \
    || fail "without its catalogue the unpacked program's --help is not English"
fi

# The package without the window: its own checks, and its binary hardened as the other one.
dpkg-deb -x "$nox_deb" "$root/nox"
check_hardening "$root/nox/usr/bin/nopeustesti"
"$here/tests/package/nox_test.sh" "$nox_deb" "$root/nox" "$deb"

NOPEUSTESTI_E2E_BINARY="$binary" \
  "$build/nopeustesti_e2e" --gtest_filter='WelcomeScreenE2eTest.*' --gtest_brief=1
