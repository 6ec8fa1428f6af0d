#!/bin/sh
# lintian_package.sh PACKAGE: no lintian error on the package. Skipped (77)
# where lintian is not installed; warnings are printed, not failed.
set -eu
package=$1
[ -f "$package" ] || { echo "SKIP: no package $package"; exit 77; }
command -v lintian >/dev/null 2>&1 || { echo "SKIP: lintian is not installed"; exit 77; }
report=$(lintian --no-tag-display-limit "$package" 2>&1 || true)
echo "$report"
if echo "$report" | grep -q '^E: '; then exit 1; fi
