#!/usr/bin/env bash
# Runs one Windows program under Wine for ctest (the cross-compiling emulator).
#
# Wine 8.0 itself now and then dies of a segmentation fault as a program ends, after the
# program has done its work and reported its result (seen here about once in 600 test
# processes on a loaded 2-core machine, never in the same test twice). Only that case,
# wine's own process killed by SIGSEGV, is run once more and said on standard error. A
# program's own failure or crash (a Windows exception, which Wine turns into an exit
# code) is passed on as it is.
set -u
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT

wine "$@" >"$out" 2>"$err"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-emulator: wine itself died of SIGSEGV; running once more: $*" >&2
  wine "$@"
  exit $?
fi
cat "$err" >&2
cat "$out"
exit "$status"
