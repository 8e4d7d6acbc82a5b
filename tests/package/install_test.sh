#!/usr/bin/env bash
# Builds the .deb as a packager would (scripts/package.sh: release flags from dpkg-buildflags),
# checks it with lintian and desktop-file-validate, checks the hardening of the binary and what
# the package installs, and starts the installed binary in Xvfb up to the welcome screen
# (through the end-to-end welcome tests of BUILD_DIR). Usage: install_test.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "$*"; exit 1; }

deb="$(NOPEUSTESTI_JOBS=4 "$here/scripts/package.sh" "$root/build" | tail -n 1)"
echo "package: $(basename "$deb")"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libsdl2 libc6 libstdc++6; do
  grep -q "$library" <<< "$depends" || fail "missing dependency on $library"
done
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[ "$maintainer" = "nopeustesti developers <maintainers@nopeustesti.fi>" ] \
  || fail "maintainer: $maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"

# lintian's errors and warnings fail the test; its other tags, down to the pedantic ones, are
# shown.
lintian_output="$(lintian --display-level '>=pedantic' "$deb" 2>&1 \
  | grep -v '^running with root privileges' || true)"
echo "lintian: ${lintian_output:-no tags}"
if grep -qE '^[EW]: ' <<< "$lintian_output"; then fail "lintian reports errors or warnings"; fi

dpkg-deb -x "$deb" "$root/installed"
for file in usr/bin/nopeustesti usr/share/applications/nopeustesti.desktop \
            usr/share/man/man1/nopeustesti.1.gz \
            usr/share/doc/nopeustesti/copyright usr/share/doc/nopeustesti/changelog.gz \
            usr/share/icons/hicolor/16x16/apps/nopeustesti.png \
            usr/share/icons/hicolor/48x48/apps/nopeustesti.png \
            usr/share/icons/hicolor/256x256/apps/nopeustesti.png; do
  [ -e "$root/installed/$file" ] || fail "not installed: $file"
done
icon_bytes="$(stat -c %s "$root/installed/usr/share/icons/hicolor/256x256/apps/nopeustesti.png")"
[ "$icon_bytes" -lt 2000 ] || fail "the 256 px icon is not compressed ($icon_bytes bytes)"

# The distribution's hardening, and no sections a package does not ship.
binary="$root/installed/usr/bin/nopeustesti"
# (Each tool's output is taken whole first: grep -q would end a pipe early, and pipefail would
# count the writer's broken pipe as a failure.)
header="$(readelf -h "$binary")"
segments="$(readelf -lW "$binary")"
dynamic="$(readelf -dW "$binary")"
symbols="$(nm -D "$binary")"
grep -q 'Type: *DYN' <<< "$header" || fail "not a position-independent executable"
grep -q GNU_RELRO <<< "$segments" || fail "no relro"
grep -q 'BIND_NOW' <<< "$dynamic" || fail "no bindnow"
grep -q ' __stack_chk_fail' <<< "$symbols" || fail "no stack protector"
grep -qE ' __[a-z]+_chk' <<< "$symbols" || fail "no fortified functions"
sections="$(readelf -SW "$binary")"
if grep -qE ' \.(comment|note|symtab|debug_[a-z]+) ' <<< "$sections"; then
  fail "the binary is not stripped: $(grep -oE ' \.(comment|note|symtab|debug_[a-z]+) ' <<< "$sections" | tr '\n' ' ')"
fi

desktop="$root/installed/usr/share/applications/nopeustesti.desktop"
grep -qx 'Type=Application' "$desktop" && grep -qx 'Terminal=false' "$desktop" \
  && grep -qx 'Exec=nopeustesti --data-home' "$desktop" \
  && grep -qx 'Categories=System;Monitor;' "$desktop" || fail "bad desktop entry"
# It prints hints and warnings but exits 0 on them: any output fails.
validation="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop entry: $validation"
[ -z "$validation" ] || fail "desktop entry: $validation"
man -l "$root/installed/usr/share/man/man1/nopeustesti.1.gz" > /dev/null 2>&1 \
  || fail "manual page does not format"
gzip -t "$root/installed/usr/share/doc/nopeustesti/changelog.gz" || fail "changelog is no gzip"

NOPEUSTESTI_E2E_BINARY="$binary" \
  "$build/nopeustesti_e2e" --gtest_filter='WelcomeScreenE2eTest.*' --gtest_brief=1
