#!/bin/sh
# build_package.sh CPACK BUILD_DIR PACKAGE: builds the Debian package of the
# build folder. Skipped (77) where the Debian tools are missing.
set -eu
cpack=$1 build=$2 package=$3
for tool in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install dpkg-dev file)"
    exit 77
  fi
done
rm -f "$package"
cd "$build"
"$cpack" -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
test -f "$package" || { echo "cpack made no $package"; cat cpack.log; exit 1; }
echo "built $package"
