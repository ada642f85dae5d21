#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it: control fields,
# contents, the desktop file, AppStream data and manual page with their validators, the
# programs running from the unpacked tree, and, where this machine allows it, a real
# installation followed by `splicewell-cli --version` and removal.
# Usage: check_deb.sh BUILD_DIR VERSION. Exit status 77: skipped.
set -uo pipefail
build_dir=$1
version=$2
skip() { echo "SKIPPED: $*"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "note: $*"; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not available"
command -v cpack >/dev/null || skip "cpack is not available"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build_dir" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb="$work/out/splicewell_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = splicewell ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# From dpkg-shlibdeps: the libraries the programs link; and the window system plug-ins.
for dep in libqt6core6 libqt6widgets6 libqt6network6 libavformat59 libavcodec59 libswresample4 libssl3 \
           libxslt1.1 libc6 qt6-qpa-plugins; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
recommends=$(field Recommends)
for rec in lame flac vorbis-tools musepack-tools wavpack mp3gain vorbisgain; do
  grep -Eq "(^|, )$rec(,|$)" <<<"$recommends" || fail "Recommends lacks $rec: $recommends"
done

dpkg-deb --contents "$deb" | awk '{ print $6 $7 $8 }' >"$work/contents"
for path in ./usr/lib/splicewell/splicewell ./usr/lib/splicewell/splicewell-cli \
            './usr/bin/splicewell->../lib/splicewell/splicewell' './usr/bin/splicewell-cli->../lib/splicewell/splicewell-cli' \
            ./usr/lib/splicewell/Languages/native.xml ./usr/lib/splicewell/templates/mpega.xsl \
            ./usr/lib/splicewell/Encoders/README.txt ./usr/lib/splicewell/Help/index.html \
            ./usr/share/applications/splicewell.desktop \
            ./usr/share/icons/hicolor/scalable/apps/splicewell.svg \
            ./usr/share/metainfo/com.pelmorak_software.splicewell.metainfo.xml \
            ./usr/share/man/man1/splicewell-cli.1.gz; do
  grep -Fxq -- "$path" "$work/contents" || fail "the package lacks $path"
done
outside=$(grep -Ev '^\./usr/' "$work/contents")
[ -z "$outside" ] || fail "files outside /usr: $outside"
grep -Eq '_tests$|_bench$|/fuzz_' "$work/contents" && fail "test or benchmark programs in the package"

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/splicewell.desktop" || fail "desktop-file-validate"
else
  note "desktop-file-validate is not installed: desktop file not validated"
fi
grep -qx 'Icon=splicewell' "$root/usr/share/applications/splicewell.desktop" || fail "the desktop file names another icon"
grep -qx 'Exec=splicewell' "$root/usr/share/applications/splicewell.desktop" || fail "the desktop file starts another program"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.pelmorak_software.splicewell.metainfo.xml" \
    || fail "appstreamcli validate"
else
  note "appstreamcli is not installed: AppStream data not validated"
fi
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/com.pelmorak_software.splicewell.metainfo.xml" \
  || fail "the metainfo file does not name release $version"
command -v xmllint >/dev/null && { xmllint --noout "$root/usr/share/icons/hicolor/scalable/apps/splicewell.svg" || fail "icon is not well-formed"; }
man_page=$(zcat "$root/usr/share/man/man1/splicewell-cli.1.gz") || fail "the manual page is not gzip"
for word in '^\.SH EXIT STATUS' '^\.SH COMMANDS' 'props ' 'tags ' 'tag ' 'join ' 'analyse '; do
  grep -Eq -- "$word" <<<"$man_page" || fail "the manual page lacks '$word'"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/splicewell-cli.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page warnings: $warnings"
fi

# The unpacked tree runs: the links lead to the programs, which find their data beside them.
out=$("$root/usr/bin/splicewell-cli" --version 2>&1) || fail "unpacked splicewell-cli --version: $out"
[ "$out" = "splicewell-cli $version" ] || fail "unpacked splicewell-cli --version printed '$out'"

if [ "$(id -u)" -ne 0 ]; then
  note "not root: installation with dpkg -i not tried"
elif ! command -v dpkg >/dev/null; then
  note "no dpkg: installation not tried"
elif dpkg-query -W -f='${Status}' splicewell 2>/dev/null | grep -q installed; then
  note "a splicewell package is already installed here: installation not tried"
else
  # One installation at a time on this machine; removed again whatever happens.
  exec 9>/tmp/splicewell-deb-install.lock
  flock -w 300 9 || skip "dpkg lock file busy"
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    out=$(/usr/bin/splicewell-cli --version 2>&1) || fail "installed splicewell-cli --version: $out"
    [ "$out" = "splicewell-cli $version" ] || fail "installed splicewell-cli --version printed '$out'"
    [ -x /usr/lib/splicewell/splicewell ] || fail "the installed desktop program is missing"
    echo "installed with dpkg -i; splicewell-cli --version: $out"
  elif grep -q 'dependency problems' "$work/dpkg.log"; then
    note "dpkg -i: dependencies not installed on this machine; installation not checked"
    sed 's/^/  /' "$work/dpkg.log"
  else
    cat "$work/dpkg.log"
    fail "dpkg -i"
  fi
  dpkg --purge splicewell >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the package checks out"
