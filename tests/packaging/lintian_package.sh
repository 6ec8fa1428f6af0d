#!/bin/sh
# lintian_package.sh PACKAGE HARDENED: lintian --pedantic finds no error,
# no warning and no missing hardening in the package; pedantic and other
# informational notes are printed. Skipped (77) where lintian is not installed (`make test`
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
# Lintian reports the hardening checks as information (I:): those fail too.
# shellcheck disable=SC2086
report=$(lintian --pedantic --display-info --tag-display-limit 0 $suppress "$package" 2>&1 |
  grep -v 'running with root privileges' || true)
echo "$report"
if echo "$report" | grep -q -e '^[EW]: ' -e '^I: [^ ]* hardening-'; then exit 1; fi
