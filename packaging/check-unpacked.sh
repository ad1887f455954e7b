#!/usr/bin/env bash
# Runs the tools of an unpacked package as a user would, from a folder away from any
# build tree: --version of both, a capture classified against its expected records, a
# report of a download that worked and of one that failed, and wex2-host playing the
# fourteen phases on the packaged module. Prints each check; exits 1 at the first fault.
#
#   check-unpacked.sh BIN_DIR MODULE EXAMPLES_DIR VERSION
#   KELS_RUN=wine check-unpacked.sh DIR/bin DIR/bin/kels_maintenance.dll DIR/examples 1.1.0
#
# KELS_RUN runs each program (empty: directly; "wine" for the Windows zip, where the
# programs end in .exe). Run it with the working folder where it may write.
set -euo pipefail

bin=$1 module=$2 examples=$3 version=$4
run=${KELS_RUN:-}
exe=""
[ -n "$run" ] && exe=.exe

fail() {
  echo "check-unpacked: $*" >&2
  exit 1
}
ok() { echo "  ok: $*"; }

# tool NAME ARGS...: the program's standard output, without the CRs a Windows program's
# text mode adds; its exit status is the function's.
tool() {
  local name=$1
  shift
  local status=0
  $run "$bin/$name$exe" "$@" >out.txt 2>err.txt || status=$?
  tr -d '\r' <out.txt
  return $status
}

for name in bootrom-classify wex2-host; do
  shown=$(tool "$name" --version) || fail "$name --version failed: $(cat err.txt)"
  [[ $shown == "$name $version" || $shown == "$name $version (git "*")" ]] ||
    fail "$name --version says '$shown', not version $version"
  ok "$shown"
done

capture=$examples/captures/iso-8601.log
records=$(tool bootrom-classify "$capture") || fail "bootrom-classify $capture: exit $?"
diff <(printf '%s\n' "$records") <(tr -d '\r' <"$capture.expected") >/dev/null ||
  fail "the records of $capture differ from $capture.expected"
ok "the records of $(basename "$capture") as expected ($(wc -l <<<"$records") records)"

report=$(tool bootrom-classify --report json "$examples/console-firmware-download.log") ||
  fail "--report json of the sample download: exit $?"
grep -q '^  "verdict": "succeeded",$' <<<"$report" || fail "the sample download did not succeed"
ok "report of the sample download: succeeded, exit 0"

status=0
tool bootrom-classify --report text "$examples/captures/report/upload-never-recovered.log" \
  >/dev/null || status=$?
[ $status -eq 3 ] || fail "the report of a failed upload ended with $status, not 3 (failed)"
ok "report of a failed upload: exit 3"

tool bootrom-classify --report html -o report.html "$examples/console-firmware-download.log" \
  >/dev/null || fail "--report html -o: exit $?"
grep -q '</html>' report.html || fail "report.html is no whole page"
ok "html report written"

played=$(tool wex2-host "$module") || fail "wex2-host $module: exit $?: $(cat err.txt)"
phases=$(grep -c '^phase [A-Za-z]* confirmed' <<<"$played" || true)
[ "$phases" -eq 14 ] || fail "wex2-host confirmed $phases phases, not 14:"$'\n'"$played"
grep -q '^phase terminateModule confirmed' <<<"$played" || fail "terminateModule not confirmed"
ok "wex2-host: the fourteen phases confirmed on the packaged module"
