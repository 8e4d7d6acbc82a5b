#!/usr/bin/env bash
# Builds the .deb, unpacks it into a scratch root, checks what it installs, and starts the
# installed binary in Xvfb up to the welcome screen (through the end-to-end welcome tests).
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

cd "$build"
cpack -G DEB -B "$root/package" > "$root/cpack.log" 2>&1 || { cat "$root/cpack.log"; exit 1; }
deb="$(ls "$root"/package/*.deb)"
echo "package: $(basename "$deb")"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libsdl2 libc6 libstdc++6; do
  grep -q "$library" <<< "$depends" || { echo "missing dependency on $library"; exit 1; }
done

dpkg-deb -x "$deb" "$root/installed"
for file in usr/bin/nopeustesti usr/share/applications/nopeustesti.desktop \
            usr/share/man/man1/nopeustesti.1 \
            usr/share/icons/hicolor/16x16/apps/nopeustesti.png \
            usr/share/icons/hicolor/48x48/apps/nopeustesti.png \
            usr/share/icons/hicolor/256x256/apps/nopeustesti.png; do
  [ -e "$root/installed/$file" ] || { echo "not installed: $file"; exit 1; }
done
desktop="$root/installed/usr/share/applications/nopeustesti.desktop"
grep -qx 'Type=Application' "$desktop" && grep -qx 'Terminal=false' "$desktop" \
  && grep -q '^Categories=.*Utility' "$desktop" || { echo "bad desktop entry"; exit 1; }
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi
man -l "$root/installed/usr/share/man/man1/nopeustesti.1" > /dev/null 2>&1 \
  || { echo "manual page does not format"; exit 1; }

NOPEUSTESTI_E2E_BINARY="$root/installed/usr/bin/nopeustesti" \
  "$build/nopeustesti_e2e" --gtest_filter='WelcomeScreenE2eTest.*' --gtest_brief=1
