#!/usr/bin/env bash
# Installs the built programs into a scratch folder and checks what a desktop
# and Debian see of them: the desktop entry and the metainfo validate, the
# icons are there in every size, the installed stagectl runs, and the Debian
# package holds all of it and depends on the libraries and the CJK font.
#   bash tools/install_check.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr > "$tmp/install.log"
usr="$tmp/root/usr"
metainfo="share/metainfo/io.github.stagectrl.stagectrl.metainfo.xml"
files=(bin/stagectrl bin/stagectl bin/stagesim share/applications/stagectrl.desktop "$metainfo")
for size in 16 22 24 32 48 64 128 256; do
  files+=("share/icons/hicolor/${size}x${size}/apps/stagectrl.png")
done
for f in "${files[@]}"; do [ -f "$usr/$f" ] || fail "not installed: $f"; done

desktop-file-validate "$usr/share/applications/stagectrl.desktop"
appstreamcli validate --no-net "$usr/$metainfo" > "$tmp/appstream.log" ||
  { cat "$tmp/appstream.log"; fail "metainfo does not validate"; }
# From the prefix, away from the build folder.
help=$(cd "$tmp" && "$usr/bin/stagectl" --help) || fail "installed stagectl --help failed"
grep -q "stagectl" <<< "$help" || fail "installed stagectl --help printed no usage"

cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/pkg/stagectrl_*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' > "$tmp/contents"
for f in "${files[@]}"; do grep -qx "./usr/$f" "$tmp/contents" || fail "not in the package: $f"; done
depends=$(dpkg-deb -f "$deb" Depends)
for d in fonts-wqy-microhei libqt6widgets6 libqt6serialport6 libc6; do
  grep -q "\b$d\b" <<< "$depends" || fail "the package does not depend on $d: $depends"
done
echo "install check: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB, Depends: $depends"
