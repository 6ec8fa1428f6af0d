#!/bin/sh
# lintian_package.sh PACKAGE HARDENED: lintian --pedantic finds no error
# and no warning in the package; pedantic and informational notes are
# printed. Skipped (77) where lintian is not installed (`make test`
# installs it). A build without the hardening flags (HARDENED is OFF: a
# plain cmake build rather than the Makefile's) cannot pass lintian's
# hardening checks, so those are left out there and said so.
set -eu
package=$1 hardened=${2:-ON}
[ -f "$package" ] || { echo "SKIP: no package $package"; exit 77; }
command -v lintian >/dev/null 2>&1 || { echo "SKIP: lintian is not installed"; exit 77; }
suppress=""
case "$hardened" in
  ON|on|1|TRUE|true|YES|yes) ;;
  *)
    suppress="--suppress-tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie"
    echo "note: built without HALVARO_HARDENING; lintian's hardening checks are left out" ;;
esac
# shellcheck disable=SC2086
report=$(lintian --pedantic --no-tag-display-limit $suppress "$package" 2>&1 || true)
echo "$report"
if echo "$report" | grep -q '^[EW]: '; then exit 1; fi
