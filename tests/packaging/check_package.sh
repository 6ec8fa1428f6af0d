#!/bin/sh
# check_package.sh PACKAGE FOLDER: unpacks the package with dpkg -x into a
# fresh FOLDER, checks that everything an installation needs is inside and
# in its place, and runs the unpacked halvaro-cli.
set -eu
package=$1 root=$2
[ -f "$package" ] || { echo "SKIP: no package $package"; exit 77; }
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$package" "$root"

fail=0
need() {
  if [ ! -e "$root/$1" ]; then
    echo "missing: /$1"
    fail=1
  fi
}
need usr/bin/halvaro
need usr/bin/halvaro-cli
need usr/lib/halvaro/halvaro-render-strip
need usr/share/halvaro/Help_en.pdf
need usr/share/applications/org.example.halvaro.desktop
need usr/share/metainfo/org.example.halvaro.metainfo.xml
need usr/share/icons/hicolor/scalable/apps/halvaro.svg
for size in 16 22 24 32 48 64 128 256; do
  need usr/share/icons/hicolor/${size}x${size}/apps/halvaro.png
done
need lib/udev/rules.d/70-halvaro-bridge.rules
need usr/share/doc/halvaro/copyright
need usr/share/doc/halvaro/changelog.gz
need usr/share/man/man1/halvaro.1.gz
need usr/share/man/man1/halvaro-cli.1.gz
[ $fail = 0 ] || exit 1

# Programs executable, nothing else; the manual a PDF of several pages.
for program in usr/bin/halvaro usr/bin/halvaro-cli usr/lib/halvaro/halvaro-render-strip; do
  [ -x "$root/$program" ] || { echo "not executable: /$program"; exit 1; }
done
head -c 5 "$root/usr/share/halvaro/Help_en.pdf" | grep -q '%PDF-' ||
  { echo "Help_en.pdf is not a PDF"; exit 1; }
pages=$(grep -acE '/Type */Page([^s]|$)' "$root/usr/share/halvaro/Help_en.pdf" || true)
[ "$pages" -ge 4 ] || { echo "Help_en.pdf has $pages page(s)"; exit 1; }
grep -q '^Exec=halvaro$' "$root/usr/share/applications/org.example.halvaro.desktop" ||
  { echo "the desktop entry does not start halvaro"; exit 1; }
grep -q '^License: GPL-3.0-or-later$' "$root/usr/share/doc/halvaro/copyright" ||
  { echo "copyright does not name GPL-3.0-or-later"; exit 1; }
grep -q 'idVendor.*10c4' "$root/lib/udev/rules.d/70-halvaro-bridge.rules" ||
  { echo "the udev rule is not the bridge's"; exit 1; }

# The control data: dependencies and the udev reload after installing.
control=$(dpkg-deb -f "$package" Depends)
for dependency in libqt6widgets6 libhidapi-hidraw0 libudev1 libsamplerate0 \
                  fonts-liberation2 fonts-noto-cjk fonts-dejavu-core; do
  echo "$control" | grep -q "$dependency" || { echo "Depends lacks $dependency: $control"; exit 1; }
done
dpkg-deb --ctrl-tarfile "$package" | tar -xO ./postinst | grep -q 'udevadm control --reload' ||
  { echo "postinst does not reload udev"; exit 1; }

# The unpacked programs run from their new place.
help=$("$root/usr/bin/halvaro-cli" --help)
echo "$help" | grep -q 'render-strip' || { echo "halvaro-cli --help: $help"; exit 1; }
"$root/usr/bin/halvaro-cli" texts --language 1031 | grep -q '=' ||
  { echo "halvaro-cli texts did not reach the unpacked drawing program"; exit 1; }
# Stripped programs carry no compiler notes.
for program in usr/bin/halvaro usr/bin/halvaro-cli usr/lib/halvaro/halvaro-render-strip; do
  if LC_ALL=C readelf -S "$root/$program" | grep -q '\.comment'; then
    echo "/$program still has a .comment section"; exit 1
  fi
done

# --help and --version answer without a display, before the toolkit needs one.
for option in --help --version; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/halvaro" $option) ||
    { echo "halvaro $option without a display ended with status $?"; exit 1; }
  case "$option:$out" in
    --help:*--emulate*|--version:"halvaro "[0-9]*) ;;
    *) echo "halvaro $option printed: $out"; exit 1 ;;
  esac
done

# A fresh documents folder: a user added from the command line, then a
# download from the emulated monitor into that user's folder.
docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
"$root/usr/bin/halvaro-cli" users add --documents "$docs" --first-name Ann --last-name Lee \
  >/dev/null || { echo "halvaro-cli users add failed"; exit 1; }
saved=$("$root/usr/bin/halvaro-cli" download --documents "$docs" --user "Ann Lee" \
  --emulate ECG-01 --virtual-time 2>/dev/null) ||
  { echo "halvaro-cli download into a fresh folder failed"; exit 1; }
case "$saved" in
  "$docs"/*"/DATA/Ann Lee/"*.edf*) ;;
  *) echo "halvaro-cli download saved: $saved"; exit 1 ;;
esac
echo "package contents as expected"
