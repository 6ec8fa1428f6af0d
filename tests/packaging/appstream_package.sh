#!/bin/sh
# appstream_package.sh FOLDER: the software-centre entry of the unpacked
# package passes appstreamcli's pedantic validation, and names the desktop
# entry that is installed beside it. Skipped (77) where appstreamcli is not
# installed (`make test` installs it).
set -eu
root=$1
command -v appstreamcli >/dev/null 2>&1 || { echo "SKIP: appstreamcli is not installed"; exit 77; }
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
[ -n "$metainfo" ] || { echo "SKIP: no unpacked package in $root"; exit 77; }
appstreamcli validate --pedantic --no-net "$metainfo"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
case "$id" in
  *.*.*) ;;
  *) echo "the AppStream id \"$id\" is not in reverse-DNS form"; exit 1 ;;
esac
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] ||
  { echo "$metainfo is not named after its id $id"; exit 1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  { echo "the entry does not launch $id.desktop"; exit 1; }
[ -f "$root/usr/share/applications/$id.desktop" ] ||
  { echo "no desktop entry $id.desktop is installed"; exit 1; }
grep -q '<release version=' "$metainfo" || { echo "no <releases> entry"; exit 1; }
echo "AppStream entry $id as expected"
